#pragma once

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Platform/Workspace/Display.hpp"
#include "Platform/Workspace/Displays.hpp"
#include "Platform/Workspace/HotKeys.hpp"
#include "Services/Browsers/BrowserTabShortcutAction.hpp"
#include "Services/Panel/CenteredPanelCoordinator.hpp"
#include "Services/Panel/PanelDisplayReason.hpp"
#include "Services/Panel/PanelWindow.hpp"
#include "Support/Panel/PanelCompositionLayout.hpp"
#include "Support/Panel/PanelRevealPlayer.hpp"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class PanelControllerState;
class PanelHoverDrawers;

// Something beside the panel that follows it and goes away with it (the hover drawers).
class PanelCompanion {
public:
    virtual ~PanelCompanion() = default;
    virtual void mainPanelFrameChanged() = 0;
    virtual void closeWithMainPanel() = 0;
};

// Owns the main panel: one floating window beside the screen's left edge (or centred) that stays
// on screen while at least one display reason holds. Frames are AppKit screen coordinates of the
// platform's displays; the window is placed in Qt coordinates through ScreenGeometry. Main thread.
class PanelController : public QObject {
    Q_OBJECT
public:
    static inline const QString didShowNotification = QStringLiteral("Quaymark.panelDidShow");
    static inline const QString didHideNotification = QStringLiteral("Quaymark.panelDidHide");
    static inline const QString applicationDrawerDidCloseNotification = QStringLiteral("Quaymark.applicationDrawerDidClose");
    static constexpr double kReachOutset = 24;

    // makeWindow builds the panel's window, once, on the first configure.
    PanelController(platform::Displays& displays, Scheduler& scheduler, PanelWindowFactory makeWindow,
                    NotificationCenter& notifications = NotificationCenter::shared(), QObject* parent = nullptr);
    ~PanelController() override;

    // The process-wide controller once start-up installed one; nullptr before.
    static PanelController* shared();
    static void installShared(PanelController* controller);

    // Hands over the central state and, on the first call, builds the window.
    void configure(PanelControllerState* state);

    void show(const PanelDisplayReason& reason, std::optional<platform::Display> screen, bool activate,
              bool refreshesAfterFirstPaint, bool refreshesBadgesAfterFirstPaint);
    void hide(const PanelDisplayReason& reason, bool animated, bool animatePanel);
    // Ends the edge-hover presentation (the pointer left).
    void hide();
    void orderPanel(bool activate);
    // Holds the panel for one more reason without presenting it again (an open context menu);
    // the level rule applies at once.
    void addDisplayReason(const PanelDisplayReason& reason);
    // Before an application or window is activated from the panel: in a centred position the
    // drawers close and the panel goes away for every reason but pinned and preview windows;
    // beside the edge nothing changes.
    void prepareForContentActivation();
    // Before the window-preview drawer activates a window: in a centred position the panel goes
    // away at once for every reason but pinned.
    void prepareForWindowPreviewActivation();
    // Puts the window at the resting frame when it is elsewhere (a drawer shown beside a centred
    // panel needs it there).
    void moveWindowToRestingFrame();
    // The panel lost the keyboard, or the program stopped being the active one: the shortcut's
    // presentation ends, unless a trackpad tap just opened the panel, a centred drawer is
    // presented or one of the program's own windows is in use. The two observers hand over to
    // these on the next turn.
    void handleResignation(bool applicationResigned = false);
    void handlePanelResignedKey();
    void handleApplicationResignedActive();
    bool isTrackpadPresentationProtected();

    // A context menu of the panel is open: the panel stays for it (nothing is shown).
    void setMenuProtection(bool protects);
    // A window of the program previews beside the panel (the settings window is "settings").
    void setPreviewWindowActive(bool active, const QString& id, std::optional<platform::Display> screen = std::nullopt);
    // The settings window's screen, while it is open and on a screen.
    std::function<std::optional<platform::Display>()> settingsWindowScreen;

    // The program's drawers, as start-up made them (none: only companions close with the panel).
    void setHoverDrawers(PanelHoverDrawers* drawers) { m_hoverDrawers = drawers; }
    PanelHoverDrawers* hoverDrawers() const { return m_hoverDrawers; }
    // Every drawer closes with the panel.
    void closeHoverDrawersImmediately();
    // The trackpad pinch: the panel and the application drawer beside it.
    void showApplicationDrawerFromGesture();
    // A left click in the panel closes the gesture-opened drawer and keeps the panel.
    void closeApplicationDrawerForGesturePanelClick();
    // The application drawer closes for a switch to another drawer: the gesture reason stays.
    void preserveGestureDrawerSessionForHandoff();
    void showApplicationDrawerForSettingsPreview();
    // Where the gesture and the settings preview open the application drawer.
    QPointF applicationDrawerAnchor() const;
    // The drawer hover coordinator's pending switch is dropped (its full cancel); start-up
    // installs it with the drawers.
    std::function<void()> cancelPendingDrawerSwitch;
    void refreshAfterPanelShows(bool refreshBadges);

