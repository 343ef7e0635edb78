#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// Finds the Dived thread a title belongs to by searching the rollout logs of the last days'
// folders below ~/.dived/sessions, newest file first, and gives the app's link to the thread.
// Stateless; blocks on the files, so call it off the main thread.
struct DivedThreadLocator {
    // Bytes read at a time while searching a log.
    static constexpr qint64 searchChunkByteCount = 1024 * 1024;

    // "dived://threads/<id>" of the newest log that holds the trimmed title (at least 4
    // characters) byte for byte; the day folders are those of `now` and the `recentDays` − 1
    // days before it in the local calendar. None when nothing matches.
    static std::optional<QUrl> threadURL(const QString& title, int recentDays, const QString& home, const QDateTime& now);
    static std::optional<QUrl> threadURL(const QString& title, int recentDays);

    // The thread id a rollout log's base name carries: after "rollout-", the date and time and a
    // dash, up to the first "_"; none unless it is a UUID's 36 hexadecimal digits and dashes.
    static std::optional<QString> threadID(const QString& baseName);
};

} // namespace quaymark
