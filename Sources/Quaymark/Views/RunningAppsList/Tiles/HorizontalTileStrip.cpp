#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"

#include "Models/StandardizedPath.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Apps/ShadowrocketService.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Support/Apps/AppIconView.hpp"
#include "Support/RunningAppsList/IconDragWindow.hpp"
#include "Support/RunningAppsList/MainPanelIconFrames.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/RunningAppsList/Tiles/RunningAppTileDrop.hpp"
#include "Stores/AutoQuit/AutoQuitCountdownClock.hpp"
#include "Views/RunningAppsState.hpp"
#include "Views/RunningAppsList/Rows/RunningStatusLight.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace quaymark {

namespace {

// The widest overhang a tile of this size may have: the enlarged artwork and a three-digit badge,
// all of it magnified about the icon's centre.
int iconOverhang(double iconSize, double visibleScale)
{
    AppIconView probe;
    probe.setIconSize(iconSize);
    probe.setVisibleScale(visibleScale);
    probe.setBadgeCount(100);
    const QMarginsF margins = probe.overhang();
    const double reach = std::max({margins.left(), margins.top(), margins.right(), margins.bottom()});
    return int(std::ceil((iconSize / 2 + reach) * HorizontalTileStrip::kMagnifiedScale - iconSize / 2));
}


} // namespace

// --- Tile strip ----------------------------------------------------------------------------------

namespace {

const QString shadowrocketBundlePath = QStringLiteral("/Applications/Shadowrocket.app");
constexpr double dimmedTileOpacity = 0.28;
constexpr int tileMotionMilliseconds = 240;

// Grey at the same luminance, alpha kept (premultiplied colours stay premultiplied).
void desaturate(QImage& image)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
}

QList<RunningAppInfo> uniqueByID(const QList<RunningAppInfo>& apps)
{
    QList<RunningAppInfo> result;
    result.reserve(apps.size());
    QSet<QString> seen;
    for (const auto& app : apps) {
        if (seen.contains(app.id))
            continue;
        seen.insert(app.id);
        result.append(app);
    }
    return result;
}

} // namespace

