#pragma once

#include "Foundation/RefreshGate.hpp"
#include "Foundation/Scheduler.hpp"
#include "Models/RunningAppInfo.hpp"
#include "Ordering/ReorderSession.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Views/HorizontalRunningAppsLayout.hpp"
#include "Views/RunningAppsListModel.hpp"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace quaymark {

class IconDragWindow;
class RunningAppRowIcon;
class RunningAppsState;

// Which part of the running-apps area a view draws.
enum class RunningAppsContentScope : quint8 {
    all,
    horizontalOnly,
    horizontalTiles,
    verticalOnly,
    verticalToolbar,
    verticalNewItemButton,
    verticalStickyHeader,
};

// What a tile hands over with its hover: the drawer's title and actions providers.
struct HorizontalAppHoverPresentation {
    std::function<std::optional<QString>()> titleProvider;
};

// Callbacks of the panel around the running-apps views; each is optional.
struct RunningAppsViewCallbacks {
    std::function<void(const RunningAppInfo&, bool isHovering, const QRectF& screenFrame,
                       const HorizontalAppHoverPresentation&)>
        onHorizontalAppHover;
    std::function<void(const RunningAppInfo&)> onHorizontalAppClick;
    std::function<void(const RunningAppInfo&)> onHorizontalAppQuit;
    std::function<void(const RunningAppInfo&)> onHorizontalNewWindow;
    std::function<void(bool isHovering)> onBrowserTabPreviewExclusionHover;
    std::function<void()> onBrowserTabClick;
};

// Layout constants and font metrics shared by every builder of the running-apps area.
namespace RunningAppsMetrics {
inline constexpr double titleGap = 10;
inline constexpr double listItemSpacing = 6;
inline constexpr double appRowVerticalInset = 5;
inline constexpr double rowHoverInset = 5;
inline constexpr double rowHoverCornerRadius = 5;
inline constexpr double rowHoverOpacity = 0.06;
inline constexpr double windowHoverVerticalOutset = 2.5;
inline constexpr double groupHeaderHeight = 26;
inline constexpr double windowRowIconSize = 18;
inline constexpr double baseHorizontalAppGridSpacing = 8;
// Application icons are drawn this much larger than their frames (their artwork leaves room
// around it): on the tiles and on the list's title rows.
inline constexpr double tileVisibleScale = 1.22;
// The tiles' icon size: clamped to 22...64, 34 when not finite.
double clampedIconSize(double size);
double primaryFontSize(double panelFontSize);
double secondaryFontSize(double panelFontSize);
} // namespace RunningAppsMetrics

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
    void beginDrag(const RunningAppInfo& app);
    // Moves the dragged tile to the slot an insertion index names (in the tiles as shown).
    void moveDraggedApp(int insertionIndex);
    // Saves the draft to the configuration; false when the drop was refused (the dragged
    // application is gone). The drag ends either way.
    bool commitDrop();
    // Ends a drag without saving; nothing when none runs.
    void finishDrag();
    // Where the dragged icon floats now, in global coordinates; nothing while no drag runs.
    std::optional<QRectF> dragImageFrame() const;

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
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reload();
    QList<RunningAppInfo> sourceApps() const;
    QStringList drawKeys(const QList<RunningAppInfo>& apps) const;
    void animateTilesFrom(QHash<QString, QPointF> origins);
    void setHovered(int index);
    void reportHover(const RunningAppInfo& app, const QRect& frame, bool hovering);
    void scheduleTooltip();
    void hideTooltip();
    double gridWidth() const;
    QPointF gridPoint(QPointF widgetPoint) const;
    std::optional<QPixmap> iconPixmap(const RunningAppInfo& app, double devicePixelRatio,
                                      QHash<QString, QPixmap>& used);
    void paintTile(QPainter& painter, const RunningAppInfo& app, const QRectF& iconFrame,
                   const std::optional<QPixmap>& pixmap, bool locked);
    void presentDragImage(const RunningAppInfo& app, std::optional<QPoint> grabPoint);
    void magnify(const std::optional<QString>& appID);
    // The magnification of a tile by id, drags left aside.
    double magnification(const QString& appID) const;

    RunningAppsContentScope m_scope;
    QPointer<RunningAppsListModel> m_model;
    QPointer<RunningAppsState> m_state;
    RunningAppsViewCallbacks m_callbacks;
    HorizontalRunningAppsLayout m_layout;
    QList<RunningAppInfo> m_apps;
    QStringList m_drawKeys;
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

    std::optional<QString> m_pressedAppID;
    QPoint m_pressPoint;
    std::optional<QString> m_draggedAppID;
    std::optional<ReorderSession<QString, QString>> m_reorder;
    IconDragWindow* m_dragImage = nullptr;
    QuaymarkSetting<double> m_panelFontSize{QStringLiteral("Quaymark.panelFontSize"), 14};
    double m_lastPanelFontSize = 14;
    QuaymarkSetting<bool> m_windowPreviewEnabled{QStringLiteral("Quaymark.windowPreviewEnabled"), true};
    QuaymarkSetting<bool> m_browserTabPreviewEnabled{QStringLiteral("Quaymark.browserTabPreviewEnabled"), true};
};

// One application of the vertical list: its title row and its group sections. The row always
// holds the latest records of its application and windows; its widgets are made again only when
// what they draw changed. The title and window rows show the hover fill while the pointer is over
// them, the current window's row the current-item card; the list's icons carry no badges (the
// tiles show the notification counts).
class RunningAppListRow : public QWidget {
    Q_OBJECT
public:
    RunningAppListRow(RunningAppsState* state, QWidget* parent = nullptr);