    void updateFrame();
    void synchronizePinnedMode();
    void toggleScreenLock();
    std::optional<platform::Display> lockedScreen() const;
    void setLockedScreenID(std::optional<quint32> displayID);

    bool usesCenteredQuickDrawerLayout() const;
    std::optional<PanelCompositionLayout::QuickDrawerLayout>
    prepareQuickDrawerLayout(const QSizeF& drawerSize, std::optional<platform::Display> screen, double gap);
    void beginCenteredDrawerPresentation(const QString& drawerID);
    bool isCenteredDrawerPresentationActive() const;
    CenteredPanelCoordinator& centeredCoordinator() { return m_centeredCoordinator; }

    const PanelDisplayReasons& displayReasons() const { return m_displayReasons; }
    bool hasPreviewWindow() const;
    // Reasons hold and the window is on screen.
    NotificationCenter& notifications() const { return m_notifications; }
    bool isShown() const;
    bool isVisibleOnScreen() const { return isShown(); }
    QRectF restingFrame() const { return m_restingFrame; }
    // The resting frame grown by 24 points on every side.
    QRectF reach() const { return AppKitRect::grown(m_restingFrame, kReachOutset); }
    std::optional<platform::Display> currentScreen() const { return m_currentScreen; }
    PanelWindow* panel() const { return m_panel.get(); }
    void setLowersForExternalWindow(bool lowers);
    bool lowersForExternalWindow() const { return m_lowersForExternalWindow; }

    // The screen the user works on, as the window style chooses it: the display of an input
    // event of the program's windows at most 0.8 s old, else the pointer's, else the key
    // window's, else the primary (else the first).
    std::optional<platform::Display> interactionScreen() const;
    // The displays' screen that holds a rectangle, as the drawers place themselves.
    std::optional<platform::Display> screenIntersecting(const QRectF& frame) const;
    platform::Displays& displays() const { return m_displays; }
    Scheduler& scheduler() const { return m_scheduler; }

    // Companions follow frame changes and close when the panel hides.
    void addCompanion(PanelCompanion* companion);
    void removeCompanion(PanelCompanion* companion);

    // The view the panel hosts (the panel takes ownership).
    void setContentView(QWidget* content);

    // The side style the reveal plays (the configuration's `panelAnimationStyle`); until one is
    // installed the panel shows and hides without it.
    void setPanelAnimationStyleProvider(std::function<PanelAnimationStyle()> provider);
    PanelAnimationStyle panelAnimationStyle() const;
    PanelRevealPlayer& revealPlayer() { return m_reveal; }
    // The centred panel's animation: whether it may play (CenteredPanelMotion::isEnabled over the
    // configuration) and the stored `centeredPanelAnimationStyle`; until both are installed the
    // centred panel shows and hides without it.
    void setCenteredPanelAnimationProviders(std::function<bool()> isEnabled,
                                            std::function<CenteredPanelAnimationStyle()> style);
    CenteredPanelAnimationStyle centeredPanelAnimationStyle() const;
    // Switched on, motion allowed, a side style other than `off` and a window to draw in.
    bool isSideAnimationEnabled() const;
    // The centred switch (with reduced motion off) and a stored style other than `off`.
    bool isCenteredAnimationEnabled() const;

    // Presentation. Every animation ends in finishPresentationImmediately: the window back at the
    // resting frame, fully opaque, taking the mouse again.
    void finishPresentationImmediately();
    // Grows the window to what the style can draw over (limited to the screen, never less than the
    // resting frame), the panel staying at its resting place.
    void prepareAnimationCanvas(PanelAnimationStyle style);
    // With `replay` a visible panel plays the reveal again from the hidden pose.
    void revealPanel(bool activate, bool replay);
    void concealPanel();
    void revealCenteredPanel(bool activate, bool replay);
    void concealCenteredPanel();
    // The settings page's previews of a style: the side one only while the settings window previews
    // the panel, the centred one on a shown centred panel. The stored style does not change.
    void replayPanelAnimation(PanelAnimationStyle style);
    void replayCenteredPanelAnimation(CenteredPanelAnimationStyle style);
    // A click, scroll or key press in the panel: a running animation ends at once, and the window
    // goes back to its resting frame on the next turn of the loop, after the event is handled.
    void finishPanelAnimationForInteraction();
    static inline const QString settingsPreviewWindowID = QStringLiteral("settings");

    // The gesture-opened application drawer, once it exists.
    std::function<bool()> gestureApplicationDrawerIsVisible;
    std::function<void()> endGestureApplicationDrawerSession;
    // Told on every pinned-mode synchronisation whether the panel is pinned (the window avoider).
    std::function<void(bool pinned)> pinnedWindowAvoidance;

