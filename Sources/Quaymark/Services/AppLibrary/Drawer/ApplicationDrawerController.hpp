#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/Scheduler.hpp"
#include "Services/Panel/HoverDrawerOwner.hpp"

#include <QSet>

#include <functional>
#include <optional>

namespace quaymark {

// Outside windows that must appear above the application drawer while they are open.
enum class ExternalWindowPresentationReason {
    finderReveal,    // the file manager brings a revealed item to the front
    uninstallWindow, // the uninstall window is open
};

inline size_t qHash(ExternalWindowPresentationReason reason, size_t seed = 0)
{
    return ::qHash(static_cast<int>(reason), seed);
}

// An application drag out of the drawer: running, or ended and still holding until a moment.
struct ApplicationDrawerDragProtection {
    bool isDragging = false;
    Duration protectedUntil = Duration::min(); // monotonic; Duration::min(): no hold

    bool operator==(const ApplicationDrawerDragProtection&) const = default;
};

// The application library drawer beside the panel and the holds that keep it open while the user
// works in something it started outside its frame: a context menu, an application drag, the hover
// action bar, the alias editor, a revealed file manager window, the uninstall window, a settings
// preview or a gesture opening. It lowers the drawer to the normal level while an outside window
// must appear above it. Every moment is the panel scheduler's monotonic clock. Main thread.
class ApplicationDrawerController final : public HoverDrawerOwner {
    Q_OBJECT
public:
    static inline const QString drawerID = QStringLiteral("application");
    static inline const QString didShowNotification = QStringLiteral("Quaymark.applicationDrawerDidShow");
    static inline const QString didCloseNotification = QStringLiteral("Quaymark.applicationDrawerDidClose");
    static constexpr Duration kContextMenuProtection{1500};
    static constexpr Duration kDragProtection{2000};
    static constexpr Duration kHoverActionProtection{1000};
    static constexpr double kFinderRevealProtectionSeconds = 1.8;

    static HoverDrawerController::Configuration configuration(const HoverDrawerOwnerEnvironment& environment);

    explicit ApplicationDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent = nullptr);
    ~ApplicationDrawerController() override;

    // The drawers that make way when this one shows (each unset one is left out): the trash
    // drawer pauses its model and hides, the Finder drawer closes, the settings drawer hides.
    std::function<void()> pauseAndHideTrashDrawer;
    std::function<void()> closeFinderDrawer;
    std::function<void()> hideSettingsDrawer;

    // The drawer's content, made for every new window (none: an empty host).
    void setContentFactory(std::function<QWidget*()> factory) { m_contentFactory = std::move(factory); }

    bool isSettingsPreviewActive() const { return m_isSettingsPreviewActive; }
    bool isGesturePinnedOpen() const { return m_isGesturePinnedOpen; }
    bool isContextMenuOpen() const { return m_isContextMenuOpen; }
    bool isSearchAliasEditorActive() const { return m_isSearchAliasEditorActive; }
    bool isHoverActionActive() const { return m_isHoverActionActive; }
    const QSet<ExternalWindowPresentationReason>& externalWindowPresentationReasons() const { return m_reasons; }
    Duration hoverActionProtectionUntil() const { return m_hoverActionProtectionUntil; }
    Duration contextMenuProtectionUntil() const { return m_contextMenuProtectionUntil; }
    const ApplicationDrawerDragProtection& dragProtection() const { return m_dragProtection; }
    bool hasFinderRevealProtection() const { return m_finderRevealProtectionTask.isPending(); }

    // The panel pins the drawer before it shows it for the gesture.
    void setGesturePinnedOpen(bool pinned) { m_isGesturePinnedOpen = pinned; }

    // The drawer's keep-open test (its auto-close block); reads flags and moments only.
    bool keepsOpen() const;

    void show(std::optional<QPointF> anchorPoint, bool takesFocus);
    void closeOtherDrawers();
    void showPinnedForGesture(const QPointF& anchorPoint);
    void showForSettingsPreview(std::optional<QPointF> anchorPoint);
    void endSettingsPreview();
    void closeSoon();
    // Another drawer is opening (a gesture session in the centred layout is handed over).
    void closeForDrawerSwitch();
    // The main panel closes its drawers; the holds but the gesture pin and the hover bar keep this one.
    void closeWithMainPanel();
    void beginContextMenu();
    void endContextMenu();
    void beginAppDrag();
    void endAppDrag();
    void setSearchAliasEditorActive(bool active);
    void setHoverActionActive(bool active, bool protectBriefly);
    void setExternalWindowPresentationActive(bool active, ExternalWindowPresentationReason reason);
    // Lowered and held for `seconds` (whole milliseconds) while the file manager shows a revealed
    // item; a new reveal starts the time again.
    void protectFinderRevealPresentation(double seconds = kFinderRevealProtectionSeconds);
    // The edge monitor's test whether the drawer holds the pointer.
    bool contains(const QPointF& mouse);
    // The edge monitor's tick: contains(), and a close soon when the visible drawer does not hold
    // the pointer and is not pinned by the gesture.
    bool edgeHoverTick(const QPointF& mouse);
    // The one way the controller closes the drawer: every hold but the settings preview ends.
    void hidePanel(bool postsCloseNotification);
    bool isPanelVisible() const;
    // The zero rectangle while there is no window (AppKit coordinates).
    QRectF drawerPanelFrame() const;
    // Level 0 under a settings preview or an outside window, else floating; nothing without a window.
    void applyWindowLevel();

protected:
    void contentHostCreated(QWidget* host) override;

private:
    Duration now() const;
    QPointF pointer() const;
    // After a hold ended: a close is scheduled unless the pointer or another hold keeps the drawer.
    void recheckAfterHoldEnded();

    PanelController& m_panel;
    std::function<QPointF()> m_mouseLocation;
    std::function<QWidget*()> m_contentFactory;
    bool m_isSettingsPreviewActive = false;
    bool m_isGesturePinnedOpen = false;
    bool m_isContextMenuOpen = false;
    bool m_isSearchAliasEditorActive = false;
    bool m_isHoverActionActive = false;
    QSet<ExternalWindowPresentationReason> m_reasons;
    Duration m_hoverActionProtectionUntil = Duration::min();
    Duration m_contextMenuProtectionUntil = Duration::min();
    ApplicationDrawerDragProtection m_dragProtection;
    ScheduledTask m_finderRevealProtectionTask;
};

} // namespace quaymark
