#include "App/DockTiles/AppStateDockOrderState.hpp"

#include "App/DockTiles/AppStateShortcutReorderState.hpp"
#include "Services/AppLibrary/Pinning/DrawerLinkApp.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/Shortcuts/ShortcutAppInsertion.hpp"
#include "Stores/AppState/AppState.hpp"

#include <QDir>
#include <QUuid>

namespace quaymark {

AppStateDockOrderState::AppStateDockOrderState(AppState& state, QObject* parent)
    : DockOrderState(parent)
    , m_state(state)
{
    connect(&state, &AppState::settingsChanged, this, &DockOrderState::dockOrderInputsChanged);
    connect(&state, &AppState::uncommonShortcutIDsChanged, this, &DockOrderState::dockOrderInputsChanged);
    connect(&state, &AppState::runningAppsChanged, this, &DockOrderState::dockOrderInputsChanged);
}

DockOrderInputs AppStateDockOrderState::dockOrderInputs() const
{
    return DockOrderInputs{m_state.settings(), m_state.runningApps(), m_state.uncommonShortcutIDs()};
}

void AppStateDockOrderState::setKeptInDock(bool kept, const RunningAppInfo& app)
{
    m_state.setKeptInDock(kept, app);
}

QList<QUuid> AppStateDockOrderState::drawerLinks(const DockOrderInputs& inputs, const QString& appPath)
{
    QList<QUuid> links;
    for (const ShortcutItem& shortcut : inputs.settings.shortcuts)
        if (shortcut.kind == ShortcutKind::app && inputs.uncommonShortcutIDs.contains(shortcut.id)
            && UnifiedDockOrder::normalizedAppPath(shortcut.value) == appPath)
            links.append(shortcut.id);
    return links;
}

bool AppStateDockOrderState::shortcutSelection(const QString& appPath) const
{
    return !drawerLinks(dockOrderInputs(), appPath).isEmpty();
}

void AppStateDockOrderState::toggleShortcut(const QString& title, const QString& appPath, bool isUncommon)
{
    Q_UNUSED(title);
    if (!isUncommon)
        return;
    const DockOrderInputs inputs = dockOrderInputs();
    const QList<QUuid> links = drawerLinks(inputs, appPath);
    if (links.isEmpty())
        return;
    AppSettings settings = inputs.settings;
    settings.shortcuts.removeIf([&](const ShortcutItem& shortcut) { return links.contains(shortcut.id); });
    QSet<QUuid> uncommon = inputs.uncommonShortcutIDs;
    for (const QUuid& id : links)
        uncommon.remove(id);
    m_state.setSettings(std::move(settings));
    m_state.setUncommonShortcutIDs(std::move(uncommon));
}

std::optional<QString> AppStateDockOrderState::addQuickApp(const LaunchpadAppDragPayload& payload)
{
    AppStateShortcutReorderState state(m_state);
    return ShortcutAppInsertion::addQuickApp(state, payload, QDir::homePath());
}

} // namespace quaymark
