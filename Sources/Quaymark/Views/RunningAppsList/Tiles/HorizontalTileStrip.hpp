#pragma once

#include "Foundation/RefreshGate.hpp"
#include "Foundation/Scheduler.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/RunningAppsList/RunningStatusLightState.hpp"
#include "Ordering/ReorderSession.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Services/DockTiles/DockHoverMagnifier.hpp"
#include "Support/DockTiles/DockHoverTracker.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalRunningAppsLayout.hpp"
#include "Views/RunningAppsList/Drag/NativeReorderDrop.hpp"
#include "Views/Panel/List/RunningAppsListModel.hpp"
#include "Views/Panel/List/RunningAppsMetrics.hpp"
#include "Views/RunningAppsViewCallbacks.hpp"

#include <QHash>
#include <QSet>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QVariantAnimation;

namespace quaymark {

class DockHoverTargetView;
class IconDragWindow;
class RunningAppsState;

// The tile strip: the applications as icons in wrapping rows, each with its badge and running light.
// Tiles are drawn from the model; a click or hover reaches the callbacks and the central state,
// and the hovered tile is magnified. Dragging a tile reorders the strip: its icon follows the
// pointer, the tiles follow a draft order while the pointer moves and the order is saved to the
// configuration on the drop.
class HorizontalTileStrip : public QWidget {
    Q_OBJECT
public:
    // `scope` horizontalTiles: the bare tiles embedded in another row; every other scope: the
    // panel's own section. Both show the saved order and are reordered by dragging.
    HorizontalTileStrip(RunningAppsContentScope scope, RunningAppsListModel* model, RunningAppsState* state,
                        RunningAppsViewCallbacks callbacks, QWidget* parent = nullptr);
    ~HorizontalTileStrip() override;

    RunningAppsContentScope scope() const { return m_scope; }
    void setIconSize(double iconSize);
    double iconSize() const { return m_layout.iconSize; }
    // The room kept around the grid for the badges and the enlarged artwork, magnified.
    int overhang() const { return m_overhang; }
    QStringList tileIDs() const;
    // With the dock order: each tile's key ("s:" shortcut, "a:" application, the Trash), in
    // the order shown; empty without it.
    const QStringList& tileKeys() const { return m_tileKeys; }
    // The tiles follow the dock row's one order (the central state handed one over).
    bool followsDockOrder() const { return m_dockOrder && m_dockState; }
    // The record behind tile i, as the central state published it last.
    const RunningAppInfo* tileApp(int index) const;
    // Tile i's icon frame in this widget.
    QRect tileFrame(int index) const;
    int tileIndexAt(QPoint point) const;
    const HorizontalRunningAppsLayout& layoutGrid() const { return m_layout; }
    int hoveredIndex() const { return m_hovered; }
    // Where tile i's icon is drawn now: its frame's corner, or on the way there while the tiles
    // move after a change of order.
    QPointF drawnTileOrigin(int index) const;
    bool isAnimatingTiles() const;
    // How many icon pixmaps are kept for drawing.
    int cachedPixmapCount() const { return int(m_pixmaps.size()); }
    // The running light under an icon: 8 x 3 points, centred, its bottom edge 6 points below the
    // icon's.
    static QRectF runningLightFrame(const QRectF& iconFrame);
    // How large tile i is drawn now: 1.14 while hovered (growing and shrinking over 0.14 s), 1
    // otherwise, and always 1 during a drag or without motion.
    double tileScale(int index) const;
    static constexpr double kMagnifiedScale = 1.14;
    // With the dock hover (the central state hands one over): each tile's hover target, by
    // application id, and its key in the hover magnifier.
    bool followsDockHover() const { return m_hoverTracker && m_magnifier; }
    DockHoverTargetView* hoverTarget(const QString& appID) const { return m_hoverTargets.value(appID); }
    QString hoverKey(const QString& appID) const;

    // The light under a running tile: disconnected for the VPN client while its VPN is down, else
    // the auto-quit countdown when one runs, else running; then as the central state shows it.
    RunningStatusLightState runningStatusLight(const RunningAppInfo& app) const;
    // A tile's hover actions: the VPN switch for the VPN client; none for an application that does
    // not run; otherwise new window (when offered) and quit or force quit.
    QList<HorizontalAppHoverAction> horizontalAppHoverActions(const RunningAppInfo& app) const;
    static constexpr double kHoverVpnToggleWidth = 24;
    static constexpr double kHoverVpnToggleHeight = 12;

