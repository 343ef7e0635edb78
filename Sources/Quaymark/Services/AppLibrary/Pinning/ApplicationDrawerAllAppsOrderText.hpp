#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// The stored text of the drawer's saved all-apps order: a JSON array of application ids.
namespace ApplicationDrawerAllAppsOrderText {

inline const QString key = QStringLiteral("Quaymark.launchpadAllAppsOrder.v2");
// A stored text larger than this, ids past this count or longer than this are not read.
inline constexpr qsizetype kMaximumTextBytes = 1024 * 1024;
inline constexpr qsizetype kMaximumEntries = 5000;
inline constexpr qsizetype kMaximumIDLength = 4096;

// A JSON array of texts; anything else, an empty array, or text past the bounds gives none.
// Entries of another kind, empty, too long or not valid text are skipped; at most kMaximumEntries.
std::optional<QStringList> decode(const QByteArray& text);
QByteArray encode(const QStringList& order);

} // namespace ApplicationDrawerAllAppsOrderText

} // namespace quaymark
