#include "Services/AppLibrary/Pinning/ApplicationDrawerPinning.hpp"

#include "Models/StandardizedPath.hpp"
#include "Services/AppLibrary/Pinning/ApplicationDrawerPinningState.hpp"
#include "Services/AppLibrary/Pinning/DrawerLinkApp.hpp"
#include "Services/Trash/TrashShortcut.hpp"

#include "Shortcuts/ShortcutLocalFile.hpp"

#include <QDir>
#include <QHash>

#include <algorithm>

namespace quaymark {

ApplicationDrawerPinning::ApplicationDrawerPinning(ApplicationDrawerPinningState& state, Sources sources)
    : m_state(state), m_sources(std::move(sources))
{
}

QString ApplicationDrawerPinning::home() const
{
    return m_sources.home ? m_sources.home() : QDir::homePath();
}

QList<ShortcutItem> ApplicationDrawerPinning::pinnedLinks(const AppSettings& settings, const QSet<QUuid>& uncommonIDs)
{
    QList<ShortcutItem> links;
    for (const ShortcutItem& shortcut : settings.shortcuts) {
        if (!uncommonIDs.contains(shortcut.id) || shortcut.value.trimmed().isEmpty())
            continue;
        if (TrashShortcut::isTrashShortcut(shortcut) && !settings.showTrash)
            continue;
        links.append(shortcut);
    }
    return links;
}

bool ApplicationDrawerPinning::reloadUncommonLinks(const AppSettings& settings, const QSet<QUuid>& uncommonIDs)
{
    QList<ShortcutItem> links = pinnedLinks(settings, uncommonIDs);
    if (links == m_links)
        return false;
    m_links = std::move(links);
    return true;
}

std::optional<ShortcutItem> ApplicationDrawerPinning::uncommonLink(const LaunchpadAppInfo& app, const QList<ShortcutItem>& links)
{
    const std::optional<QUuid> id = DrawerLinkApp::shortcutID(app.id);
    if (!id)
        return std::nullopt;
    for (const ShortcutItem& link : links)
        if (link.id == *id)
            return link;
    return std::nullopt;
}

QList<LaunchpadAppInfo> ApplicationDrawerPinning::linkApps() const
{
    QList<LaunchpadAppInfo> apps;
    apps.reserve(m_links.size());
    for (const ShortcutItem& link : m_links)
        apps.append(linkApp(link));
    return apps;
}

LaunchpadAppInfo ApplicationDrawerPinning::linkApp(const ShortcutItem& link) const
{
    return DrawerLinkApp::app(link, m_sources.matchedApp ? m_sources.matchedApp(link) : std::nullopt, m_sources.linkIcon);
}

qsizetype ApplicationDrawerPinning::pinnedInsertIndex(const std::optional<QString>& before, const QList<ShortcutItem>& shortcuts,
                                                      const QList<ShortcutItem>& links)
{
    if (before)
        if (const std::optional<QUuid> id = DrawerLinkApp::shortcutID(*before))
            for (qsizetype i = 0; i < shortcuts.size(); ++i)
                if (shortcuts[i].id == *id)
                    return i;
    for (qsizetype l = links.size() - 1; l >= 0; --l)
        for (qsizetype i = shortcuts.size() - 1; i >= 0; --i)
            if (shortcuts[i].id == links[l].id)
                return std::min(i + 1, shortcuts.size());
    return shortcuts.size();
}

ShortcutItem ApplicationDrawerPinning::appShortcut(const LaunchpadAppInfo& app)
{
    ShortcutItem shortcut;
    shortcut.id = QUuid::createUuid();
    shortcut.title = app.name;
    shortcut.value = standardizedPath(app.appURL);
    shortcut.kind = ShortcutKind::app;
    shortcut.symbolName = QStringLiteral("app.fill");
    return shortcut;
}

void ApplicationDrawerPinning::moveIntoPinned(QUuid id, const std::optional<QString>& before)
{
    AppSettings settings = m_state.settings();
    const qsizetype at = [&] {
        for (qsizetype i = 0; i < settings.shortcuts.size(); ++i)
            if (settings.shortcuts[i].id == id)
                return i;
        return qsizetype(-1);
    }();
    if (at < 0)
        return;
    const ShortcutItem shortcut = settings.shortcuts.takeAt(at);
    settings.shortcuts.insert(pinnedInsertIndex(before, settings.shortcuts, m_links), shortcut);
    if (settings != m_state.settings())
        m_state.setSettings(std::move(settings));
    QSet<QUuid> ids = m_state.uncommonShortcutIDs();
    if (!ids.contains(id)) {
        ids.insert(id);
        m_state.setUncommonShortcutIDs(std::move(ids));
    }
}

void ApplicationDrawerPinning::pin(const LaunchpadAppInfo& app, const std::optional<QString>& before)
{
    const QString path = standardizedPath(app.appURL);
    const QString folder = home();
    for (const ShortcutItem& link : m_links)
        if (DrawerLinkApp::appPath(link, folder) == path)
            return;
    // The dock row's shortcut to the application changes its placement: one shortcut per app.
    if (const std::optional<qsizetype> existing = DrawerLinkApp::shortcutIndex(m_state.settings().shortcuts, path, folder)) {
        moveIntoPinned(m_state.settings().shortcuts[*existing].id, before);
        return;
    }
    const ShortcutItem shortcut = appShortcut(app);
    AppSettings settings = m_state.settings();
    settings.shortcuts.insert(pinnedInsertIndex(before, settings.shortcuts, m_links), shortcut);
    m_state.setSettings(std::move(settings));
    QSet<QUuid> ids = m_state.uncommonShortcutIDs();
    ids.insert(shortcut.id);
    m_state.setUncommonShortcutIDs(std::move(ids));
}

std::optional<LaunchpadAppInfo> ApplicationDrawerPinning::dockTileApp(const QString& key) const
{
    if (key.startsWith(shortcutTilePrefix)) {
        const QString rest = key.mid(shortcutTilePrefix.size());
        const QUuid id = rest.size() == 36 ? QUuid::fromString(rest) : QUuid();
        if (id.isNull() || id == drawerShortcutID)
            return std::nullopt;
        for (const ShortcutItem& shortcut : m_state.settings().shortcuts) {
            if (shortcut.id != id)
                continue;
            if (TrashShortcut::isTrashShortcut(shortcut))
                return std::nullopt;
            return DrawerLinkApp::app(shortcut, m_sources.matchedApp ? m_sources.matchedApp(shortcut) : std::nullopt,
                                      m_sources.linkIcon);
        }
        return std::nullopt;
    }
    for (const RunningAppInfo& running : m_state.runningApps()) {
        if (appTilePrefix + running.id != key)
            continue;
        if (!running.bundleURL)
            return std::nullopt;
        LaunchpadAppInfo item;
        item.id = key;
        item.name = running.name;
        item.bundleIdentifier = running.bundleIdentifier;
        item.appURL = *running.bundleURL;
        item.category = LaunchpadAppCategory{DrawerLinkApp::categoryID, QString()};
        if (running.icon && !running.icon->isNull())
            item.icon = running.icon->pixmap(128).toImage();
        return item;
    }
    return std::nullopt;
}

void ApplicationDrawerPinning::pinDockTile(const QString& key, const std::optional<QString>& before)
{
    const std::optional<LaunchpadAppInfo> item = dockTileApp(key);
    if (!item)
        return;
    if (const std::optional<QUuid> id = DrawerLinkApp::shortcutID(item->id)) {
        moveIntoPinned(*id, before);
        return;
    }
    pin(*item, before);
    for (const RunningAppInfo& running : m_state.runningApps()) {
        if (appTilePrefix + running.id != key)
            continue;
        if (running.isKeptInDock)
            m_state.setKeptInDock(false, running);
        return;
    }
}

void ApplicationDrawerPinning::reorderPinnedLinks(const QStringList& ids)
{
    QList<QUuid> order;
    for (const QString& id : ids)
        if (const std::optional<QUuid> uuid = DrawerLinkApp::shortcutID(id))
            order.append(*uuid);
    AppSettings settings = m_state.settings();
    const QSet<QUuid> named(order.cbegin(), order.cend());
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < settings.shortcuts.size(); ++i)
        if (named.contains(settings.shortcuts[i].id))
            positions.append(i);
    if (positions.size() != order.size())
        return;
    QHash<QUuid, ShortcutItem> byID;
    for (const ShortcutItem& shortcut : settings.shortcuts)
        if (!byID.contains(shortcut.id))
            byID.insert(shortcut.id, shortcut);
    for (qsizetype i = 0; i < positions.size(); ++i)
        settings.shortcuts[positions[i]] = byID.value(order[i]);
    if (settings != m_state.settings())
        m_state.setSettings(std::move(settings));
}

std::optional<bool> ApplicationDrawerPinning::shortcutSelection(const QString& appPath, const ApplicationDrawerPinningState& state)
{
    const QString path = standardizedPath(expandingLeadingTilde(appPath.trimmed(), QDir::homePath()));
    const QList<ShortcutItem>& shortcuts = state.settings().shortcuts;
    for (qsizetype i = shortcuts.size() - 1; i >= 0; --i)
        if (DrawerLinkApp::appPath(shortcuts[i]) == path)
            return state.uncommonShortcutIDs().contains(shortcuts[i].id);
    return std::nullopt;
}

} // namespace quaymark
