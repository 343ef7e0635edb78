#pragma once

#include "Support/Menus/ActionMenu.hpp"
#include "Views/AppLibrary/ApplicationDrawerGridGeometry.hpp"
#include "Views/AppLibrary/ApplicationDrawerGridHoverSignature.hpp"
#include "Views/AppLibrary/ApplicationDrawerGridPressTracker.hpp"
#include "Models/AppLibrary/ApplicationDrawerHoverAction.hpp"
#include "Views/AppLibrary/IconSlotView.hpp"

#include "Foundation/Scheduler.hpp"

#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QStaticText>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quaymark {

class ApplicationDrawerAppGridView;

// A cell that left the grid, where it was last drawn.
struct ApplicationDrawerGridRemovedCell {
    ApplicationDrawerGridApp app;
    QRectF rect;
};

// The reorder and removal animations of a grid, built apart from it; the grid calls them on
// every update.
class ApplicationDrawerGridMotion {
public:
    virtual ~ApplicationDrawerGridMotion() = default;
    virtual void animateReorder(ApplicationDrawerAppGridView& grid, const QHash<QString, QRectF>& fromFrames) = 0;
    virtual void animateRemovedIcons(ApplicationDrawerAppGridView& grid, const QList<ApplicationDrawerGridRemovedCell>& removed) = 0;
    // Drawn after the cells, under the icon slots.
    virtual void paintUnderIcons(QPainter& painter) const { (void)painter; }
    // Drawn last, above everything.
    virtual void paintOverIcons(QPainter& painter) const { (void)painter; }
};

// What a grid's gestures do; set by the grid's owner. All run on the main thread and may delete
// the grid.
struct ApplicationDrawerGridCallbacks {
    // Starts a drag of an application: the app, its index, the pointer in the grid and on screen.
    std::function<void(const LaunchpadAppInfo&, int index, QPointF point, QPointF globalPoint)> beginDrag;
    std::function<QString(const LaunchpadAppInfo&, const QString& groupID)> tooltipText; // empty: the app's name
    std::function<QList<ApplicationDrawerHoverAction>(const LaunchpadAppInfo&)> hoverActions;
    std::function<bool(const LaunchpadAppInfo&)> openApp; // empty: opened
    std::function<ActionMenu(const LaunchpadAppInfo&)> makeMenu;
    std::function<ActionMenu()> makeBlankMenu;
    // The drawer controller's hold while a context menu is up (begin, then end once it closed).
    std::function<void()> beginContextMenu;
    std::function<void()> endContextMenu;
};

