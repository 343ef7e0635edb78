#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quaymark {

// The stored form of the dock row's saved order: a JSON array of tile-key texts under
// "Quaymark.unifiedDockOrder.v1" in the configuration's preferences.
namespace DockOrderSavedKeys {

inline const QString configurationKey = QStringLiteral("Quaymark.unifiedDockOrder.v1");

// Keys kept at most; later ones are dropped.
constexpr qsizetype kMaximumKeys = 1024;
// A key longer than this is no tile key and is dropped.
constexpr qsizetype kMaximumKeyLength = 1024;
// A stored text longer than this is not read.
constexpr qsizetype kMaximumBytes = 512 * 1024;

// The keys of a stored text; a missing, oversized or undecodable text (not an array of strings)
// gives the empty list.
QStringList decode(const QByteArray& text);
// The compact JSON array of the keys (within the bounds above).
QByteArray encode(const QStringList& keys);

} // namespace DockOrderSavedKeys

} // namespace quaymark
