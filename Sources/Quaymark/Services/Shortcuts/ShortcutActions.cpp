#include "Services/Shortcuts/ShortcutActions.hpp"

#include "Models/Shortcuts/DrawerShortcutKind.hpp"
#include "Services/AppLibrary/Pinning/ApplicationDrawerPinningState.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/Shortcuts/DrawerShortcuts.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Support/RunningAppsList/IconFlight.hpp"
#include "Support/Style/QuaymarkMotion.hpp"

namespace quaymark {

ShortcutActions::ShortcutActions(ApplicationDrawerPinningState& state, ShortcutActionsEnvironment environment)
    : m_state(state), m_env(std::move(environment))
{
}

void ShortcutActions::setOpenEditor(std::function<void(const ShortcutItem&, bool, bool)> openEditor)
{
    m_env.openEditor = std::move(openEditor);
}

bool ShortcutActions::isPinned(const QUuid& id) const
{
    return m_state.uncommonShortcutIDs().contains(id);
}

std::optional<ShortcutItem> ShortcutActions::storedShortcut(const QUuid& id) const
{
    for (const ShortcutItem& shortcut : m_state.settings().shortcuts)
        if (shortcut.id == id)
            return shortcut;
    return std::nullopt;
}

bool ShortcutActions::motionAllowed() const
{
    return m_env.motionAllowed ? m_env.motionAllowed() : QuaymarkMotion::smallAnimationsAllowed();
}

std::optional<QImage> ShortcutActions::image(const ShortcutItem& shortcut) const
{
    return m_env.tileImage ? m_env.tileImage(shortcut) : std::nullopt;
}

void ShortcutActions::editShortcut(const QUuid& id)
{
    const std::optional<ShortcutItem> shortcut = storedShortcut(id);
    if (shortcut && m_env.openEditor)
        m_env.openEditor(*shortcut, isPinned(id), false);
}

void ShortcutActions::deleteShortcut(const QUuid& id)
{
    AppSettings settings = m_state.settings();
    const auto found = std::find_if(settings.shortcuts.cbegin(), settings.shortcuts.cend(),
                                    [&](const ShortcutItem& shortcut) { return shortcut.id == id; });
    if (found == settings.shortcuts.cend())
        return;
    if (TrashShortcut::isTrashShortcut(*found)) {
        if (settings.showTrash) {
            settings.showTrash = false;
            m_state.setSettings(std::move(settings));
        }
        return;
    }
    const std::optional<DrawerShortcutKind> kind = drawerShortcutKind(*found);
    settings.shortcuts.erase(found);
    m_state.setSettings(std::move(settings));
    QSet<QUuid> uncommon = m_state.uncommonShortcutIDs();
    if (uncommon.remove(id))
        m_state.setUncommonShortcutIDs(std::move(uncommon));
    if (kind && m_env.configuration)
        DrawerShortcuts::setEnabled(*kind, false, *m_env.configuration);
}

void ShortcutActions::setKeptInDock(bool kept, const ShortcutItem& shortcut)
{
    if (kept) {
        QSet<QUuid> uncommon = m_state.uncommonShortcutIDs();
        if (uncommon.remove(shortcut.id))
            m_state.setUncommonShortcutIDs(std::move(uncommon));
        return;
    }
    if (const std::optional<QRectF> frame = m_env.tileFrame ? m_env.tileFrame(shortcut.id) : std::nullopt) {
        if (motionAllowed() && m_env.holdGap)
            m_env.holdGap(UnifiedDockOrder::shortcutKey(shortcut.id));
        IconFlight::fly(image(shortcut), *frame, std::nullopt, false, {});
    }
    deleteShortcut(shortcut.id);
}

void ShortcutActions::setPinned(bool pinned, const ShortcutItem& shortcut)
{
    if (!pinned) {
        deleteShortcut(shortcut.id);
        return;
    }
    if (const std::optional<QRectF> frame = m_env.tileFrame ? m_env.tileFrame(shortcut.id) : std::nullopt) {
        IconFlight::Source source;
        source.id = shortcut.id.toString(QUuid::WithoutBraces).toUpper();
        source.frame = *frame;
        source.image = image(shortcut);
        IconFlight::flyToMainPanel(source, true, [tileFrame = m_env.tileFrame] {
            return tileFrame(drawerShortcutID(DrawerShortcutKind::application));
        });
    }
    QSet<QUuid> uncommon = m_state.uncommonShortcutIDs();
    if (!uncommon.contains(shortcut.id)) {
        uncommon.insert(shortcut.id);
        m_state.setUncommonShortcutIDs(std::move(uncommon));
    }
}

void ShortcutActions::newShortcut()
{
    if (m_env.openEditor)
        m_env.openEditor(ShortcutItem::empty(), false, true);
}

void ShortcutActions::reveal(const QUrl& url)
{
    if (m_env.reveal)
        (void)m_env.reveal(url);
}

} // namespace quaymark
