#pragma once

#include "Models/AppLibrary/ApplicationDrawerRuntimeItem.hpp"
#include "Models/AppLibrary/ApplicationDrawerSection.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRunningIndex.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchService.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <functional>
#include <optional>

namespace quaymark {

// The ids of the drawer's sections; the list uses them as the group ids of their tiles.
namespace application_drawer_section_ids {
inline const QString pinned = QStringLiteral("quaymark-links");
inline const QString recent = QStringLiteral("recent-used");
inline const QString all = QStringLiteral("all-apps");
inline const QString search = QStringLiteral("search-results");
inline const QString running = QStringLiteral("running");
// The id prefix of a pinned link shown as an application.
inline const QString linkPrefix = QStringLiteral("quaymark-link:");
} // namespace application_drawer_section_ids

// What the drawer shows: its sections, the running-program item per application id and the
// number on its running toggle.
struct ApplicationDrawerSectionsSnapshot {
    QList<ApplicationDrawerSection> sections;
    QHash<QString, ApplicationDrawerRuntimeItem> runtimeItemsByAppID;
    int runningCount = 0;
};

// The drawer state the sections are made from. The pointers outlive the call.
struct ApplicationDrawerSectionsInput {
    QString searchText;
    std::optional<QStringList> savedAllAppsOrder;
    bool isShowingRunning = false;
    QList<LaunchpadAppInfo> libraryApps;
    QList<ShortcutItem> uncommonLinks;
    const ApplicationDrawerRunningIndex* runningIndex = nullptr; // none: nothing runs
    QList<ApplicationDrawerRuntimeItem> runtimeExtraItems;
    const ApplicationSearchService::Index* searchIndex = nullptr;
    // The search index's ranked results for searchText, found beforehand off the main thread;
    // none: searchIndex is searched here.
    std::optional<QList<LaunchpadAppInfo>> searchResults;
    const ApplicationSearchService::Index* pinnedLinkSearchIndex = nullptr;
    int storedRunningCount = 0;
    QDateTime now;
    // A pinned link as a link application; none: ApplicationDrawerSections::plainLinkApp.
    std::function<LaunchpadAppInfo(const ShortcutItem&)> linkApp;
    // The running-program items of the applications (library and extra ones); none: no items.
    std::function<QList<ApplicationDrawerRuntimeItem>(const QList<LaunchpadAppInfo>&)> makeRuntimeItems;
    // The running section of those items; none: one section of their applications in order.
    std::function<ApplicationDrawerSection(const QList<ApplicationDrawerRuntimeItem>&)> makeRunningOverview;
};

// How the drawer turns its state into sections. Pure functions, main thread.
namespace ApplicationDrawerSections {

// The query trimmed of white space is not empty.
bool isSearchActive(const QString& searchText);
// The library's applications followed by those of the extra running programs.
QList<LaunchpadAppInfo> searchableApps(const QList<LaunchpadAppInfo>& libraryApps,
                                       const QList<ApplicationDrawerRuntimeItem>& runtimeExtraItems);
// The library's applications, or while searching the ranked results with their latest values.
QList<LaunchpadAppInfo> visibleApps(const ApplicationDrawerSectionsInput& input);
// The pinned links that match the search (all of them without one).
QList<ShortcutItem> visibleUncommonLinks(const ApplicationDrawerSectionsInput& input);
ApplicationDrawerSectionsSnapshot makeSections(const ApplicationDrawerSectionsInput& input, const QList<LaunchpadAppInfo>& apps);

// Most recent first (no date: the distant past); equal dates by name, numbers by value.
bool sortByDateThenName(const LaunchpadAppInfo& a, const LaunchpadAppInfo& b);

// The signature of everything the search indexes are built from: the searchable applications,
// the pinned links and the stored alias text.
QString makeSearchIndexSignature(const QList<LaunchpadAppInfo>& searchable, const QList<ShortcutItem>& links,
                                 const QString& appSearchAliasesData);

// The application a link's value names: trimmed, a leading "~" expanded to `home`, absolute and
// ending in ".desktop" or ".app"; its standardised path.
std::optional<QString> linkApplicationPath(const QString& value, const QString& home);
// The UUID of a link application id ("quaymark-link:" and a UUID).
std::optional<QUuid> linkUUID(const QString& appID);
// A link application made of the link alone: its id, its title as name and, for an application
// link, that application's path (else a placeholder under "/dev/null/quaymark-link/").
LaunchpadAppInfo plainLinkApp(const ShortcutItem& link, const QString& home);

// Where a new pinned link goes in `shortcuts`: before the link `beforeID` names, else right after
// the last pinned link the list holds, else at the end.
qsizetype pinnedInsertIndex(const std::optional<QString>& beforeID, const QList<ShortcutItem>& shortcuts,
                            const QList<ShortcutItem>& uncommonLinks);

} // namespace ApplicationDrawerSections

namespace ApplicationDrawerSearchResultHydrator {
// Each result replaced by the latest application with its id; the order stays.
QList<LaunchpadAppInfo> hydrated(const QList<LaunchpadAppInfo>& results, const QList<LaunchpadAppInfo>& latestApps);
} // namespace ApplicationDrawerSearchResultHydrator

namespace ApplicationCatalogRemovalPolicy {
// The ids of `before` that `after` no longer holds.
QSet<QString> removedAppIDs(const QList<LaunchpadAppInfo>& before, const QList<LaunchpadAppInfo>& after);
} // namespace ApplicationCatalogRemovalPolicy

} // namespace quaymark
