#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// The addresses that make a new page in Notion or a new note in Obsidian, and the rule of which
// addresses the program hands to the workspace at all.
namespace NoteAppURLs {

inline const QString notionBundleIdentifier = QStringLiteral("notion.id");
inline const QString obsidianBundleIdentifier = QStringLiteral("md.obsidian");

// "notion://www.notion.so/new".
QUrl notionNewPage();
// "obsidian://new?name=<name>", the name percent-encoded; none for an empty name.
std::optional<QUrl> obsidianNewNote(const QString& name);

// Only web addresses and the given application scheme are opened; anything else (a file, a
// script, another program's scheme) is refused.
bool isOpenable(const QUrl& url, const QString& applicationScheme);

} // namespace NoteAppURLs
} // namespace quaymark
