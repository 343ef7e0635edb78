#pragma once

#include "Services/AppLibrary/Catalogue/ApplicationLaunchHistory.hpp"
#include "Services/AppLibrary/Catalogue/LaunchpadAppCatalogSignature.hpp"

#include <QCollator>

namespace quaymark {

// The scan's rules: pure functions, run off the main thread only.
namespace ApplicationCatalogScan {

// One full scan: the entries of the source, their facts, one record per id (the first wins).
LaunchpadAppCatalogSnapshot scanApplicationCatalog(const platform::ApplicationCatalogueSource& source,
                                                   const ApplicationLaunchHistory::LaunchTimes& history);
// The signature of the catalogue as it is now; reads no entry's contents.
LaunchpadAppCatalogSignature currentCatalogSignature(const platform::ApplicationCatalogueSource& source);
// Sorted by the path's plain byte order, so two scans of one state always compare equal.
LaunchpadAppCatalogSignature catalogSignature(const QList<LaunchpadAppCatalogEntry>& entries);

// One record; none when the display name comes out empty.
std::optional<LaunchpadAppRecord> record(const LaunchpadAppCatalogEntry& entry, const platform::ApplicationCatalogueFacts& facts,
                                         bool ignoresMetadataAddedAt, const ApplicationLaunchHistory::LaunchTimes& history);

// Trimmed; none when nothing is left; a trailing ".app" dropped (the result may be empty).
std::optional<QString> normalizedAppDisplayName(const QString& name);
// The localised name, else the untranslated one, else the entry file's name without extension.
QString appName(const platform::ApplicationCatalogueFacts& facts, const QString& entryPath);
// GenericName, Keywords, the untranslated name and the program's name, without the display name.
QStringList searchNames(const platform::ApplicationCatalogueFacts& facts, const QString& primaryName);
QStringList deduplicatedSearchNames(const QStringList& candidates, const QString& primaryName);

// The later of two dates; the second when they are equal.
std::optional<QDateTime> newestDate(const std::optional<QDateTime>& first, const std::optional<QDateTime>& second);

// The localised standard comparison of names: case-insensitive, digits by value, locale-aware.
QCollator nameCollator();
// Stable sort by name with that comparison: equal names keep their order.
void sortByName(QList<LaunchpadAppRecord>& records);

} // namespace ApplicationCatalogScan

} // namespace quaymark
