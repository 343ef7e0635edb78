#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// The addresses the AI-assistant applications answer to. Identifiers read from an application's
// data go into a path segment or a query value percent-encoded, so no character of theirs can
// change the address's shape; none for an empty identifier.
namespace AIConversationURLs {

// "dived://threads/<id>".
std::optional<QUrl> divedThread(const QString& threadID);
// "dived://threads/new", with the query item "path" when the path is not empty.
QUrl divedNewThread(const std::optional<QString>& projectPath);
// "claude://code/continue?session=<id>".
std::optional<QUrl> claudeSession(const QString& sessionID);
// "claude://code/new".
QUrl claudeNewSession();
// "workbuddy://chat/<id>".
std::optional<QUrl> workBuddySession(const QString& sessionID);
QUrl workBuddyHome();
QUrl dshOpen();

// Letters, digits and "-._~" stay; every other byte of the UTF-8 text is percent-encoded.
QString encodedComponent(const QString& text);

} // namespace AIConversationURLs
} // namespace quaymark
