#pragma once

#include "Services/Finder/FinderDrawerSortMode.hpp"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QString>
#include <QUrl>

namespace quaymark {

// The sort mode a folder gets: the stored per-folder choices, the Dock's stacks and the
// Downloads default.
namespace FinderDrawerSortModeSettings {

// Upper bound of the per-folder choices read from the setting; entries past it are ignored.
inline constexpr qsizetype kMaximumStoredModes = 4096;
// Upper bound of the Dock stacks read.
inline constexpr qsizetype kMaximumDockStacks = 256;
// Upper bound of the setting's text that is decoded at all.
inline constexpr qsizetype kMaximumStoredBytes = 1024 * 1024;

// The key of every per-folder lookup: the standardised path of the folder's URL.
QString folderKey(const QUrl& folderURL);

// The stored JSON object of folder key to mode identifier; empty text, invalid JSON or a value
// that is not a text gives the empty map.
QHash<QString, QString> decodedModes(const QString& json);
// The whole map as a JSON object's UTF-8 text.
QString encodedModes(const QHash<QString, QString>& modes);

// The explicit choice when it names a mode, else the Dock stack's, else added for the
// Downloads folder, else none.
FinderDrawerSortMode resolve(const QString& folderKey, const QHash<QString, QString>& explicitModes,
                             const QHash<QString, FinderDrawerSortMode>& dockModes, const QString& downloadsFolderPath);

// Dock stack arrangements by folder key from the Dock's "persistent-others" records: each
// {"tile-data": {"file-data": {"_CFURLString": "file:///..."}, "arrangement": 1..5}}. Records of
// any other shape, non-file URLs and other arrangements are skipped; a later record for a
// folder wins.
QHash<QString, FinderDrawerSortMode> dockSortModes(const QJsonArray& persistentOthers);
// The same from the Dock preferences' JSON text ({"persistent-others": [...]}); anything else
// gives the empty map.
QHash<QString, FinderDrawerSortMode> dockSortModes(const QByteArray& preferencesJson);

} // namespace FinderDrawerSortModeSettings

} // namespace quaymark