HorizontalTileStrip::HorizontalTileStrip(RunningAppsContentScope scope, RunningAppsListModel* model,
                                         RunningAppsState* state, RunningAppsViewCallbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_model(model)
    , m_state(state)
    , m_callbacks(std::move(callbacks))
{
    m_panelFontSize.setOwner(this);
    m_windowPreviewEnabled.setOwner(this);
    m_browserTabPreviewEnabled.setOwner(this);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setAcceptDrops(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setIconSize(34);
    if (m_model)
        connect(m_model, &RunningAppsListModel::tileRecordsChanged, this, &HorizontalTileStrip::reload);
    if (m_state) {
        connect(m_state, &RunningAppsState::shadowrocketInfoChanged, this, &HorizontalTileStrip::reload);
        connect(m_state, &RunningAppsState::lockedBundleIdentifiersChanged, this, &HorizontalTileStrip::reload);
        // The countdown lights move on with the clock.
        if (AutoQuitCountdownClock* clock = m_state->autoQuitCountdownClock())
            connect(clock, &AutoQuitCountdownClock::tickChanged, this, qOverload<>(&QWidget::update));
    }
    connectDockOrder();
    connectDockHover();
    QuaymarkThemeBinding::repaintOnChange(this);

    // A drag ends when the panel hides or the font size changes.
    m_lastPanelFontSize = m_panelFontSize.value();
    m_panelFontSize.observe(this, [this] {
        const double size = m_panelFontSize.value();
        if (size == m_lastPanelFontSize)
            return;
        m_lastPanelFontSize = size;
        finishDrag();
    });
    NotificationCenter::shared().observe(PanelController::didHideNotification, this,
                                         [this](const Notification&) { finishDrag(); });
    reload();
}

HorizontalTileStrip::~HorizontalTileStrip()
{
    // The members go before the hover targets, which the strip's end hides: they tell no one.
    *m_hoverAlive = false;
    MainPanelIconFrames::apps().removeView(this);
    hideTooltip();
    if (m_reorder)
        Q_EMIT dragActiveChanged(false);
}

void HorizontalTileStrip::setIconSize(double iconSize)
{
    const double size = RunningAppsMetrics::clampedIconSize(iconSize);
    m_layout.iconSize = size;
    m_layout.itemHeight = size + 6;
    m_layout.minimumColumnSpacing = RunningAppsMetrics::baseHorizontalAppGridSpacing;
    m_layout.rowSpacing = RunningAppsMetrics::baseHorizontalAppGridSpacing;
    m_overhang = iconOverhang(size, RunningAppsMetrics::tileVisibleScale);
    setContentsMargins(m_overhang, m_overhang, m_overhang, m_overhang);
    m_pixmaps.clear();
    updateGeometry();
    update();
}

QList<RunningAppInfo> HorizontalTileStrip::sourceApps() const
{
    if (followsDockOrder())
        return dockOrderApps(nullptr);
    // The embedded tiles keep the section's saved order too: the row that embeds them keeps no
    // order of its own yet.
    return m_model ? uniqueByID(m_model->horizontalApps()) : QList<RunningAppInfo>{};
}

QList<HorizontalTileStrip::TileKey> HorizontalTileStrip::drawKeys(const QList<RunningAppInfo>& apps) const
{
    QList<TileKey> keys;
    keys.reserve(apps.size());
    for (const auto& app : apps) {
        const bool dragged = m_draggedAppID && *m_draggedAppID == app.id;
        keys.append(TileKey{RunningAppsListModel::tileDrawKey(app), isDimmed(app), dragged, isLocked(app)});
    }
    return keys;
}

void HorizontalTileStrip::reload()
{
    QStringList tileKeys;
    QList<RunningAppInfo> apps = followsDockOrder() ? dockOrderApps(&tileKeys) : sourceApps();
    m_tileKeys = std::move(tileKeys);
    if (m_reorder && !followsDockOrder()) {
        // During a drag the draft decides the order; ids without an application are skipped.
        QHash<QString, qsizetype> index;
        for (qsizetype i = 0; i < apps.size(); ++i)
            index.insert(apps[i].id, i);
        QList<RunningAppInfo> drafted;
        for (const auto& id : m_reorder->draft().value(RunningAppTileDrop::appsSection)) {
            const auto found = index.constFind(id);
            if (found != index.cend())
                drafted.append(apps[*found]);
        }
        apps = std::move(drafted);
    }
    QList<TileKey> keys = drawKeys(apps);
    const std::optional<int> gap = dockGapIndex(m_tileKeys);
    if (keys == m_drawKeys) {
        // Nothing drawn changed; the records are still the latest (a relaunch brings a new pid).
        m_apps = std::move(apps);
        placeForeignCells();
        applyDockGap(true);
        return;
    }

    std::optional<RunningAppInfo> left;
    if (m_hovered >= 0 && m_hovered < m_apps.size())
        left = m_apps[m_hovered];
    const QRect leftFrame = m_hoveredFrame;
    const int cells = m_layout.cellCount();
    QHash<QString, QPointF> origins; // where each tile is drawn now
    for (int i = 0; i < m_apps.size(); ++i)
        origins.insert(m_apps[i].id, drawnTileOrigin(i));
    const QStringList oldIDs = tileIDs();
    m_apps = std::move(apps);
    const bool gapMoved = std::exchange(m_layout.gapIndex, gap) != gap;
    registerTileFrames();
    const QList<TileKey> oldKeys = std::exchange(m_drawKeys, std::move(keys));
    m_layout.appCount = int(m_apps.size());
    const bool countChanged = cells != m_layout.cellCount();
    m_hovered = -1;
    m_hoveredFrame = QRect();
    if (countChanged)
        updateGeometry();
    const bool moved = tileIDs() != oldIDs || gapMoved;
    placeForeignCells();
    if (moved)
        animateTilesFrom(std::move(origins));
    if (moved || countChanged || oldKeys.size() != m_drawKeys.size() || isAnimatingTiles()) {
        update();
    } else {
        // The same tiles in the same places: only those drawn differently are painted again.
        for (int i = 0; i < m_drawKeys.size(); ++i)
            if (!(oldKeys[i] == m_drawKeys[i]))
                update(tilePaintArea(i));
    }

    if (followsDockHover()) {
        syncHoverTargets(left, leftFrame);
        return;
    }
    // The hovered tile is left, then the tile under the pointer found again; the same tile in the
    // same place stays hovered without a word.
    const int under = (m_pointer && !m_reorder) ? tileIndexAt(*m_pointer) : -1;
    if (left && under >= 0 && m_apps[under].id == left->id && tileFrame(under) == leftFrame) {
        m_hovered = under;
        m_hoveredFrame = leftFrame;
        return;
    }
    if (left) {
        hideTooltip();
        reportHover(*left, leftFrame, false);
    }
    if (under >= 0)
        setHovered(under);
}

QPointF HorizontalTileStrip::drawnTileOrigin(int index) const
{
    const double shake = index >= 0 && index < m_tileKeys.size() ? m_shakeOffsets.value(m_tileKeys[index]) : 0;
    const QPointF target = m_layout.tileFrame(index, gridWidth()).topLeft() + QPointF(m_overhang + shake, m_overhang);
    if (!m_motion || m_motion->state() != QAbstractAnimation::Running || index < 0 || index >= m_apps.size())
        return target;
    const auto from = m_motionOrigins.constFind(m_apps[index].id);
    if (from == m_motionOrigins.cend())
        return target;
    const double progress = m_motion->currentValue().toDouble();
    return *from + (target - *from) * progress;
}

bool HorizontalTileStrip::isAnimatingTiles() const
{
    return m_motion && m_motion->state() == QAbstractAnimation::Running;
}

void HorizontalTileStrip::animateTilesFrom(QHash<QString, QPointF> origins)
{
    // Tiles that stay glide from where they were drawn to their new places; new tiles stand at
    // theirs. Only with the panel's animation on and without reduced motion, and only on screen.
    bool moves = false;
    if (QuaymarkMotion::smallAnimationsAllowed() && isVisible()) {
        for (int i = 0; i < m_apps.size() && !moves; ++i) {
            const auto from = origins.constFind(m_apps[i].id);
            moves = from != origins.cend()
                 && *from != m_layout.tileFrame(i, gridWidth()).topLeft() + QPointF(m_overhang, m_overhang);
        }
    }
    if (!moves) {
        if (m_motion)
            m_motion->stop();
        m_motionOrigins.clear();
        return;
    }
    if (!m_motion) {
        m_motion = new QVariantAnimation(this);
        m_motion->setStartValue(0.0);
        m_motion->setEndValue(1.0);
        m_motion->setDuration(tileMotionMilliseconds);
        m_motion->setEasingCurve(QEasingCurve::InOutQuad);
        connect(m_motion, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    m_motion->stop();
    m_motionOrigins = std::move(origins);
    m_motion->start();
}

QStringList HorizontalTileStrip::tileIDs() const
{
    QStringList ids;
    for (const auto& app : m_apps)
        ids.append(app.id);
    return ids;
}

const RunningAppInfo* HorizontalTileStrip::tileApp(int index) const
{
    return (index >= 0 && index < m_apps.size()) ? &m_apps[index] : nullptr;
}

bool HorizontalTileStrip::isShadowrocketApp(const RunningAppInfo& app)
{
    if (app.bundleIdentifier && *app.bundleIdentifier == ShadowrocketService::clientBundleIdentifier())
        return true;
    return app.bundleURL && standardizedPath(*app.bundleURL) == shadowrocketBundlePath;
}

bool HorizontalTileStrip::isDimmed(const RunningAppInfo& app) const
{
    return isShadowrocketApp(app) && !(m_state && m_state->shadowrocketInfo().isConnected);
}

double HorizontalTileStrip::gridWidth() const
{
    return std::max(0, width() - 2 * m_overhang);
}

QPointF HorizontalTileStrip::gridPoint(QPointF widgetPoint) const
{
    return widgetPoint - QPointF(m_overhang, m_overhang);
}

QRect HorizontalTileStrip::tileFrame(int index) const
{
    const QRectF frame = m_layout.tileFrame(index, gridWidth());
    return QRectF(frame.x() + m_overhang, frame.y() + m_overhang, m_layout.iconSize, m_layout.iconSize).toRect();
}

int HorizontalTileStrip::tileIndexAt(QPoint point) const
{
    for (int i = 0; i < m_apps.size(); ++i) {
        if (isForeignTile(i))
            continue; // its own widget takes the pointer
        const QRectF frame = m_layout.tileFrame(i, gridWidth()).translated(m_overhang, m_overhang);
        if (QRectF(frame.x(), frame.y(), m_layout.iconSize, m_layout.iconSize).contains(point))
            return i;
    }
    return -1;
}

int HorizontalTileStrip::heightForWidth(int width) const
{
    return int(std::ceil(m_layout.size(std::max(0, width - 2 * m_overhang)).height())) + 2 * m_overhang;
}

QSize HorizontalTileStrip::sizeHint() const
{
    const int width = std::max(this->width(), int(m_layout.iconSize) + 2 * m_overhang);
    return {width, heightForWidth(width)};
}

QSize HorizontalTileStrip::minimumSizeHint() const
{
    return {int(m_layout.iconSize) + 2 * m_overhang, heightForWidth(width())};
}

std::optional<QPixmap> HorizontalTileStrip::iconPixmap(const RunningAppInfo& app, double devicePixelRatio,
                                                       QHash<QString, QPixmap>& used)
{
    if (!app.icon || app.icon->isNull())
        return std::nullopt;
    const double side = m_layout.iconSize * RunningAppsMetrics::tileVisibleScale;
    const int pixels = int(std::ceil(side * devicePixelRatio));
    const QString key = QString::number(app.icon->cacheKey()) + QLatin1Char('/') + QString::number(pixels)
                      + QLatin1Char('/') + QString::number(devicePixelRatio);
    auto found = used.constFind(key);
    if (found == used.cend()) {
        const auto cached = m_pixmaps.constFind(key);
        found = used.insert(key, cached != m_pixmaps.cend() ? *cached
                                                            : RunningAppsMetrics::iconPixmap(app, side, devicePixelRatio).value_or(QPixmap()));
    }
    if (found->isNull())
        return std::nullopt;
    return *found;
}

void HorizontalTileStrip::paintTile(QPainter& painter, const RunningAppInfo& app, const QRectF& iconFrame,
                                    const std::optional<QPixmap>& pixmap, bool locked)
{
    AppIconPainter::paintIcon(painter, iconFrame, pixmap, RunningAppsMetrics::tileVisibleScale);
    AppIconPainter::paintBadge(painter, iconFrame, app.notificationBadgeCount);
    if (locked)
        AppIconPainter::paintLockBadge(painter, iconFrame, RunningAppsMetrics::tileVisibleScale);
}

bool HorizontalTileStrip::isLocked(const RunningAppInfo& app) const
{
    return m_state && app.bundleIdentifier && m_state->lockedBundleIdentifiers().contains(*app.bundleIdentifier);
}

QRectF HorizontalTileStrip::runningLightFrame(const QRectF& iconFrame)
{
    constexpr double width = 8;
    constexpr double height = 3;
    constexpr double drop = 6;
    return QRectF(iconFrame.center().x() - width / 2, iconFrame.bottom() + drop - height, width, height);
}

QRect HorizontalTileStrip::tilePaintArea(int index) const
{
    // The overhang holds the largest badge of a magnified icon; the light sits below the icon.
    const QRectF iconFrame(drawnTileOrigin(index), QSizeF(m_layout.iconSize, m_layout.iconSize));
    const QPointF centre = iconFrame.center();
    QTransform grown;
    grown.translate(centre.x(), centre.y());
    grown.scale(kMagnifiedScale, kMagnifiedScale);
    grown.translate(-centre.x(), -centre.y());
    const QRectF area = iconFrame.adjusted(-m_overhang, -m_overhang, m_overhang, m_overhang)
                            .united(grown.mapRect(runningLightFrame(iconFrame)));
    return area.toAlignedRect().adjusted(-1, -1, 1, 1);
}

void HorizontalTileStrip::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double ratio = devicePixelRatioF();
    // Only the icons drawn now stay in the cache; a paint of some tiles keeps the others' icons.
    const QRect dirty = event->rect();
    const bool whole = dirty.contains(rect());
    QHash<QString, QPixmap> used;
    if (!whole)
        used = m_pixmaps;
    for (int i = 0; i < m_apps.size(); ++i) {
        if (!whole && tileScale(i) == 1 && !dirty.intersects(tilePaintArea(i)))
            continue;
        const auto& app = m_apps[i];
        const QRectF iconFrame(drawnTileOrigin(i), QSizeF(m_layout.iconSize, m_layout.iconSize));
        const double scale = tileScale(i);
        // A magnified icon is drawn from a larger pixmap, so that it stays sharp.
        const std::optional<QPixmap> pixmap = iconPixmap(app, scale > 1 ? ratio * kMagnifiedScale : ratio, used);
        if ((m_draggedAppID && *m_draggedAppID == app.id) || m_foreignIDs.contains(app.id))
            continue; // the dragged tile keeps its place invisibly; a foreign cell draws itself
        const bool locked = isLocked(app);
        painter.save();
        if (scale != 1) {
            // The icon, its badges and its light grow about the icon's centre.
            const QPointF centre = iconFrame.center();
            painter.translate(centre);
            painter.scale(scale, scale);
            painter.translate(-centre);
        }
        if (isDimmed(app)) {
            // Grey and faint, badges included: drawn apart, then greyed as a whole.
            const QRectF area = iconFrame.adjusted(-m_overhang, -m_overhang, m_overhang, m_overhang);
            QImage layer((area.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            layer.setDevicePixelRatio(ratio);
            layer.fill(Qt::transparent);
            {
                QPainter layerPainter(&layer);
                layerPainter.setRenderHints(painter.renderHints());
                layerPainter.translate(-area.topLeft());
                paintTile(layerPainter, app, iconFrame, pixmap, locked);
            }
            desaturate(layer);
            painter.save();
            painter.setOpacity(dimmedTileOpacity);
            painter.drawImage(area.topLeft(), layer);
            painter.restore();
        } else {
            paintTile(painter, app, iconFrame, pixmap, locked);
        }
        if (app.isRunning)
            RunningStatusLightRenderer::draw(painter, runningStatusLight(app), runningLightFrame(iconFrame));
        painter.restore();
    }
    m_pixmaps = std::move(used);
}

bool HorizontalTileStrip::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip)
        return true; // the tiles show the program's own tooltip, never the platform's
    return QWidget::event(event);
}

void HorizontalTileStrip::contextMenuEvent(QContextMenuEvent* event)
{
    int index = m_reorder ? -1 : tileIndexAt(event->pos());
    // The Trash tile is no application: it has no application menu.
    if (index >= 0 && index < m_tileKeys.size() && m_tileKeys[index] == UnifiedDockOrder::trashKey())
        index = -1;
    if (index < 0 || !m_callbacks.onAppContextMenu || !m_callbacks.onAppContextMenu(m_apps[index], event->globalPos())) {
        event->ignore(); // the panel's own menu
        return;
    }
    hideTooltip();
    event->accept();
}

void HorizontalTileStrip::mousePressEvent(QMouseEvent* event)
{
    if (m_reorder) {
        // Another button during a drag abandons it.
        if (event->button() != Qt::LeftButton)
            finishDrag();
        event->accept();
        return;
    }
    const int index = tileIndexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || index < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    hideTooltip();
    m_pressedAppID = m_apps[index].id;
    m_pressPoint = event->position().toPoint();
    if (m_callbacks.onHorizontalAppClick)
        m_callbacks.onHorizontalAppClick(m_apps[index]);
    event->accept();
}

void HorizontalTileStrip::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    m_pointer = point;
    if (m_reorder) {
        followDrag(event->position(), event->globalPosition());
        event->accept();
        return;
    }
    if (m_pressedAppID && (event->buttons() & Qt::LeftButton) && allowsReorder()
        && (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        const auto pressed = std::find_if(m_apps.cbegin(), m_apps.cend(),
                                          [&](const RunningAppInfo& app) { return app.id == *m_pressedAppID; });
        const qsizetype pressedIndex = pressed - m_apps.cbegin();
        if (pressed != m_apps.cend() && m_refusesDrag && pressedIndex < m_tileKeys.size()
            && m_refusesDrag(m_tileKeys[pressedIndex])) {
            m_pressedAppID.reset();
            event->accept();
            return;
        }
        if (pressed != m_apps.cend()) {
            beginDrag(*pressed);
            if (m_dragImage)
                m_dragImage->follow(event->globalPosition());
            if (m_dragPayload)
                runningAppDropTarget([this](QPointF p) { return std::optional<int>(insertionIndexAt(p)); })
                    .update(*m_dragPayload, event->position(), event->globalPosition());
            event->accept();
            return;
        }
    }
    if (!followsDockHover()) // else the hover tracker finds the tile at the next frame
        setHovered(tileIndexAt(point));
    QWidget::mouseMoveEvent(event);
}

void HorizontalTileStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const auto pressed = std::exchange(m_pressedAppID, std::nullopt);
    const QPoint point = event->position().toPoint();
    if (m_reorder) {
        dropDrag(event->position());
        event->accept();
        return;
    }
    const int index = tileIndexAt(point);
    if (pressed && index >= 0 && m_apps[index].id == *pressed) {
        if (m_state && index < m_tileKeys.size() && m_tileKeys[index] == UnifiedDockOrder::trashKey()) {
            m_state->launchShortcut(TrashShortcut::id);
            event->accept();
            return;
        }
        if (m_state)
            m_state->activateLikeDock(m_apps[index]);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void HorizontalTileStrip::leaveEvent(QEvent* event)
{
    m_pointer.reset();
    if (!followsDockHover())
        setHovered(-1);
    QWidget::leaveEvent(event);
}

void HorizontalTileStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeForeignCells();
}

void HorizontalTileStrip::hideEvent(QHideEvent* event)
{
    // The column is gone: no drag, no hover and no tooltip survive it. The hover is dropped without
    // a report: a hide also comes while the window, and whoever listens, is being torn down.
    m_pointer.reset();
    m_hovered = -1;
    m_hoveredFrame = QRect();
    magnify(std::nullopt);
    hideTooltip();
    finishDrag();
    QWidget::hideEvent(event);
}

void HorizontalTileStrip::presentDragImage(const RunningAppInfo& app, std::optional<QPoint> grabPoint)
{
    int index = -1;
    for (int i = 0; i < m_apps.size() && index < 0; ++i)
        if (m_apps[i].id == app.id)
            index = i;
    if (index < 0)
        return;
    // The tile as drawn, badges included, in the room kept around its icon.
    const QRectF iconFrame(drawnTileOrigin(index), QSizeF(m_layout.iconSize, m_layout.iconSize));
    const QRectF area = iconFrame.adjusted(-m_overhang, -m_overhang, m_overhang, m_overhang);
    const QRectF frame = IconDragImage::frame(QRectF(mapToGlobal(area.topLeft()), area.size()));
    const double ratio = devicePixelRatioF() * frame.width() / area.width();
    QImage tile((area.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    tile.setDevicePixelRatio(ratio);
    tile.fill(Qt::transparent);
    {
        QPainter painter(&tile);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(-area.topLeft());
        const std::optional<QPixmap> pixmap = RunningAppsMetrics::iconPixmap(app, m_layout.iconSize * RunningAppsMetrics::tileVisibleScale, ratio);
        paintTile(painter, app, iconFrame, pixmap, isLocked(app));
    }
    QPixmap image;
    if (isDimmed(app)) {
        desaturate(tile);
        QImage faint(tile.size(), QImage::Format_ARGB32_Premultiplied);
        faint.setDevicePixelRatio(ratio);
        faint.fill(Qt::transparent);
        QPainter painter(&faint);
        painter.setOpacity(dimmedTileOpacity);
        painter.drawImage(QPointF(0, 0), tile);
        painter.end();
        image = QPixmap::fromImage(faint);
    } else {
        image = QPixmap::fromImage(tile);
    }
    const QPointF grab = grabPoint ? QPointF((grabPoint->x() - area.x()) / area.width(), (grabPoint->y() - area.y()) / area.height())
                                   : QPointF(0.5, 0.5);
    if (!m_dragImage)
        m_dragImage = new IconDragWindow(this);
    m_dragImage->present(image, frame, grab);
}

RunningStatusLightState HorizontalTileStrip::runningStatusLight(const RunningAppInfo& app) const
{
    if (!m_state)
        return RunningStatusLightState::dot();
    RunningStatusLightState raw = RunningStatusLightState::running();
    if (isShadowrocketApp(app) && !m_state->shadowrocketInfo().isConnected)
        raw = RunningStatusLightState::disconnected();
    else if (const auto progress = m_state->autoQuitProgress(app))
        raw = RunningStatusLightState::autoQuit(*progress);
    return m_state->displayedRunningLightState(raw);
}

} // namespace quaymark