// One section's grid of application icons: a single widget that paints its cells (labels,
// selection, running lights, titles, new-app dots) and its icon slots, and turns the pointer into
// hover growth, the tooltip, the hover action bar, clicks, drags and context menus. Main thread.
class ApplicationDrawerAppGridView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHoverBarHideDelay = 0.18;
    static constexpr double kSelectionCornerRadius = 10;
    // The loading shimmer's repaint interval; the only timer, running only while a slot shimmers.
    static constexpr Duration kShimmerFrameInterval = Duration(33);
    // Titles elided for their width are kept per app; past this many the cache starts afresh.
    static constexpr int kTitleCacheLimit = 4096;

    explicit ApplicationDrawerAppGridView(Scheduler& scheduler, QWidget* parent = nullptr);
    ~ApplicationDrawerAppGridView() override;

    // Set by the owner before each update.
    ApplicationDrawerGridCallbacks callbacks;
    QString groupID;
    bool allowsDrag = true;
    double tooltipFontSize = 11;
    double tooltipMeasurementFontSize = 11;
    void setMetrics(const ApplicationDrawerGridMetrics& metrics);
    void setSubsections(const QList<ApplicationDrawerGridSubsectionInfo>& subsections);
    void setSelectedAppID(std::optional<QString> id);
    void setActiveAppID(std::optional<QString> id); // the dragged app: blank cell, hidden slot
    // Motion allowed (panel animation on, reduce motion off) and the icon drag running; tests set them.
    void setMotionAllowed(std::function<bool()> allowed) { m_motionAllowed = std::move(allowed); }
    // The shimmer phase this grid's slots share with the drawer's other grids (its own until set).
    void setShimmerEpoch(IconSlotView::ShimmerEpoch epoch) { m_shimmerEpoch = std::move(epoch); }
    void setIconDragInProgress(std::function<bool()> dragging) { m_iconDragInProgress = std::move(dragging); }
    void setMotion(ApplicationDrawerGridMotion* motion) { m_motion = motion; }
    bool motionAllowed() const;
    const std::optional<QString>& activeAppID() const { return m_activeAppID; }

    // New cells; removals to animate and where each cell was last seen (for the reorder). The
    // owner redraws the grid afterwards.
    void updateApps(const QList<ApplicationDrawerGridApp>& apps, const QSet<QString>& animatedRemovalIDs = {},
                    const QHash<QString, QRectF>& previousFrames = {});

    const QList<ApplicationDrawerGridApp>& apps() const { return m_apps; }
    const ApplicationDrawerGridMetrics& metrics() const { return m_metrics; }
    ApplicationDrawerGridGeometry geometry() const;
    QRectF rectForItem(int index) const;
    QRectF iconRect(const QRectF& cell) const;
    // The cell of an application, none when it is not in the grid.
    std::optional<QRectF> cellFrame(const QString& appID) const;
    std::optional<int> indexOf(const QString& appID) const;
    // The cell under a point (whole cell, title included).
    std::optional<int> targetIndex(const QPointF& point) const;
    // The cell under a point only inside its icon square.
    std::optional<int> tooltipTargetIndex(const QPointF& point) const;
    // The app of a shown slot whose frame holds the point.
    std::optional<QString> hoveredIconID(const QPointF& point) const;
    double contentHeight() const;
    QRectF pixelAligned(const QRectF& rect) const;
    double backingScale() const;

    // The picture that follows the pointer in a drag: the icon at the hover size when motion is allowed.
    QImage dragImage(const LaunchpadAppInfo& app) const;
    // A cell's light, title and new dot without selection or icon (for moving snapshots).
    void drawCellDecorations(QPainter& painter, const ApplicationDrawerGridApp& app, const QRectF& cell) const;

    // Hover and press state.
    const std::optional<QString>& hoveredAppID() const { return m_hoveredAppID; }
    void updateHoveredIcon(const std::optional<QString>& appID);
    const ApplicationDrawerGridPressTracker& press() const { return m_press; }
    // The drag's owner returns the grid to idle.
    void endPress() { m_press.reset(); }
    void cancelTooltip();
    void cancelHoverActions();
    const std::optional<QString>& visibleTooltipAppID() const { return m_visibleTooltipAppID; }

    // Slots, and the hooks of the reorder animation.
    IconSlotView* slot(const QString& appID) const;
    int slotCount() const { return int(m_slots.size()); }
    int slotSyncCount() const { return m_slotSyncCount; }
    // While a reorder moves an app's slot, its frame is the animation's, not the cell's.
    void setReorderTarget(const QString& appID, std::optional<QRectF> target);
    // While a snapshot stands in for a cell, the grid skips drawing it.
    void setReorderSnapshot(const QString& appID, bool present);
    void animateReorder(const QHash<QString, QRectF>& fromFrames);
    void animateRemovedIcons(const QList<ApplicationDrawerGridRemovedCell>& removed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool iconDragInProgress() const;
    double hoverFactor(const QString& appID) const;
    void syncIconViews();
    IconSlotView& makeIconView(const QString& appID);
    void removeIconViews();
    void updateShimmerTimer();
    void pointerMoved(const QPointF& point);
    void pointerLeft();
    void scheduleHoverActions(const QPointF& point);
    void scheduleTooltip(const QPointF& point);
    void drawSubsectionLabels(QPainter& painter, const QRectF& dirty) const;
    struct TitleFont;
    void drawDecorations(QPainter& painter, const ApplicationDrawerGridApp& app, const QRectF& cell, const QRectF& icon, double scale,
                         const TitleFont& font) const;
    void drawTitle(QPainter& painter, const QString& appID, const QString& title, const QRectF& rect, bool showsNewDot, double scale,
                   const TitleFont& font) const;
    void shakeSlot(const QString& appID);

    Scheduler& m_scheduler;
    std::function<bool()> m_motionAllowed;
    IconSlotView::ShimmerEpoch m_shimmerEpoch = std::make_shared<std::optional<double>>();
    std::function<bool()> m_iconDragInProgress;
    ApplicationDrawerGridMotion* m_motion = nullptr;
    ApplicationDrawerGridMetrics m_metrics;
    QList<ApplicationDrawerGridSubsectionInfo> m_subsections;
    QList<ApplicationDrawerGridApp> m_apps;
    std::optional<ApplicationDrawerGridHoverSignature> m_appliedSignature;
    std::optional<QString> m_selectedAppID;
    std::optional<QString> m_activeAppID;
    std::optional<QString> m_hoveredAppID;
    std::optional<QString> m_visibleTooltipAppID;
    std::optional<QString> m_visibleHoverActionAppID;
    ApplicationDrawerGridPressTracker m_press;
    std::map<QString, std::unique_ptr<IconSlotView>> m_slots;
    QHash<QString, QRectF> m_reorderTargets;
    QSet<QString> m_reorderSnapshots;
    ScheduledTask m_shimmerTimer;
    struct ElidedTitle {
        QString name;
        double width = 0;
        double fontSize = 0;
        QStaticText shown; // laid out once, drawn many times
        double shownWidth = 0;
    };
    mutable QHash<QString, ElidedTitle> m_titleCache;
    // The context menu this grid popped up, while it is open.
    QPointer<QMenu> m_openMenu;
    int m_slotSyncCount = 0;
};

} // namespace quaymark
