#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark::platform::StatusNotifierItemNames {

// Of the tray watcher's list, this many entries are read.
inline constexpr qsizetype maximumItems = 128;

// The bus name of a registered item: ":1.45/StatusNotifierItem" and
// "org.kde.StatusNotifierItem-12-1" name ":1.45" and "org.kde.StatusNotifierItem-12-1"; none for
// an empty or malformed entry.
std::optional<QString> busName(const QString& registeredItem);

// The distinct bus names of the first maximumItems entries, in order.
QStringList busNames(const QStringList& registeredItems);

} // namespace quaymark::platform::StatusNotifierItemNames
