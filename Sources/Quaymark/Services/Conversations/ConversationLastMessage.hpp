#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// The text a conversation card shows as its body: the last message the assistant wrote, or a
// summary the app stored, or the last thing the user asked, read from the assistant's own local
// files (read only, opened afresh on each call). Blocking; call off the main thread. Every answer
// has passed through cleaned(); none when nothing usable was found.
struct ConversationLastMessage {
    // Bytes read from the end of a conversation log.
    static constexpr qint64 tailByteCount = 524288;
    // Larger session and projection documents are not read.
    static constexpr qint64 documentByteLimit = 16 * 1024 * 1024;
    // Characters (grapheme clusters) kept by cleaned().
    static constexpr int cleanedCharacterLimit = 200;

    // Claude: the session file named `sessionID` + ".json" below the app's
    // "claude-code-sessions", then its command-line transcript below ~/.claude/projects.
    static std::optional<QString> claudeLastMessage(const QString& home, const QString& sessionID);
    // Dived: the history database first, then the thread's rollout log below ~/.dived/sessions.
    static std::optional<QString> divedLastMessage(const QString& home, const QString& threadID);
    // The raw "text" of the thread's newest agent message in ~/.dived/thread_history_1.sqlite.
    static std::optional<QString> divedHistoryLastAgentMessage(const QString& home, const QString& threadID);
    // DSH: the session's projection file in `directory` (the app's ".dsh" folder).
    static std::optional<QString> dshLastMessage(const QString& sessionID, const QString& directory);

    // The non-empty lines of the file's last 512 KiB (the first, cut line dropped when the file is
    // longer); empty when the file cannot be read or the tail is not UTF-8 after skipping at most
    // three bytes of a cut character.
    static QStringList tailLines(const QString& path);
    // A string as it is; the "text" of the items of `type` of an array of objects, joined by one
    // space (none when empty); none for anything else.
    static std::optional<QString> texts(const QJsonValue& value, const QString& type);
    // Without Markdown fences, bold, code and heading marks, single-spaced, at most 200
    // characters; none when nothing is left.
    static std::optional<QString> cleaned(const std::optional<QString>& text);
    // The text of a user message, or none when it is boilerplate the app added.
    static std::optional<QString> userText(const QJsonValue& value);

    // A conversation id from another app used as a file name: one plain path component.
    static bool isPlainFileName(const QString& name);
};

} // namespace quaymark
