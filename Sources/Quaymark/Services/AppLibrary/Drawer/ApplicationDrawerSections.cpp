#include "Services/AppLibrary/Drawer/ApplicationDrawerSections.hpp"

#include "Services/AppLibrary/Pinning/DrawerLinkApp.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Localization/QuaymarkLanguage.hpp"
#include "Models/AppLibrary/LaunchpadAppRecentDate.hpp"
#include "Models/StandardizedPath.hpp"
#include "Ordering/LaunchpadOrder.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerAllAppsLayout.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerNewAppPolicy.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeService.hpp"

#include <QCollator>
#include <QDir>

#include <algorithm>

namespace quaymark {

namespace ids = application_drawer_section_ids;

namespace {

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

ApplicationDrawerSection drawerSection(const QString& id, const QString& title, ApplicationDrawerSection::Role role,
                                       QList<LaunchpadAppInfo> apps)
{
    ApplicationDrawerSection section;
    section.id = id;
    section.title = title;
    section.role = role;
    section.apps = std::move(apps);
    return section;
}

LaunchpadAppInfo sectionLinkApp(const ApplicationDrawerSectionsInput& input, const ShortcutItem& link)
{
    return input.linkApp ? input.linkApp(link) : ApplicationDrawerSections::plainLinkApp(link, QDir::homePath());
}

QHash<QString, ApplicationDrawerRuntimeItem> itemsByAppID(const QList<ApplicationDrawerRuntimeItem>& items)
{
    QHash<QString, ApplicationDrawerRuntimeItem> byID;
    byID.reserve(items.size());
    for (const ApplicationDrawerRuntimeItem& item : items)
        if (!byID.contains(item.app.id)) // the first of an id wins
            byID.insert(item.app.id, item);
    return byID;
}

bool hasRunningProcess(const ApplicationDrawerSectionsInput& input, const LaunchpadAppInfo& app)
{
    return input.runningIndex && !input.runningIndex->runningApplications(app).isEmpty();
}

} // namespace

namespace ApplicationDrawerSections {

bool isSearchActive(const QString& searchText)
{
    return !searchText.trimmed().isEmpty();
}

QList<LaunchpadAppInfo> searchableApps(const QList<LaunchpadAppInfo>& libraryApps, const QList<ApplicationDrawerRuntimeItem>& runtimeExtraItems)
{
    QList<LaunchpadAppInfo> apps = libraryApps;
    apps.reserve(libraryApps.size() + runtimeExtraItems.size());
    for (const ApplicationDrawerRuntimeItem& item : runtimeExtraItems)
        apps.append(item.app);
    return apps;
}

QList<LaunchpadAppInfo> visibleApps(const ApplicationDrawerSectionsInput& input)
{
    if (!isSearchActive(input.searchText))
        return input.libraryApps;
    if (!input.searchResults && !input.searchIndex)
        return {};
    return ApplicationDrawerSearchResultHydrator::hydrated(
        input.searchResults ? *input.searchResults : input.searchIndex->search(input.searchText.trimmed()),
        searchableApps(input.libraryApps, input.runtimeExtraItems));
}

QList<ShortcutItem> visibleUncommonLinks(const ApplicationDrawerSectionsInput& input)
{
    const QString query = input.searchText.trimmed();
    if (query.isEmpty())
        return input.uncommonLinks;
    if (!input.pinnedLinkSearchIndex)
        return {};
    QHash<QUuid, ShortcutItem> byID;
    for (const ShortcutItem& link : input.uncommonLinks)
        if (!byID.contains(link.id))
            byID.insert(link.id, link);
    QList<ShortcutItem> found;
    for (const LaunchpadAppInfo& result : input.pinnedLinkSearchIndex->search(query))
        if (const std::optional<QUuid> id = linkUUID(result.id))
            if (const auto link = byID.constFind(*id); link != byID.constEnd())
                found.append(*link);
    return found;
}

ApplicationDrawerSectionsSnapshot makeSections(const ApplicationDrawerSectionsInput& input, const QList<LaunchpadAppInfo>& apps)
{
    ApplicationDrawerSectionsSnapshot snapshot;
    const QString home = QDir::homePath();
    if (isSearchActive(input.searchText)) {
        QList<LaunchpadAppInfo> results = ApplicationDrawerRuntimeService::uniqueNormalApps(apps);
        QSet<QString> resultPaths;
        for (const LaunchpadAppInfo& app : std::as_const(results))
            resultPaths.insert(standardizedPath(app.appURL));
        for (const ShortcutItem& link : visibleUncommonLinks(input)) {
            const std::optional<QString> path = linkApplicationPath(link.value, home);
            if (path && resultPaths.contains(*path))
                continue; // the application is among the results already
            results.append(sectionLinkApp(input, link));
        }
        if (!results.isEmpty())
            snapshot.sections.append(drawerSection(ids::search,
                                                   QuaymarkL10n::string(QStringLiteral("application.search.results"), QStringLiteral("Search Results")),
                                                   ApplicationDrawerSection::Role::search, std::move(results)));
        snapshot.runtimeItemsByAppID = itemsByAppID(input.runtimeExtraItems);
        snapshot.runningCount = input.storedRunningCount;
        return snapshot;
    }

    const QList<ApplicationDrawerRuntimeItem> items = input.makeRuntimeItems ? input.makeRuntimeItems(apps) : QList<ApplicationDrawerRuntimeItem>{};
    snapshot.runtimeItemsByAppID = itemsByAppID(items);
    ApplicationDrawerSection overview;
    if (input.makeRunningOverview) {
        overview = input.makeRunningOverview(items);
    } else {
        QList<LaunchpadAppInfo> running;
        for (const ApplicationDrawerRuntimeItem& item : items)
            running.append(item.app);
        overview = drawerSection(ids::running, QuaymarkL10n::string(QStringLiteral("application.running"), QStringLiteral("Running")),
                                 ApplicationDrawerSection::Role::running, std::move(running));
    }
    snapshot.runningCount = int(overview.apps.size());
    if (input.isShowingRunning) {
        overview.role = ApplicationDrawerSection::Role::running;
        snapshot.sections.append(std::move(overview));
        return snapshot;
    }

    QList<LaunchpadAppInfo> pinned;
    QSet<QString> pinnedPaths;
    for (const ShortcutItem& link : input.uncommonLinks) {
        LaunchpadAppInfo app = sectionLinkApp(input, link);
        pinnedPaths.insert(standardizedPath(app.appURL));
        pinned.append(std::move(app));
    }
    const QList<LaunchpadAppInfo> unique = ApplicationDrawerRuntimeService::uniqueNormalApps(apps);

    QList<LaunchpadAppInfo> recent;
    for (const LaunchpadAppInfo& app : unique) {
        if (!app.lastUsedAt && !ApplicationDrawerNewAppPolicy::isNew(app, input.now))
            continue;
        if (hasRunningProcess(input, app) || pinnedPaths.contains(standardizedPath(app.appURL)))
            continue;
        recent.append(app);
    }
    std::stable_sort(recent.begin(), recent.end(), sortByDateThenName);

    QHash<QString, qsizetype> byID;
    QList<LaunchpadOrder::Entry> entries;
    entries.reserve(unique.size());
    for (qsizetype i = 0; i < unique.size(); ++i) {
        const LaunchpadAppInfo& app = unique[i];
        if (byID.contains(app.id))
            continue;
        byID.insert(app.id, i);
        entries.append({app.id, app.bundleIdentifier, app.appURL.toLocalFile().isEmpty() ? app.appURL.path() : app.appURL.toLocalFile(), app.name});
    }
    QList<LaunchpadAppInfo> all;
    all.reserve(entries.size());
    for (const QString& id : LaunchpadOrder::resolve(input.savedAllAppsOrder, entries))
        if (const auto at = byID.constFind(id); at != byID.constEnd())
            all.append(unique[*at]);

    snapshot.sections.append(drawerSection(ids::pinned, QuaymarkL10n::string(QStringLiteral("application.uncommonLinks"), QStringLiteral("Pinned")),
                                           ApplicationDrawerSection::Role::pinned, std::move(pinned)));
    if (!recent.isEmpty())
        snapshot.sections.append(drawerSection(ids::recent,
                                               QuaymarkL10n::string(QStringLiteral("application.recentUsed"), QStringLiteral("Recently Used")),
                                               ApplicationDrawerSection::Role::recent, std::move(recent)));
    if (!all.isEmpty())
        snapshot.sections.append(drawerSection(ids::all, ApplicationDrawerAllAppsLayout::title(), ApplicationDrawerSection::Role::all, std::move(all)));
    return snapshot;
}

bool sortByDateThenName(const LaunchpadAppInfo& a, const LaunchpadAppInfo& b)
{
    // A missing date is the distant past: before every date, equal to another missing one.
    const std::optional<QDateTime> first = recentDate(a);
    const std::optional<QDateTime> second = recentDate(b);
    if (first.has_value() == second.has_value() && (!first || *first == *second)) {
        static thread_local const QCollator collator = [] {
            // The interface language's collation (the C locale has no numeric mode: English then).
            const QLocale locale = QuaymarkLanguages::locale(QuaymarkLanguages::current());
            QCollator made(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
            made.setNumericMode(true);
            made.setCaseSensitivity(Qt::CaseInsensitive);
            return made;
        }();
        return collator.compare(a.name, b.name) < 0;
    }
    if (!first || !second)
        return first.has_value();
    return *first > *second;
}

QString makeSearchIndexSignature(const QList<LaunchpadAppInfo>& searchable, const QList<ShortcutItem>& links, const QString& appSearchAliasesData)
{
    QStringList apps;
    apps.reserve(searchable.size());
    for (const LaunchpadAppInfo& app : searchable)
        apps.append(QStringList{app.id, app.name, app.searchNames.join(QChar(0x1C)), app.bundleIdentifier.value_or(QString()),
                                standardizedPath(app.appURL)}
                        .join(QChar(0x1F)));
    QStringList pinned;
    pinned.reserve(links.size());
    for (const ShortcutItem& link : links)
        pinned.append(QStringList{uuidText(link.id), link.title, link.value}.join(QChar(0x1F)));
    return QStringList{apps.join(QChar(0x1E)), pinned.join(QChar(0x1E)), appSearchAliasesData}.join(QChar(0x1D));
}

std::optional<QString> linkApplicationPath(const QString& value, const QString& home)
{
    // The pinned links' one rule.
    ShortcutItem link;
    link.value = value;
    return DrawerLinkApp::appPath(link, home);
}

std::optional<QUuid> linkUUID(const QString& appID)
{
    if (!appID.startsWith(ids::linkPrefix))
        return std::nullopt;
    const QUuid id = QUuid::fromString(QStringView(appID).mid(ids::linkPrefix.size()));
    if (id.isNull())
        return std::nullopt;
    return id;
}

LaunchpadAppInfo plainLinkApp(const ShortcutItem& link, const QString& home)
{
    LaunchpadAppInfo app;
    app.id = ids::linkPrefix + uuidText(link.id);
    app.name = link.title.isEmpty() ? link.value : link.title;
    const std::optional<QString> path = linkApplicationPath(link.value, home);
    app.appURL = QUrl::fromLocalFile(path.value_or(QStringLiteral("/dev/null/quaymark-link/") + uuidText(link.id)));
    app.category = {ids::pinned, {}};
    return app;
}

qsizetype pinnedInsertIndex(const std::optional<QString>& beforeID, const QList<ShortcutItem>& shortcuts, const QList<ShortcutItem>& uncommonLinks)
{
    const auto indexOf = [&shortcuts](const QUuid& id) -> qsizetype {
        for (qsizetype i = 0; i < shortcuts.size(); ++i)
            if (shortcuts[i].id == id)
                return i;
        return -1;
    };
    if (beforeID)
        if (const std::optional<QUuid> id = linkUUID(*beforeID))
            if (const qsizetype at = indexOf(*id); at >= 0)
                return at;
    for (auto link = uncommonLinks.crbegin(); link != uncommonLinks.crend(); ++link)
        if (const qsizetype at = indexOf(link->id); at >= 0)
            return std::min(at + 1, shortcuts.size());
    return shortcuts.size();
}

} // namespace ApplicationDrawerSections

namespace ApplicationDrawerSearchResultHydrator {

QList<LaunchpadAppInfo> hydrated(const QList<LaunchpadAppInfo>& results, const QList<LaunchpadAppInfo>& latestApps)
{
    QHash<QString, qsizetype> latest;
    latest.reserve(latestApps.size());
    for (qsizetype i = 0; i < latestApps.size(); ++i)
        if (!latest.contains(latestApps[i].id)) // the first of an id wins
            latest.insert(latestApps[i].id, i);
    QList<LaunchpadAppInfo> current;
    current.reserve(results.size());
    for (const LaunchpadAppInfo& result : results) {
        const auto at = latest.constFind(result.id);
        current.append(at == latest.constEnd() ? result : latestApps[*at]);
    }
    return current;
}

} // namespace ApplicationDrawerSearchResultHydrator

namespace ApplicationCatalogRemovalPolicy {

QSet<QString> removedAppIDs(const QList<LaunchpadAppInfo>& before, const QList<LaunchpadAppInfo>& after)
{
    QSet<QString> removed;
    for (const LaunchpadAppInfo& app : before)
        removed.insert(app.id);
    for (const LaunchpadAppInfo& app : after)
        removed.remove(app.id);
    return removed;
}

} // namespace ApplicationCatalogRemovalPolicy

} // namespace quaymark
