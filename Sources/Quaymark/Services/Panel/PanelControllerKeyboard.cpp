#include "Services/Panel/PanelController.hpp"

#include "Services/Panel/PanelControllerState.hpp"
#include "Services/Panel/PanelHoverDrawers.hpp"

#include <QPointer>

#include <array>
#include <chrono>

namespace quaymark {

using platform::HotKeyID;
using platform::HotKeyResult;
using platform::HotKeyShortcut;
using Kind = PanelDisplayReason::Kind;

namespace {

constexpr std::array browserTabActions{BrowserTabShortcutAction::back, BrowserTabShortcutAction::forward,
                                       BrowserTabShortcutAction::reopenClosed, BrowserTabShortcutAction::close};

int rawValue(BrowserTabShortcutAction action)
{
    return static_cast<int>(action);
}

} // namespace

HotKeyShortcut PanelController::settingsHotKeyShortcut()
{
    return {43, HotKeyShortcut::commandModifier}; // comma
}

HotKeyShortcut PanelController::browserTabHotKeyShortcut(BrowserTabShortcutAction action)
{
    switch (action) {
    case BrowserTabShortcutAction::back:
        return {33, HotKeyShortcut::commandModifier}; // left bracket
    case BrowserTabShortcutAction::forward:
        return {30, HotKeyShortcut::commandModifier}; // right bracket
    case BrowserTabShortcutAction::reopenClosed:
        return {17, HotKeyShortcut::commandModifier | HotKeyShortcut::shiftModifier}; // T
    case BrowserTabShortcutAction::close:
        return {13, HotKeyShortcut::commandModifier}; // W
    }
    return {};
}

void PanelController::setHotKeys(platform::HotKeys* hotKeys)
{
    if (m_hotKeys == hotKeys)
        return;
    unregisterBrowserTabHotKeys();
    unregisterSettingsHotKey();
    m_hotKeys = hotKeys;
}

void PanelController::toggleFromKeyboardShortcut()
{
    const bool settingsPreviews = m_displayReasons.contains(PanelDisplayReason::previewWindow(QStringLiteral("settings")));
    const bool visible = m_panel && m_panel->isOnScreen();
    // With the settings window open the shortcut brings the panel up rather than hiding it.
    if (!(settingsPreviews && !m_displayReasons.contains(PanelDisplayReason::menu())) && !m_displayReasons.isEmpty() &&
        visible) {
        hide(PanelDisplayReason::appMenu(), true, false);
        hide(PanelDisplayReason::menu(), true, true);
        hide(PanelDisplayReason::edgeHover(), true, false);
        if (m_displayReasons.contains(PanelDisplayReason::gestureApplicationDrawer())) {
            m_centeredCoordinator.preservesGestureDrawerSessionAfterClose = false;
            if (endGestureApplicationDrawerSession)
                endGestureApplicationDrawerSession();
            hide(PanelDisplayReason::edgeHover(), true, false);
            hide(PanelDisplayReason::gestureApplicationDrawer(), true, false);
            if (clearApplicationDrawerGestureFlag)
                clearApplicationDrawerGestureFlag();
        }
        return;
    }
    show(PanelDisplayReason::menu(), interactionScreen(), true, true, true);
}

void PanelController::toggleFromTrackpad()
{
    if (!m_displayReasons.isEmpty() && m_panel && m_panel->isOnScreen()) {
        toggleFromKeyboardShortcut();
        return;
    }
    m_trackpadProtectionDeadline =
        m_scheduler.clock().monotonic() +
        std::chrono::duration_cast<Duration>(std::chrono::duration<double>(kTrackpadPresentationProtectionSeconds));
    show(PanelDisplayReason::menu(), interactionScreen(), true, true, true);
}

bool PanelController::shouldHandlePanelSettingsShortcut() const
{
    const QPointF pointer = m_displays.pointerLocation();
    if (m_panel && m_panel->isOnScreen() && m_restingFrame.contains(pointer))
        return true;
    // A grab on the server takes the key from the drawer that holds the keyboard.
    if (m_hoverDrawers && m_hoverDrawers->hasKeyDrawer())
        return true;
    if (applicationDrawerFrame) {
        if (const auto frame = applicationDrawerFrame())
            return frame->contains(pointer);
    }
    return false;
}

void PanelController::registerSettingsHotKeyIfNeeded()
{
    if (m_hasSettingsHotKey || !m_hotKeys)
        return;
    m_hasSettingsHotKey = m_hotKeys->registerHotKey(settingsHotKeyID, settingsHotKeyShortcut(), this,
                                                    [this](HotKeyID id) { return handleSettingsHotKey(id); });
}

void PanelController::unregisterSettingsHotKey()
{
    if (m_hasSettingsHotKey && m_hotKeys)
        m_hotKeys->unregisterHotKey(settingsHotKeyID);
    m_hasSettingsHotKey = false;
}

HotKeyResult PanelController::handleSettingsHotKey(HotKeyID id)
{
    if (id != settingsHotKeyID || !shouldHandlePanelSettingsShortcut() || !openSettings)
        return HotKeyResult::notHandled;
    openSettings();
    return HotKeyResult::handled;
}

void PanelController::registerBrowserTabHotKeysIfNeeded()
{
    // A grabbed key reaches no other program, so the keys are only taken while the panel can
    // answer them.
    if (!m_hotKeys || !isShown())
        return;
    for (const BrowserTabShortcutAction action : browserTabActions) {
        const int raw = rawValue(action);
        if (m_browserTabHotKeys.contains(raw))
            continue;
        const HotKeyID id{browserTabHotKeySignature, browserTabHotKeyBase + quint32(raw)};
        const bool registered = m_hotKeys->registerHotKey(id, browserTabHotKeyShortcut(action), this, [this](HotKeyID pressed) {
            if (pressed.signature != browserTabHotKeySignature)
                return HotKeyResult::notHandled;
            return handleBrowserTabHotKey(pressed.number);
        });
        // A key that cannot be taken is skipped.
        if (registered)
            m_browserTabHotKeys.insert(raw, id);
    }
}

void PanelController::unregisterBrowserTabHotKeys()
{
    const auto keys = std::exchange(m_browserTabHotKeys, {});
    if (!m_hotKeys)
        return;
    for (const HotKeyID& id : keys)
        m_hotKeys->unregisterHotKey(id);
}

HotKeyResult PanelController::handleBrowserTabHotKey(quint32 number)
{
    if (number < browserTabHotKeyBase || number >= browserTabHotKeyBase + browserTabActions.size()) {
        unregisterBrowserTabHotKeys();
        return HotKeyResult::notHandled;
    }
    const BrowserTabShortcutAction action = browserTabActions[number - browserTabHotKeyBase];
    if (!m_displayReasons.isEmpty() && m_panel && m_panel->isOnScreen() && m_state &&
        m_state->hasBrowserTabShortcutSelection()) {
        m_state->performPanelBrowserTabShortcut(action);
        return HotKeyResult::handled;
    }
    // They come back only when a tab is the target again.
    unregisterBrowserTabHotKeys();
    return HotKeyResult::notHandled;
}

void PanelController::panelLeftScreen()
{
    unregisterBrowserTabHotKeys();
}

void PanelController::clearPanelKeyboardFocus()
{
    if (!clearWindowFocus)
        return;
    clearWindowFocus();
    QPointer<PanelController> controller(this);
    m_scheduler.after(Duration(0), this, [controller] {
        if (controller && controller->clearWindowFocus)
            controller->clearWindowFocus();
    });
}

} // namespace quaymark