    // Keyboard: the main shortcut, the trackpad's toggle, the settings and browser-tab hot keys.
    static constexpr platform::HotKeyID settingsHotKeyID{platform::HotKeyID::fourCharacterCode("ODCK"), 1};
    static constexpr quint32 browserTabHotKeySignature = platform::HotKeyID::fourCharacterCode("BTSC");
    static constexpr quint32 browserTabHotKeyBase = 101;
    static constexpr double kTrackpadPresentationProtectionSeconds = 0.5;
    // The key of each hot key (command is the stored command modifier).
    static platform::HotKeyShortcut settingsHotKeyShortcut();
    static platform::HotKeyShortcut browserTabHotKeyShortcut(BrowserTabShortcutAction action);

    // The registrar the hot keys go to; without one none is registered.
    void setHotKeys(platform::HotKeys* hotKeys);
    void toggleFromKeyboardShortcut();
    void toggleFromTrackpad();
    std::optional<Duration> trackpadPresentationProtectionDeadline() const { return m_trackpadProtectionDeadline; }
    // The pointer over the shown panel, or over the visible application drawer.
    bool shouldHandlePanelSettingsShortcut() const;
    // Command-comma while the settings window is open: the window registers the key when it
    // opens and unregisters it when it closes.
    void registerSettingsHotKeyIfNeeded();
    void unregisterSettingsHotKey();
    bool hasSettingsHotKey() const { return m_hasSettingsHotKey; }
    platform::HotKeyResult handleSettingsHotKey(platform::HotKeyID id);
    // The four tab keys, taken only while the panel is on screen; they go when it leaves.
    void registerBrowserTabHotKeysIfNeeded();
    void unregisterBrowserTabHotKeys();
    platform::HotKeyResult handleBrowserTabHotKey(quint32 number);
    // Nothing in the panel keeps the keyboard focus, now and after the next turn of the loop.
    void clearPanelKeyboardFocus();

    // The visible application drawer's frame (AppKit coordinates), once that drawer exists.
    std::function<std::optional<QRectF>()> applicationDrawerFrame;
    // Opens the settings window with no particular page on the interaction screen.
    std::function<void()> openSettings;
    // The trackpad service's "application drawer opened by a gesture" flag is cleared.
    std::function<void()> clearApplicationDrawerGestureFlag;
    // Hands the keyboard focus away from the panel's views.
    std::function<void()> clearWindowFocus;

Q_SIGNALS:
    // After each first paint of a showing (the benchmark and tests watch it).
    void panelPainted();

private:
    // Hands a loss of focus to handleResignation on the next turn, unless the panel was shown again first.
    void handleResignationLater(bool applicationResigned);
    void buildPanel();
    void addPanelObservers();
    void applicationDrawerDidClose();
    void applyLevelRule();
    void animateCenteredPanel(CenteredPanelAnimationStyle style, bool shown, std::function<void()> completion);
    std::function<void()> revealCompletion();
    std::function<void()> concealCompletion();
    void followDisplayChange();
    std::optional<platform::Display> resolve(const std::optional<platform::Display>& screen) const;
    void panelLeftScreen();

    platform::Displays& m_displays;
    Scheduler& m_scheduler;
    NotificationCenter& m_notifications;
    PanelWindowFactory m_makeWindow;
    PanelControllerState* m_state = nullptr;
    std::unique_ptr<PanelWindow> m_panel;
    std::optional<platform::Display> m_currentScreen;
    PanelDisplayReasons m_displayReasons;
    QRectF m_restingFrame;
    CenteredPanelCoordinator m_centeredCoordinator;
    bool m_lowersForExternalWindow = false;
    bool m_keepsPanelsOpen = false;
    QList<PanelCompanion*> m_companions;
    QWidget* m_pendingContent = nullptr;
    std::function<PanelAnimationStyle()> m_animationStyle;
    std::function<bool()> m_centeredAnimationEnabled;
    std::function<CenteredPanelAnimationStyle()> m_centeredAnimationStyle;
    PanelRevealPlayer m_reveal{m_scheduler};
    QPointer<platform::HotKeys> m_hotKeys;
    QHash<int, platform::HotKeyID> m_browserTabHotKeys; // by the action's raw value
    bool m_hasSettingsHotKey = false;
    std::optional<Duration> m_trackpadProtectionDeadline;
    // Counts the shows that put the panel on screen or asked for the keyboard.
    quint64 m_presentationGeneration = 0;
    // Until then a loss of focus while the window still awaits the keyboard it asked for is ignored.
    Duration m_activationProtectionDeadline{};
    static constexpr Duration activationProtection = std::chrono::milliseconds(500);
    PanelHoverDrawers* m_hoverDrawers = nullptr;
    bool m_hasPanelObservers = false;
};

} // namespace quaymark
