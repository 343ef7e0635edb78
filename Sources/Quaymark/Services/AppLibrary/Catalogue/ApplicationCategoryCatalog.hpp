#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// The 21 known application categories with their localised titles, the fallback "other", the
// normalisation of a declared category type and the one table from freedesktop categories to ids.
namespace ApplicationCategoryCatalog {

inline const QString fallbackID = QStringLiteral("other");

// Id to localised title, built once (thread-safe) from the interface language.
const QHash<QString, QString>& titlesByID();
// The known ids in the table's order.
const QStringList& knownIDs();
const LaunchpadAppCategory& fallback();

// Trimmed, lower-cased, with a leading "public.app-category." dropped; none when nothing is left
// or the text is "public.app-category" alone.
std::optional<QString> normalizedID(const std::optional<QString>& declaredType);
// The category of a declared type: its id and title when the id is known, else the fallback.
LaunchpadAppCategory category(const std::optional<QString>& declaredType);

// The category of a desktop entry's Categories: that of the first row of the table (specific
// categories before the main ones) whose freedesktop category the entry declares, else the
// fallback. Each row's category is made once: a scan asks it for every entry.
LaunchpadAppCategory categoryForDesktopCategories(const QStringList& categories);
// The rows of that table, in order: freedesktop category, id.
const QList<std::pair<QString, QString>>& desktopCategoryTable();

} // namespace ApplicationCategoryCatalog

} // namespace quaymark
