#pragma once

#include "Services/AppLibrary/Catalogue/ApplicationLaunchHistory.hpp"
#include "Services/AppLibrary/Catalogue/LaunchpadAppCatalogSignature.hpp"

#include <QCollator>
#include <QHash>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

namespace quaymark {

// The scan's rules: pure functions, run off the main thread only.
namespace ApplicationCatalogScan {

// One full scan: the entries of the source, their facts, one record per id (the first wins).
LaunchpadAppCatalogSnapshot scanApplicationCatalog(const platform::ApplicationCatalogueSource& source,
                                                   const ApplicationLaunchHistory::LaunchTimes& history);

// What a scan read, by entry path, with the entry as it was found then: the next scan reads again
// only the entries that are new or whose dates moved. At most what one scan finds.
struct CatalogueFactsMemo {
    struct Read {
        LaunchpadAppCatalogEntry entry;           // its last-used date left out
        std::optional<LaunchpadAppRecord> record; // undated; none: the entry is no application to list
    };
    QHash<QString, std::shared_ptr<const Read>> byPath; // never null; shared with the scans that keep it
    // The scan's walk and each of its entries' reads, in its order; how many of those records hold
    // each id; the added dates present, sorted, and those of a batch; the launch history it dated with.
    QList<LaunchpadAppCatalogEntry> walk;
    std::vector<std::shared_ptr<const Read>> walkReads;
    QHash<QString, int> idCounts;
    std::vector<qint64> addedDates;
    QSet<qint64> ignoredAddedDates;
    ApplicationLaunchHistory::LaunchTimes history;
};

struct FollowingScan {
    LaunchpadAppCatalogSnapshot snapshot;
    QList<LaunchpadAppCatalogEntry> entries;        // as the walk found them, in its order
    std::shared_ptr<const CatalogueFactsMemo> memo; // never null
    qsizetype factsRead = 0;   // entries whose facts the source read
    QSet<QString> changedIDs;  // the records made from facts read anew
};
// A scan that takes the facts of the entries unchanged since `previous` from it (none: every
// entry is read); the records and their order come out as a full scan's. `found`: the entries a
// walk of the source just found, in its order, instead of a walk of its own; `signature`: theirs,
// made already. A memo handed over (no one else holds it) is patched into the new one in place.
FollowingScan scanApplicationCatalog(const platform::ApplicationCatalogueSource& source,
                                     const ApplicationLaunchHistory::LaunchTimes& history,
                                     std::shared_ptr<const CatalogueFactsMemo> previous,
                                     std::optional<QList<LaunchpadAppCatalogEntry>> found = std::nullopt,
                                     std::optional<LaunchpadAppCatalogSignature> signature = std::nullopt);
// A scan after a change of a few entries of the walk the memo's scan made, told as the rows of the
// list that scan published (`sortedBefore`, sorted by name for `sortedIn`) to remove and the records
// to insert: the list comes out as a full scan and sort would make it. None where that cannot be
// told from the changed entries alone (many changed, an id they hold held by another entry, the
// batch of another entry's added date or the history moved, a name equal to a kept row's, another
// locale); the memo is then as it was. Otherwise the memo is the new scan's.
struct FollowedRows {
    std::vector<qsizetype> removed;                                  // rows of sortedBefore, ascending
    std::vector<std::pair<qsizetype, LaunchpadAppRecord>> inserted;  // rows of the list after, ascending
    qsizetype factsRead = 0;
    QSet<QString> changedIDs; // the records made from facts read anew
};
std::optional<FollowedRows> followChangedRows(const platform::ApplicationCatalogueSource& source,
                                              const ApplicationLaunchHistory::LaunchTimes& history, CatalogueFactsMemo& memo,
                                              const QList<LaunchpadAppCatalogEntry>& entries,
                                              const QList<LaunchpadAppInfo>& sortedBefore, const QLocale& sortedIn);
// Sorted by the path's plain byte order, so two scans of one state always compare equal.
LaunchpadAppCatalogSignature catalogSignature(const QList<LaunchpadAppCatalogEntry>& entries);
// What a walk tells after the walk before: the same entries, the same but for their last use, or
// others. Walks of one state find their entries in one order.
enum class WalkChange { none, lastUsed, entries };
// A walk after the walk before, told from one comparison of the two: what it tells, and
// catalogSignature(after), made from `previous`, the signature of `before` (kept when nothing
// changed, patched where the walks differ in a few entries between what they share at their start
// and end, else made whole; `previous` held nowhere else is patched in place).
struct FollowedWalk {
    WalkChange change = WalkChange::none;
    LaunchpadAppCatalogSignature signature;
};
FollowedWalk followWalk(LaunchpadAppCatalogSignature previous, const QList<LaunchpadAppCatalogEntry>& before,
                        const QList<LaunchpadAppCatalogEntry>& after);

// One record; none when the display name comes out empty.
std::optional<LaunchpadAppRecord> record(const LaunchpadAppCatalogEntry& entry, const platform::ApplicationCatalogueFacts& facts,
                                         bool ignoresMetadataAddedAt, const ApplicationLaunchHistory::LaunchTimes& history);

// Trimmed; none when nothing is left; a trailing ".app" dropped (the result may be empty).
std::optional<QString> normalizedAppDisplayName(const QString& name);
// The localised name, else the untranslated one, else the entry file's name without extension.
QString appName(const platform::ApplicationCatalogueFacts& facts, const QString& entryPath);
// GenericName, Keywords, the untranslated name and the program's name, without the display name.
QStringList searchNames(const platform::ApplicationCatalogueFacts& facts, const QString& primaryName);

// The later of two dates; the second when they are equal.
std::optional<QDateTime> newestDate(const std::optional<QDateTime>& first, const std::optional<QDateTime>& second);

// The localised standard comparison of names: case-insensitive, digits by value, locale-aware.
QCollator nameCollator();
// Stable sort by name with that comparison: equal names keep their order.
void sortByName(QList<LaunchpadAppRecord>& records);
// The same order, from a list sorted so before for the locale `sortedIn`: the records it held with
// the same name and entry keep their order there, the others (and those in `changedIDs`) are put
// in place; past a few of those, or for another locale now, a sort. Where the records were put
// in place: by row of the sorted records, the row of `sortedBefore` each kept (-1 for one put in
// place); none after a sort.
std::optional<std::vector<qsizetype>> sortByNameAfter(QList<LaunchpadAppRecord>& records, const QList<LaunchpadAppInfo>& sortedBefore,
                                                      const QLocale& sortedIn, const QSet<QString>& changedIDs);

} // namespace ApplicationCatalogScan

} // namespace quaymark