    // The Shadowrocket VPN client, by bundle identifier or by its place in /Applications.
    static bool isShadowrocketApp(const RunningAppInfo& app);
    // Drawn grey and faint: the VPN client while its VPN is disconnected.
    bool isDimmed(const RunningAppInfo& app) const;
    // Carries the lock badge: its bundle identifier is among the locked ones.
    bool isLocked(const RunningAppInfo& app) const;
    // The application-name tooltip: the name, but nothing while either preview drawer takes the hover.
    QString tooltipText(const RunningAppInfo& app) const;

    // --- Drag to reorder ----------------------------------------------------------------------
    bool allowsReorder() const;
    bool isDragging() const { return m_reorder.has_value(); }
    std::optional<QString> draggedAppID() const { return m_draggedAppID; }
    // The order the strip follows during the drag.
    QStringList draftOrder() const;
    // `grabPoint`: where in this widget the pointer holds the icon (none: the press point, else the centre).
    void beginDrag(const RunningAppInfo& app, std::optional<QPoint> grabPoint = std::nullopt);
    // Moves the dragged tile to the slot an insertion index names (in the tiles as shown).
    void moveDraggedApp(int insertionIndex);
    // Saves the draft to the configuration; false when the drop was refused (the dragged
    // application is gone). The drag ends either way.
    bool commitDrop();
    // Ends a drag without saving; nothing when none runs.
    void finishDrag();
    // Where the dragged icon floats now, in global coordinates; nothing while no drag runs.
    std::optional<QRectF> dragImageFrame() const;
    // The tile the dragged one now sits in front of; none at the end or without a drag.
    std::optional<QString> dropTargetAppID() const { return m_dropTargetAppID; }
    // The strip's drop area: takes only the payload of its own tile drag and places the tile at
    // the slot `horizontalInsertionIndex` names for a point (none: every drop is refused). The
    // strip's own drag and drags from elsewhere both go through it.
    NativeReorderDrop runningAppDropTarget(std::function<std::optional<int>(QPointF)> horizontalInsertionIndex);
    // The slot of a point of this widget: the grid's insertion index, at most the tile count.
    int insertionIndexAt(QPointF point) const;
    // Tiles that turn a drag away: asked with a tile's key when a drag of it would start; true:
    // no drag starts, and the release ends the attempt without a click. Empty: every tile drags.
    void setDragRefusal(std::function<bool(const QString& key)> refuses) { m_refusesDrag = std::move(refuses); }
    // How far aside a tile's icon is drawn while it shakes; 0: at rest.
    void setTileShakeOffset(const QString& key, double offset);

