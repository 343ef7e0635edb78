#include "Views/Panel/List/RunningAppsListModel.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/Notes/NotionSidebarModels.hpp"


#include <algorithm>

namespace quaymark {

namespace {

const QString finderBundleID = QStringLiteral("com.apple.finder");

bool isNotesBundle(const std::optional<QString>& bundleIdentifier)
{
    return bundleIdentifier
        && (*bundleIdentifier == QLatin1String("notion.id") || NotionSidebarFeature::isObsidian(*bundleIdentifier));
}

// A volume's last path component, as a file manager names the folder: the trailing slash of a
// directory URL does not count, and the root is "/".
QString lastPathComponent(const QUrl& url)
{
    QString path = url.path(QUrl::FullyDecoded);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/"))
        return path;
    return path.section(QLatin1Char('/'), -1);
}

} // namespace

RunningAppsListModel::TileDrawn RunningAppsListModel::tileDrawKey(const RunningAppInfo& app)
{
    return TileDrawn{app.id, app.name, app.notificationBadgeCount, app.icon ? app.icon->cacheKey() : 0,
                     app.isRunning, app.bundleIdentifier, app.bundleURL};
}

RunningAppsListModel::RunningAppsListModel(QObject* parent)
    : QObject(parent)
{
}

void RunningAppsListModel::setInputs(RunningAppsListInputs inputs)
{
    m_inputs = std::move(inputs);
    rebuild();
}

void RunningAppsListModel::setContent(RunningAppsListContent content)
{
    m_content = std::move(content);
    rebuild();
}

const RunningAppInfo* RunningAppsListModel::app(const QString& id) const
{
    const auto found = m_appIndex.constFind(id);
    return found == m_appIndex.cend() ? nullptr : &m_inputs.runningApps[*found];
}

const RunningAppsListBlock* RunningAppsListModel::block(const QString& appID) const
{
    const auto found = m_blockIndex.constFind(appID);
    return found == m_blockIndex.cend() ? nullptr : &m_blocks[*found];
}

QList<RunningAppInfo> RunningAppsListModel::inSavedOrder(const QList<RunningAppInfo>& apps, const QStringList& order)
{
    if (order.isEmpty())
        return apps;
    QHash<QString, qsizetype> rank;
    rank.reserve(order.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        if (!rank.contains(order[i]))
            rank.insert(order[i], i);
    QList<qsizetype> indexes(apps.size());
    for (qsizetype i = 0; i < apps.size(); ++i)
        indexes[i] = i;
    std::stable_sort(indexes.begin(), indexes.end(), [&](qsizetype a, qsizetype b) {
        return rank.value(apps[a].id, order.size()) < rank.value(apps[b].id, order.size());
    });
    QList<RunningAppInfo> result;
    result.reserve(apps.size());
    for (qsizetype i : indexes)
        result.append(apps[i]);
    return result;
}

QList<WindowInfo> RunningAppsListModel::visibleWindows(const RunningAppInfo& app, const QList<MountedVolumeInfo>& volumes)
{
    QList<WindowInfo> result;
    result.reserve(app.windows.size());
    for (const auto& window : app.windows) {
        if (window.bundleIdentifier == finderBundleID && !volumes.isEmpty()) {
            const QString title = window.title.trimmed();
            const bool namesVolume = std::any_of(volumes.begin(), volumes.end(), [&](const MountedVolumeInfo& volume) {
                if (title == volume.name)
                    return true;
                return volume.mountURL && title == lastPathComponent(*volume.mountURL);
            });
            if (namesVolume)
                continue;
        }
        result.append(window);
    }
    return result;
}

bool RunningAppsListModel::allowsNotesSidebar(const RunningAppInfo& app)
{
    return app.isRunning && isNotesBundle(app.bundleIdentifier);
}

QString RunningAppsListModel::appGroupID(const QString& appID)
{
    return QStringLiteral("a:") + appID;
}

QString RunningAppsListModel::windowGroupID(const WindowInfo& window, const std::optional<ChromeWindowTabsInfo>& chromeTabs)
{
    if (chromeTabs)
        return QStringLiteral("w:") + chromeTabs->chromeWindowID;
    return QStringLiteral("w:window:") + QString::number(window.id);
}

QStringList RunningAppsListModel::mergedVerticalAppOrder(const QStringList& saved, const QStringList& visibleIDs,
                                                         const QList<RunningAppInfo>& runningApps)
{
    QSet<QString> running;
    for (const auto& app : runningApps)
        running.insert(app.id);
    const QSet<QString> visible(visibleIDs.begin(), visibleIDs.end());
    QStringList result;
    QSet<QString> taken;
    qsizetype nextVisible = 0;
    auto take = [&](const QString& id) {
        if (!taken.contains(id)) {
            taken.insert(id);
            result.append(id);
        }
    };
    for (const auto& id : saved) {
        if (!running.contains(id))
            continue;
        if (visible.contains(id)) {
            // The slot takes the next visible id; a repeated one leaves the slot empty.
            if (nextVisible < visibleIDs.size())
                take(visibleIDs[nextVisible++]);
        } else {
            take(id);
        }
    }
    for (qsizetype i = nextVisible; i < visibleIDs.size(); ++i)
        take(visibleIDs[i]);
    for (const auto& app : runningApps)
        take(app.id);
    return result;
}

double RunningAppsListModel::windowItemSpacing(RunningChildListDensity density)
{
    return density == RunningChildListDensity::spacious ? 8 : 7;
}

double RunningAppsListModel::windowRowMinHeight(RunningChildListDensity density)
{
    switch (density) {
    case RunningChildListDensity::compact:
        return 18;
    case RunningChildListDensity::spacious:
        return 32;
    case RunningChildListDensity::comfortable:
        break;
    }
    return 25;
}

std::optional<ChromeWindowTabsInfo> RunningAppsListModel::chromeTabs(const WindowInfo& window) const
{
    return m_content.chromeTabs ? m_content.chromeTabs(window) : std::nullopt;
}

QList<DivedSidebarProjectInfo> RunningAppsListModel::projects(const RunningAppInfo& app) const
{
    return m_content.conversationProjects ? m_content.conversationProjects(app) : QList<DivedSidebarProjectInfo>{};
}

QList<PanelListGroup> RunningAppsListModel::buildGroups(const QList<AppWindows>& details) const
{
    QList<PanelListGroup> groups;
    groups.reserve(m_unlocked.size() * 2);
    const QString privateWindow = QuaymarkL10n::string(QStringLiteral("panelList.privateWindow"),
                                                       QStringLiteral("Private Window"));
    for (qsizetype a = 0; a < m_unlocked.size(); ++a) {
        const auto& app = m_unlocked[a];
        if (allowsNotesSidebar(app)) {
            groups.append({appGroupID(app.id), app.id, std::nullopt, false, true, app.name});
            continue;
        }
        const auto& windows = details[a].windows;
        const bool hasProjects = !details[a].projects.isEmpty();
        if (windows.isEmpty()) {
            groups.append({appGroupID(app.id), app.id, std::nullopt, false, hasProjects, app.name});
            continue;
        }
        for (qsizetype i = 0; i < windows.size(); ++i) {
            const auto& window = windows[i];
            const auto& tabs = details[a].chromeTabs[i];
            const bool hasGeneric = window.bundleIdentifier != finderBundleID && m_content.hasVisibleGenericTabs
                                 && m_content.hasVisibleGenericTabs(window);
            bool isPrivate = false;
            if (tabs && !tabs->tabs.isEmpty())
                isPrivate = tabs->tabs.first().isIncognito;
            else if (m_content.isPrivateGenericWindow)
                isPrivate = m_content.isPrivateGenericWindow(window);
            const bool treeless = !tabs && !hasGeneric && m_content.treelessWindowHint
                               && m_content.treelessWindowHint(app, window).has_value();
            const bool hasContent = tabs.has_value() || hasGeneric || treeless || (i == 0 && hasProjects);
            const QString help = isPrivate ? app.name + QStringLiteral(" · ") + privateWindow : app.name;
            groups.append({windowGroupID(window, tabs), app.id, window, isPrivate, hasContent, help});
        }
    }
    return groups;
}

RunningAppsListBlock RunningAppsListModel::buildBlock(const RunningAppInfo& app, const AppWindows& details) const
{
    RunningAppsListBlock block;
    block.appID = app.id;

    const double spacing = windowItemSpacing(m_inputs.density);
    const double otherPadding
        = std::max(0.0, spacing + timelineSectionSpacing - verticalWindowSectionInset - verticalAppGroupSpacing);
    auto section = [&](const QString& groupID, std::optional<WindowInfo> window) {
        RunningAppsListSection result;
        result.groupID = groupID;
        result.window = std::move(window);
        result.showsHeader = m_contentGroupIDs.size() > 1 && m_contentGroupIDs.contains(groupID);
        result.topPadding = (m_firstGroupID && *m_firstGroupID == groupID) ? 0 : otherPadding;
        return result;
    };

    if (allowsNotesSidebar(app)) {
        block.kind = RunningAppsListBlock::Kind::notes;
        block.sections.append(section(appGroupID(app.id), std::nullopt));
        return block;
    }

    const auto& windows = details.windows;
    if (windows.isEmpty()) {
        if (!details.projects.isEmpty()) {
            block.kind = RunningAppsListBlock::Kind::conversations;
            auto conversations = section(appGroupID(app.id), std::nullopt);
            conversations.showsDivedContent = true;
            conversations.conversationProjects = details.projects;
            block.sections.append(std::move(conversations));
        }
        return block;
    }

    block.kind = RunningAppsListBlock::Kind::windows;
    const bool browserSnapshot = m_content.hasBrowserAccessSnapshot && m_content.hasBrowserAccessSnapshot(app);
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const auto& window = windows[i];
        const auto& tabs = details.chromeTabs[i];
        const QString groupID = windowGroupID(window, tabs);
        if (m_groupsWithoutContent.contains(groupID))
            continue;
        auto windowSection = section(groupID, window);
        windowSection.showsDivedContent = i == 0 && !details.projects.isEmpty();
        if (windowSection.showsDivedContent)
            windowSection.conversationProjects = details.projects;
        if (!tabs && m_content.genericTabs && window.bundleIdentifier != finderBundleID) {
            if (auto generic = m_content.genericTabs(window)) {
                windowSection.genericTabs = generic->allTabs();
                windowSection.genericWindow = std::move(generic);
            }
        }
        const bool hasGeneric = window.bundleIdentifier != finderBundleID && m_content.hasVisibleGenericTabs
                             && m_content.hasVisibleGenericTabs(window);
        if (!tabs && !hasGeneric && m_content.treelessWindowHint)
            windowSection.treelessHint = m_content.treelessWindowHint(app, window);
        windowSection.rowsWithheld =
            (!tabs || tabs->tabs.isEmpty()) && !hasGeneric && browserSnapshot && !windowSection.treelessHint;
        if (tabs) {
            windowSection.chromeTabs = tabs->tabs;
            windowSection.chromeWindow = tabs;
        }
        block.sections.append(std::move(windowSection));
    }
    return block;
}

void RunningAppsListModel::rebuild()
{
    const auto& apps = m_inputs.runningApps;
    m_appIndex.clear();
    m_appIndex.reserve(apps.size());
    for (qsizetype i = 0; i < apps.size(); ++i)
        if (!m_appIndex.contains(apps[i].id))
            m_appIndex.insert(apps[i].id, i);

    m_horizontal = inSavedOrder(apps, m_inputs.horizontalOrder);

    m_vertical.clear();
    for (const auto& app : inSavedOrder(apps, m_inputs.verticalOrder)) {
        // A kept application that is not running has a tile only: no rows to list.
        if (!app.isRunning || m_inputs.hiddenAppIDs.contains(app.id))
            continue;
        if (m_content.excludedFromVerticalList && m_content.excludedFromVerticalList(app))
            continue;
        m_vertical.append(app);
    }
    m_unlocked.clear();
    m_locked.clear();
    for (const auto& app : m_vertical) {
        const bool locked = !(app.isRunning && isNotesBundle(app.bundleIdentifier)) && m_content.isLocked
                         && m_content.isLocked(app);
        (locked ? m_locked : m_unlocked).append(app);
    }

    QList<AppWindows> details;
    details.reserve(m_unlocked.size());
    for (const auto& app : m_unlocked) {
        AppWindows entry;
        if (!allowsNotesSidebar(app)) {
            entry.windows = m_inputs.windowOrder.ordered(visibleWindows(app, m_inputs.mountedVolumes), app.id);
            entry.chromeTabs.reserve(entry.windows.size());
            for (const auto& window : entry.windows)
                entry.chromeTabs.append(chromeTabs(window));
            entry.projects = projects(app);
        }
        details.append(std::move(entry));
    }

    m_groups = buildGroups(details);
    m_firstGroupID.reset();
    m_groupsWithoutContent.clear();
    m_contentGroupIDs.clear();
    for (const auto& group : m_groups) {
        if (group.hasContent) {
            if (!m_firstGroupID)
                m_firstGroupID = group.id;
            m_contentGroupIDs.insert(group.id);
        } else {
            m_groupsWithoutContent.insert(group.id);
        }
    }

    const QStringList oldOrder = [this] {
        QStringList ids;
        for (const auto& block : m_blocks)
            ids.append(block.appID);
        return ids;
    }();
    m_blocks.clear();
    m_blocks.reserve(m_unlocked.size());
    m_blockIndex.clear();
    QStringList changed;
    QStringList newOrder;
    QHash<QString, BlockDrawn> keys;
    keys.reserve(m_unlocked.size());
    for (qsizetype a = 0; a < m_unlocked.size(); ++a) {
        const auto& app = m_unlocked[a];
        if (m_blockIndex.contains(app.id))
            continue; // ids are unique in the running list; a duplicate is skipped, not drawn twice
        auto block = buildBlock(app, details[a]);
        // The density is part of it: it sets the rows' spacing and heights.
        BlockDrawn key{app.name,           app.notificationBadgeCount, app.icon ? app.icon->cacheKey() : 0,
                       app.isRunning,      app.isActive,               app.pid,
                       app.bundleURL,      block.kind,                 m_inputs.density,
                       block.sections};
        const auto previous = m_blockKeys.constFind(app.id);
        if (previous == m_blockKeys.cend() || *previous != key)
            changed.append(app.id);
        keys.insert(app.id, std::move(key));
        m_blockIndex.insert(app.id, m_blocks.size());
        newOrder.append(app.id);
        m_blocks.append(std::move(block));
    }
    m_blockKeys = std::move(keys);

    QList<TileDrawn> tileKeys;
    tileKeys.reserve(m_horizontal.size());
    for (const auto& app : m_horizontal)
        tileKeys.append(tileDrawKey(app));
    const bool tilesDiffer = tileKeys != m_tileKeys;
    m_tileKeys = std::move(tileKeys);

    Q_EMIT listChanged(changed, newOrder != oldOrder);
    if (tilesDiffer)
        Q_EMIT tilesChanged();
    Q_EMIT tileRecordsChanged();
}

} // namespace quaymark
