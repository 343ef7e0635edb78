#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quaymark {

// Obsidian's own small files, read from their bytes: the vault list, a vault's "app.json" and
// "bookmarks.json", and the start of a note. Pure; every malformed input falls back quietly.
namespace ObsidianVaultFiles {

// Bytes read of a note for its excerpt, and characters an excerpt keeps.
inline constexpr qint64 excerptBytes = 4096;
inline constexpr int excerptCharacters = 200;
// Larger settings files are not read.
inline constexpr qint64 maximumSettingsBytes = 4 << 20;

// The folder path of the vault to read from "obsidian.json": of the objects under "vaults" that
// hold a text "path", an open one before a closed one, then the larger "ts"; the first met on a
// tie. None when the list is malformed or any vault is not an object. A trailing "/" is dropped.
std::optional<QString> chosenVault(const QByteArray& vaultList);

// "fileSortOrder" of ".obsidian/app.json"; "alphabetical" when missing or malformed.
QString fileSortOrder(const QByteArray& appSettings);

// "items" of ".obsidian/bookmarks.json" when it is a list of objects; empty otherwise.
QJsonArray bookmarkItems(const QByteArray& bookmarks);
// A group's "items" when it is a list of objects; empty otherwise.
QJsonArray objectList(const QJsonValue& value);

// The excerpt of a note from its first bytes: front matter dropped, heading marks taken off,
// blank lines and lines equal to the title left out, lines joined with "\n", at most 200
// characters. None when nothing is left.
std::optional<QString> excerpt(const QByteArray& head, const QString& title);

} // namespace ObsidianVaultFiles

} // namespace quaymark