    // Cells of the dock order's keys the strip draws no tile of its own for (shortcut buttons
    // that are widgets of their own): `hasCell` names the keys that take a cell, `place` hears
    // every such key's icon frame in this widget after each layout. Empty: no such cells.
    struct ForeignCells {
        std::function<bool(const QString& key)> hasCell;
        std::function<void(const QHash<QString, QRect>& frames)> place;
    };
    void setForeignCells(ForeignCells cells);
    // Reads the tiles again (the foreign cells changed).
    void reloadTiles() { reload(); }
    bool isForeignTile(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // A drag to reorder began (true) or ended (false), also when the strip goes mid-drag.
    void dragActiveChanged(bool dragging);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void reload();
    void placeForeignCells();
    // The tiles' frames go into the main panel's frame registry under their applications' paths.
    void registerTileFrames();
    QList<RunningAppInfo> sourceApps() const;
    // The dock order's tiles as shown now (the draft during a drag), with their keys.
    QList<RunningAppInfo> dockOrderApps(QStringList* keys) const;
    void connectDockOrder();
    // The empty slot the dock order's drag session holds open among this strip's tiles: the
    // incoming icon's, else a removed tile's while its slot is held.
    std::optional<int> dockGapIndex(const QStringList& tileKeys) const;
    // Lays the tiles out around the session's gap; they glide aside when `animated`.
    void applyDockGap(bool animated);
    void noteVanishingGap();
    void connectDockHover();
    // One hover target per tile; the hovered tile stays hovered when it is still shown.
    void syncHoverTargets(const std::optional<RunningAppInfo>& left, const QRect& leftFrame);
    void trackedHover(const QString& appID, bool hovering, const QRectF& screenFrame);
    // The tile of this strip that the magnifier names.
    std::optional<QString> magnifiedTileID() const;
    // The slot of the dock order an insertion index of the shown tiles names.
    int dockSlot(int insertionIndex) const;
    std::optional<QString> tileKeyOf(const QString& appID) const;
    struct TileKey {
        RunningAppsListModel::TileDrawn drawn;
        bool dimmed = false;
        bool dragged = false;
        bool locked = false;
        bool operator==(const TileKey&) const = default;
    };
    QList<TileKey> drawKeys(const QList<RunningAppInfo>& apps) const;
    void animateTilesFrom(QHash<QString, QPointF> origins);
    void setHovered(int index);
    void reportHover(const RunningAppInfo& app, const QRect& frame, bool hovering);
    void scheduleTooltip();
    void hideTooltip();
    double gridWidth() const;
    QPointF gridPoint(QPointF widgetPoint) const;
    // The strip's pixels tile `index` may paint, badges and light included.
    QRect tilePaintArea(int index) const;
    std::optional<QPixmap> iconPixmap(const RunningAppInfo& app, double devicePixelRatio,
                                      QHash<QString, QPixmap>& used);
    void paintTile(QPainter& painter, const RunningAppInfo& app, const QRectF& iconFrame,
                   const std::optional<QPixmap>& pixmap, bool locked);
    void presentDragImage(const RunningAppInfo& app, std::optional<QPoint> grabPoint);
    // The running drag's pointer moved / was let go at a point of this widget.
    void followDrag(QPointF point, QPointF global);
    bool dropDrag(QPointF point);
    void magnify(const std::optional<QString>& appID);
    // The magnification of a tile by id, drags left aside.
    double magnification(const QString& appID) const;

    RunningAppsContentScope m_scope;
    QPointer<RunningAppsListModel> m_model;
    QPointer<RunningAppsState> m_state;
    RunningAppsViewCallbacks m_callbacks;
    HorizontalRunningAppsLayout m_layout;
    QList<RunningAppInfo> m_apps;
    QList<TileKey> m_drawKeys;
    QHash<QString, QPixmap> m_pixmaps; // icon, pixel size and pixel ratio -> pixmap, for the tiles shown
    int m_overhang = 0;
    int m_hovered = -1;
    QRect m_hoveredFrame;
    std::optional<QPoint> m_pointer; // the last pointer position seen over the strip
    QVariantAnimation* m_motion = nullptr;
    QHash<QString, QPointF> m_motionOrigins;
    ScheduledTask m_tooltip;
    bool m_tooltipShowing = false;
    // The magnified tile and the one shrinking back, each with the scale it started from.
    std::optional<QString> m_magnifiedID;
    double m_magnifiedFrom = 1;
    std::optional<QString> m_releasedID;
    double m_releasedFrom = 1;
    QVariantAnimation* m_magnification = nullptr;

    QPointer<DockHoverTracker> m_hoverTracker;
    QPointer<DockHoverMagnifier> m_magnifier;
    QHash<QString, DockHoverTargetView*> m_hoverTargets; // one per tile shown
    std::shared_ptr<bool> m_hoverAlive = std::make_shared<bool>(true);
    bool m_showsFullTrash = false; // the Trash tile's icon, as last built

    QPointer<UnifiedDockOrder> m_dockOrder;
    QPointer<DockOrderState> m_dockState;
    QStringList m_tileKeys;
    ForeignCells m_foreignCells;
    QSet<QString> m_foreignIDs; // the tiles that are foreign cells, by their ids (their keys)
    std::optional<QString> m_draggedKey; // the dock order key of this strip's own drag
    // The tile whose slot is held open, by its key, and where it stood when the hold began.
    struct VanishingGap {
        QString key;
        int index = 0;
    };
    std::optional<VanishingGap> m_vanishingGap;
    std::function<bool(const QString& key)> m_refusesDrag;
    QHash<QString, double> m_shakeOffsets; // the shaking tiles' offsets, by key

    std::optional<QString> m_pressedAppID;
    QPoint m_pressPoint;
    std::optional<QString> m_draggedAppID;
    std::optional<ReorderSession<QString, QString>> m_reorder;
    std::optional<QString> m_dropTargetAppID;
    std::unique_ptr<QMimeData> m_dragPayload; // what the tile drag carries, read by the drop area
    IconDragWindow* m_dragImage = nullptr;
    QuaymarkSetting<double> m_panelFontSize{QStringLiteral("Quaymark.panelFontSize"), 14};
    double m_lastPanelFontSize = 14;
    QuaymarkSetting<bool> m_windowPreviewEnabled{QStringLiteral("Quaymark.windowPreviewEnabled"), true};
    QuaymarkSetting<bool> m_browserTabPreviewEnabled{QStringLiteral("Quaymark.browserTabPreviewEnabled"), true};
};

} // namespace quaymark