    void update(const RunningAppInfo& app, const RunningAppsListBlock& block, const QList<PanelListGroup>& groups,
                double panelFontSize, RunningChildListDensity density);
    // The list's active window: its window row gets the current-item card.
    void setActiveWindowID(std::optional<quint32> windowID);
    const QString& appID() const { return m_app.id; }
    QWidget* titleRow() const { return m_title; }
    // The group sections shown, by group id, in order.
    QStringList sectionIDs() const { return m_sectionIDs; }
    QStringList headerIDs() const { return m_headerIDs; }
    QWidget* section(const QString& groupID) const;
    // The window rows, in order, and the windows whose row carries the current-item card.
    QList<QWidget*> windowRows() const;
    QList<quint32> currentWindowIDs() const;
    // Whether a title or window row shows the hover fill.
    static bool isHovered(const QWidget* row);
    // How many times the sections were made (for checking that unchanged rows keep their widgets).
    int sectionBuildCount() const { return m_sectionBuilds; }

Q_SIGNALS:
    void activated(const QString& appID);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct WindowRow {
        QWidget* widget = nullptr;
        WindowInfo window;
    };
    void buildSections(const RunningAppsListBlock& block, const QList<PanelListGroup>& groups, double panelFontSize,
                       RunningChildListDensity density);
    void applyActiveWindow();

    QPointer<RunningAppsState> m_state;
    RunningAppInfo m_app;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_title = nullptr;
    RunningAppRowIcon* m_icon = nullptr;
    QLabel* m_name = nullptr;
    QWidget* m_sections = nullptr;
    QList<WindowRow> m_windowRows;
    QStringList m_sectionIDs;
    QStringList m_headerIDs;
    QString m_sectionsKey;
    qint64 m_iconKey = -1;
    double m_fontSize = -1;
    std::optional<quint32> m_activeWindowID;
    int m_sectionBuilds = 0;
};

// The vertical list: one row per listed application, kept by application id. Every row is handed
// its current records on each change of the model; a row redraws only what changed.
class RunningAppsVerticalList : public QWidget {
    Q_OBJECT
public:
    RunningAppsVerticalList(RunningAppsListModel* model, RunningAppsState* state, QWidget* parent = nullptr);

    QStringList rowIDs() const;
    RunningAppListRow* row(const QString& appID) const;
    // How many rows were made since the list was made (for checking rebuild by id).
    int rowBuildCount() const { return m_rowBuilds; }
    // How far group headers and row backgrounds reach beyond the rows' content on each side; the
    // list is laid out that much wider than its content.
    static constexpr int horizontalOverhang = 5;

    void setActiveWindowID(std::optional<quint32> windowID);
    const std::optional<quint32>& activeWindowID() const { return m_activeWindowID; }

private:
    void apply(bool orderChanged);

    QPointer<RunningAppsListModel> m_model;
    QPointer<RunningAppsState> m_state;
    QVBoxLayout* m_layout = nullptr;
    QHash<QString, RunningAppListRow*> m_rows;
    QStringList m_order;
    int m_rowBuilds = 0;
    std::optional<quint32> m_activeWindowID;
    QuaymarkSetting<double> m_panelFontSize{QStringLiteral("Quaymark.panelFontSize"), 14};
};

// The one view of the running-apps area, drawing the part its scope names.
class RunningAppsView : public QWidget {
    Q_OBJECT
public:
    RunningAppsView(RunningAppsContentScope scope, RunningAppsListModel* model, RunningAppsState* state,
                    RunningAppsViewCallbacks callbacks = {}, QWidget* parent = nullptr);

    RunningAppsContentScope scope() const { return m_scope; }
    HorizontalTileStrip* tileStrip() const { return m_strip; }
    RunningAppsVerticalList* verticalList() const { return m_list; }

    // Finds which window of the frontmost application is in front, after the delay, and keeps it
    // as the list's active window. Cleared at once when the frontmost application is not among
    // `apps` or has no window. Only the scopes with the vertical list do this.
    void refreshActiveVerticalWindow(const QList<RunningAppInfo>& apps, int delayMilliseconds);
    const std::optional<quint32>& activeVerticalWindowID() const { return m_activeVerticalWindowID; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateVisibility();
    void applyIconSize();
    bool showsVerticalList() const;
    void refreshActiveVerticalWindowSoon(int delayMilliseconds);
    void listedWindowsMayHaveChanged();
    void setActiveVerticalWindowID(std::optional<quint32> windowID);
    QCoro::Task<void> runActiveWindowRefresh(TaskSlot::Token token, QSet<quint32> windowIDs, QString bundleIdentifier,
                                             int delayMilliseconds);

    RunningAppsContentScope m_scope;
    QPointer<RunningAppsListModel> m_model;
    QPointer<RunningAppsState> m_state;
    std::optional<quint32> m_activeVerticalWindowID;
    TaskSlot m_activeWindowRefreshTask;
    QList<quint32> m_listedWindowIDs; // every window of the list's applications, in order
    RunningAppsViewCallbacks m_callbacks;
    HorizontalTileStrip* m_strip = nullptr;
    RunningAppsVerticalList* m_list = nullptr;
    QuaymarkSetting<double> m_runningAppIconSize{QStringLiteral("Quaymark.runningAppIconSize"), 34};
};

} // namespace quaymark
