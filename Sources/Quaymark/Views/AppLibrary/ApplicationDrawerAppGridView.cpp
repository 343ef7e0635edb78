#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"

#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Menus/ActionMenuView.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/AppLibrary/ApplicationDrawerHoverActionWindowService.hpp"
#include "Support/RunningAppsList/RunningStatusLightRenderer.hpp"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

constexpr double kNewDotSide = 6;
constexpr double kTitleDotRoom = 9;

double gridSeconds(const Clock& clock)
{
    return std::chrono::duration<double>(clock.monotonic()).count();
}

} // namespace

struct ApplicationDrawerAppGridView::TitleFont {
    QFont font;
    QFontMetricsF metrics;
    explicit TitleFont(double size) : font(QuaymarkFont::system(size)), metrics(font) {}
};

ApplicationDrawerAppGridView::ApplicationDrawerAppGridView(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), m_scheduler(scheduler), m_motionAllowed([] { return QuaymarkMotion::smallAnimationsAllowed(); }),
      m_iconDragInProgress([] { return AppNameTooltipEnvironment::current().dragging(); })
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
}

ApplicationDrawerAppGridView::~ApplicationDrawerAppGridView()
{
    // A floating window of a grid that goes must not stay on screen.
    if (m_visibleTooltipAppID && AppNameTooltipWindowService::shared().isVisible())
        AppNameTooltipWindowService::shared().hide();
    cancelHoverActions();
    m_shimmerTimer.cancel();
    m_slots.clear();
}

bool ApplicationDrawerAppGridView::motionAllowed() const
{
    return !m_motionAllowed || m_motionAllowed();
}

bool ApplicationDrawerAppGridView::iconDragInProgress() const
{
    return m_iconDragInProgress && m_iconDragInProgress();
}

void ApplicationDrawerAppGridView::setMetrics(const ApplicationDrawerGridMetrics& metrics)
{
    m_metrics = metrics;
}

void ApplicationDrawerAppGridView::setSubsections(const QList<ApplicationDrawerGridSubsectionInfo>& subsections)
{
    m_subsections = subsections;
}

void ApplicationDrawerAppGridView::setSelectedAppID(std::optional<QString> id)
{
    m_selectedAppID = std::move(id);
}

void ApplicationDrawerAppGridView::setActiveAppID(std::optional<QString> id)
{
    m_activeAppID = std::move(id);
    for (auto& [appID, slot] : m_slots)
        slot->setHidden(m_activeAppID == appID);
}

ApplicationDrawerGridGeometry ApplicationDrawerAppGridView::geometry() const
{
    return ApplicationDrawerGridGeometry(m_metrics, m_subsections, int(m_apps.size()));
}

QRectF ApplicationDrawerAppGridView::rectForItem(int index) const
{
    return geometry().rectForItem(index);
}

QRectF ApplicationDrawerAppGridView::iconRect(const QRectF& cell) const
{
    return geometry().iconRect(cell);
}

std::optional<int> ApplicationDrawerAppGridView::indexOf(const QString& appID) const
{
    for (int i = 0; i < m_apps.size(); ++i) {
        if (m_apps[i].app.id == appID)
            return i;
    }
    return std::nullopt;
}

std::optional<QRectF> ApplicationDrawerAppGridView::cellFrame(const QString& appID) const
{
    const auto index = indexOf(appID);
    if (!index)
        return std::nullopt;
    return rectForItem(*index);
}

std::optional<int> ApplicationDrawerAppGridView::targetIndex(const QPointF& point) const
{
    return geometry().indexAt(point);
}

std::optional<int> ApplicationDrawerAppGridView::tooltipTargetIndex(const QPointF& point) const
{
    const auto g = geometry();
    const auto index = g.indexAt(point);
    if (!index || !gridRectContains(g.iconRect(g.rectForItem(*index)), point))
        return std::nullopt;
    return index;
}

std::optional<QString> ApplicationDrawerAppGridView::hoveredIconID(const QPointF& point) const
{
    for (const auto& cell : m_apps) {
        const auto it = m_slots.find(cell.app.id);
        if (it != m_slots.end() && !it->second->isHidden() && gridRectContains(it->second->frame(), point))
            return cell.app.id;
    }
    return std::nullopt;
}

double ApplicationDrawerAppGridView::contentHeight() const
{
    return geometry().contentHeight();
}

double ApplicationDrawerAppGridView::backingScale() const
{
    if (const QWindow* handle = window()->windowHandle())
        return handle->devicePixelRatio();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->devicePixelRatio();
    return 2;
}

QRectF ApplicationDrawerAppGridView::pixelAligned(const QRectF& rect) const
{
    return pixelAlignedRect(rect, backingScale());
}

IconSlotView* ApplicationDrawerAppGridView::slot(const QString& appID) const
{
    const auto it = m_slots.find(appID);
    return it == m_slots.end() ? nullptr : it->second.get();
}

// ---- updates and slots ----------------------------------------------------------------------

void ApplicationDrawerAppGridView::updateApps(const QList<ApplicationDrawerGridApp>& apps, const QSet<QString>& animatedRemovalIDs,
                                              const QHash<QString, QRectF>& previousFrames)
{
    QList<ApplicationDrawerGridRemovedCell> removed;
    if (!animatedRemovalIDs.isEmpty()) {
        QSet<QString> stays;
        for (const auto& cell : apps)
            stays.insert(cell.app.id);
        const auto before = geometry();
        for (int j = 0; j < m_apps.size(); ++j) {
            const QString& id = m_apps[j].app.id;
            if (animatedRemovalIDs.contains(id) && !stays.contains(id))
                removed.append({m_apps[j], before.rectForItem(j)});
        }
    }
    auto signature = ApplicationDrawerGridHoverSignature::make(m_metrics, m_subsections, apps);
    m_apps = apps;
    if (!m_appliedSignature || *m_appliedSignature != signature || !animatedRemovalIDs.isEmpty()) {
        m_appliedSignature = std::move(signature);
        syncIconViews();
    }
    animateReorder(previousFrames);
    if (!removed.isEmpty()) {
        cancelTooltip();
        cancelHoverActions();
        animateRemovedIcons(removed);
    }
}

void ApplicationDrawerAppGridView::animateReorder(const QHash<QString, QRectF>& fromFrames)
{
    if (m_motion)
        m_motion->animateReorder(*this, fromFrames);
}

void ApplicationDrawerAppGridView::animateRemovedIcons(const QList<ApplicationDrawerGridRemovedCell>& removed)
{
    if (m_motion)
        m_motion->animateRemovedIcons(*this, removed);
}

void ApplicationDrawerAppGridView::setReorderTarget(const QString& appID, std::optional<QRectF> target)
{
    if (target)
        m_reorderTargets.insert(appID, *target);
    else
        m_reorderTargets.remove(appID);
}

void ApplicationDrawerAppGridView::setReorderSnapshot(const QString& appID, bool present)
{
    if (present)
        m_reorderSnapshots.insert(appID);
    else
        m_reorderSnapshots.remove(appID);
    if (const auto frame = cellFrame(appID))
        update(frame->toAlignedRect());
}

double ApplicationDrawerAppGridView::hoverFactor(const QString& appID) const
{
    return m_hoveredAppID == appID && !iconDragInProgress() && motionAllowed() ? IconSlotView::kHoverScale : 1.0;
}

IconSlotView& ApplicationDrawerAppGridView::makeIconView(const QString& appID)
{
    auto slot = std::make_unique<IconSlotView>(appID, m_scheduler, m_motionAllowed, [this](const QRectF& area) {
        update(area.toAlignedRect());
    }, m_shimmerEpoch);
    IconSlotView& result = *slot;
    m_slots[appID] = std::move(slot);
    return result;
}

void ApplicationDrawerAppGridView::syncIconViews()
{
    ++m_slotSyncCount;
    QSet<QString> ids;
    for (const auto& cell : m_apps)
        ids.insert(cell.app.id);
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if (!ids.contains(it->first)) {
            update(it->second->paintBounds().toAlignedRect());
            if (m_hoveredAppID == it->first)
                m_hoveredAppID.reset();
            it = m_slots.erase(it);
        } else {
            ++it;
        }
    }
    const auto g = geometry();
    const double scale = backingScale();
    QWidget* top = window();
    for (int i = 0; i < m_apps.size(); ++i) {
        const auto& cell = m_apps[i];
        const QRectF iconFrame = g.iconRect(g.rectForItem(i));
        IconSlotView* slot = this->slot(cell.app.id);
        if (!slot)
            slot = &makeIconView(cell.app.id);
        if (!m_reorderTargets.contains(cell.app.id))
            slot->setFrame(iconFrame);
        slot->setHidden(m_activeAppID == cell.app.id);
        slot->setPicture(cell.app.icon, scale);
        const double windowX = top ? mapTo(top, slot->frame().topLeft().toPoint()).x() : slot->frame().x();
        slot->setLoading(!cell.app.hasIcon(), windowX);
        slot->setLocked(cell.isLocked);
        slot->setScale(hoverFactor(cell.app.id), false);
    }
    updateShimmerTimer();
}

void ApplicationDrawerAppGridView::removeIconViews()
{
    for (const auto& [id, slot] : m_slots)
        update(slot->paintBounds().toAlignedRect());
    m_slots.clear();
    m_hoveredAppID.reset();
    m_appliedSignature.reset();
    updateShimmerTimer();
}

void ApplicationDrawerAppGridView::updateShimmerTimer()
{
    const bool shimmering = isVisible() && std::any_of(m_slots.begin(), m_slots.end(),
                                        [](const auto& entry) { return entry.second->isShimmering() && !entry.second->isHidden(); });
    if (!shimmering) {
        m_shimmerTimer.cancel();
        return;
    }
    if (m_shimmerTimer.isPending())
        return;
    m_shimmerTimer = ScheduledTask(&m_scheduler, m_scheduler.every(kShimmerFrameInterval, this, [this] {
        QRectF area;
        for (const auto& [id, slot] : m_slots) {
            if (slot->isShimmering() && !slot->isHidden())
                area = area.united(slot->frame());
        }
        if (area.isNull())
            m_shimmerTimer.cancel();
        else
            update(area.toAlignedRect().adjusted(-1, -1, 1, 1));
    }));
}

bool ApplicationDrawerAppGridView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Hide:
        // Off the screen: no press, hover or floating window of this grid, and no timer.
        m_press.reset();
        cancelTooltip();
        cancelHoverActions();
        if (m_hoveredAppID) {
            if (IconSlotView* s = slot(*m_hoveredAppID))
                s->setScale(1, false);
            m_hoveredAppID.reset();
        }
        m_shimmerTimer.cancel();
        break;
    case QEvent::Show:
        updateShimmerTimer();
        break;
    case QEvent::ParentChange:
        // Into another window: the slots are made again for its scale and place in the wave.
        removeIconViews();
        cancelTooltip();
        cancelHoverActions();
        if (!m_apps.isEmpty()) {
            m_appliedSignature = ApplicationDrawerGridHoverSignature::make(m_metrics, m_subsections, m_apps);
            syncIconViews();
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void ApplicationDrawerAppGridView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size() != event->oldSize()) {
        cancelTooltip();
        cancelHoverActions();
    }
}

// ---- drawing --------------------------------------------------------------------------------

void ApplicationDrawerAppGridView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF dirty(event->rect());
    drawSubsectionLabels(painter, dirty);
    const auto g = geometry();
    const double scale = backingScale();
    const TitleFont titleFont(m_metrics.titleFontSize);
    painter.save();
    for (int i = 0; i < m_apps.size(); ++i) {
        const auto& cell = m_apps[i];
        const QRectF rect = g.rectForItem(i);
        if (!rect.intersects(dirty) || m_reorderSnapshots.contains(cell.app.id) || m_activeAppID == cell.app.id)
            continue;
        if (m_selectedAppID == cell.app.id) {
            const QRectF icon = g.iconRect(rect);
            const QRectF selection = m_metrics.showsTitle ? rect.adjusted(2, 2, -2, -2) : icon.adjusted(-7, -7, 7, 7);
            QPainterPath path;
            path.addRoundedRect(selection, kSelectionCornerRadius, kSelectionCornerRadius);
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(path, QuaymarkThemeColors::selectionFill().resolve());
            painter.setPen(QPen(QuaymarkThemeColors::controlAccent().resolve(), 2));
            painter.drawPath(path);
            painter.restore();
        }
        drawDecorations(painter, cell, rect, g.iconRect(rect), scale, titleFont);
    }
    painter.restore();
    if (m_motion)
        m_motion->paintUnderIcons(painter);
    // The icons over the cells; the grown one over its neighbours.
    const double now = gridSeconds(m_scheduler.clock());
    const IconSlotView* hovered = m_hoveredAppID ? slot(*m_hoveredAppID) : nullptr;
    for (const auto& cell : m_apps) {
        const IconSlotView* s = slot(cell.app.id);
        if (s && s != hovered && s->paintBounds().intersects(dirty))
            s->paint(painter, now);
    }
    if (hovered && hovered->paintBounds().intersects(dirty))
        hovered->paint(painter, now);
    if (m_motion)
        m_motion->paintOverIcons(painter);
}

void ApplicationDrawerAppGridView::drawCellDecorations(QPainter& painter, const ApplicationDrawerGridApp& app, const QRectF& cell) const
{
    drawDecorations(painter, app, cell, iconRect(cell), backingScale(), TitleFont(m_metrics.titleFontSize));
}

void ApplicationDrawerAppGridView::drawDecorations(QPainter& painter, const ApplicationDrawerGridApp& app, const QRectF& cell,
                                                   const QRectF& icon, double scale, const TitleFont& font) const
{
    if (app.lightState)
        RunningStatusLightRenderer::draw(painter, *app.lightState, QRectF(icon.center().x() - 4, icon.bottom() + 3, 8, 3));
    if (m_metrics.showsTitle) {
        const double top = icon.bottom() + 10;
        const double height = std::max(std::min(cell.bottom() - top, m_metrics.titleBlockHeight()), 0.0);
        drawTitle(painter, app.app.id, app.app.name, pixelAlignedRect(QRectF(cell.left(), top, cell.width(), height), scale), app.isNew,
                  scale, font);
    } else if (!app.lightState && app.isNew) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QuaymarkThemeColors::controlAccent().resolve());
        painter.drawEllipse(QRectF(icon.center().x() - 3, icon.bottom() + 1.5, kNewDotSide, kNewDotSide));
        painter.restore();
    }
}

void ApplicationDrawerAppGridView::drawTitle(QPainter& painter, const QString& appID, const QString& title, const QRectF& rect,
                                             bool showsNewDot, double scale, const TitleFont& font) const
{
    const QRectF textRect = showsNewDot ? pixelAlignedRect(QRectF(rect.left() + kTitleDotRoom, rect.top(),
                                                                  std::max(rect.width() - kTitleDotRoom, 0.0), rect.height()),
                                                           scale)
                                        : pixelAlignedRect(rect, scale);
    auto it = m_titleCache.find(appID);
    if (it == m_titleCache.end() || it->name != title || it->width != textRect.width() || it->fontSize != m_metrics.titleFontSize) {
        if (m_titleCache.size() >= kTitleCacheLimit)
            m_titleCache.clear();
        const QString shown = font.metrics.elidedText(title, Qt::ElideRight, textRect.width());
        ElidedTitle entry{title, textRect.width(), m_metrics.titleFontSize, QStaticText(shown), font.metrics.horizontalAdvance(shown)};
        entry.shown.setTextFormat(Qt::PlainText);
        entry.shown.prepare(painter.transform(), font.font);
        it = m_titleCache.insert(appID, entry);
    }
    painter.setFont(font.font);
    painter.setPen(QuaymarkSystemColors::label().resolve());
    painter.drawStaticText(QPointF(textRect.center().x() - it->shownWidth / 2, textRect.top()), it->shown);
    if (showsNewDot) {
        const double measured = std::min(std::ceil(it->shownWidth), textRect.width());
        const double centreX = textRect.center().x() - measured / 2 - 5;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QuaymarkThemeColors::controlAccent().resolve());
        painter.drawEllipse(QPointF(centreX, rect.center().y()), kNewDotSide / 2, kNewDotSide / 2);
        painter.restore();
    }
}

void ApplicationDrawerAppGridView::drawSubsectionLabels(QPainter& painter, const QRectF& dirty) const
{
    if (m_subsections.isEmpty())
        return;
    const QFont font = QuaymarkFont::system(std::max(m_metrics.titleFontSize - 1, 10.0), QFont::DemiBold);
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    painter.setPen(QuaymarkSystemColors::secondaryLabel().resolve());
    const auto g = geometry();
    for (const auto& layout : g.subsectionLayouts()) {
        if (layout.info.title.isEmpty())
            continue;
        const QRectF band(0, layout.labelRect.top(), width(), layout.labelRect.height());
        if (!band.intersects(dirty))
            continue;
        const double textWidth = metrics.horizontalAdvance(layout.info.title);
        const double textHeight = metrics.height();
        painter.drawText(pixelAligned(QRectF(0, band.center().y() - textHeight / 2, std::ceil(textWidth) + 4, std::ceil(textHeight) + 1)),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.info.title);
    }
    painter.restore();
}

QImage ApplicationDrawerAppGridView::dragImage(const LaunchpadAppInfo& app) const
{
    const double side = m_metrics.iconSize * (motionAllowed() ? IconSlotView::kHoverScale : 1.0);
    const double ratio = backingScale();
    const int pixels = std::max(1, int(std::ceil(side * ratio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF rect(0, 0, side, side);
    if (app.hasIcon())
        painter.drawImage(rect, app.icon, QRectF(app.icon.rect()));
    else
        IconSlotView::drawFallbackIcon(painter, rect);
    painter.end();
    return image;
}

// ---- pointer --------------------------------------------------------------------------------

void ApplicationDrawerAppGridView::updateHoveredIcon(const std::optional<QString>& appID)
{
    if (appID == m_hoveredAppID)
        return;
    const std::optional<QString> old = std::exchange(m_hoveredAppID, appID);
    if (old) {
        if (IconSlotView* s = slot(*old))
            s->setScale(1, true);
    }
    if (appID) {
        if (IconSlotView* s = slot(*appID)) {
            s->setScale(hoverFactor(*appID), true);
            update(s->paintBounds().toAlignedRect());
        }
    }
}

void ApplicationDrawerAppGridView::pointerMoved(const QPointF& point)
{
    updateHoveredIcon(motionAllowed() ? hoveredIconID(point) : std::nullopt);
    QPointer<ApplicationDrawerAppGridView> self(this);
    if (AppNameTooltipCoordinator::isSuppressed()) {
        m_visibleTooltipAppID.reset();
        scheduleHoverActions(point);
        return;
    }
    scheduleHoverActions(point);
    if (self)
        scheduleTooltip(point);
}

void ApplicationDrawerAppGridView::pointerLeft()
{
    cancelTooltip();
    m_visibleHoverActionAppID.reset();
    ApplicationDrawerHoverActionWindowService::shared().scheduleHide(this, kHoverBarHideDelay);
    updateHoveredIcon(std::nullopt);
}

void ApplicationDrawerAppGridView::scheduleHoverActions(const QPointF& point)
{
    auto& service = ApplicationDrawerHoverActionWindowService::shared();
    const auto index = tooltipTargetIndex(point);
    QList<ApplicationDrawerHoverAction> actions;
    if (index) {
        const LaunchpadAppInfo app = m_apps[*index].app;
        if (m_visibleHoverActionAppID == app.id)
            return;
        QPointer<ApplicationDrawerAppGridView> self(this);
        if (callbacks.hoverActions)
            actions = callbacks.hoverActions(app);
        if (!self)
            return;
        if (!actions.isEmpty()) {
            m_visibleHoverActionAppID = app.id;
            service.show(actions, this, iconRect(rectForItem(*index)));
            return;
        }
    }
    m_visibleHoverActionAppID.reset();
    service.scheduleHide(this, kHoverBarHideDelay);
}

void ApplicationDrawerAppGridView::scheduleTooltip(const QPointF& point)
{
    if (AppNameTooltipCoordinator::isSuppressed())
        return;
    const auto index = tooltipTargetIndex(point);
    if (!index) {
        cancelTooltip();
        return;
    }
    auto& service = AppNameTooltipWindowService::shared();
    const LaunchpadAppInfo app = m_apps[*index].app;
    if (service.isVisible() && m_visibleTooltipAppID == app.id)
        return;
    if (service.isVisible())
        service.hide();
    m_visibleTooltipAppID = app.id;
    QPointer<ApplicationDrawerAppGridView> self(this);
    const QString text = callbacks.tooltipText ? callbacks.tooltipText(app, groupID) : app.name;
    if (!self)
        return;
    service.show(text, this, iconRect(rectForItem(*index)), tooltipFontSize, tooltipMeasurementFontSize, m_metrics.iconSize, std::nullopt);
}

void ApplicationDrawerAppGridView::cancelTooltip()
{
    m_visibleTooltipAppID.reset();
    auto& service = AppNameTooltipWindowService::shared();
    if (service.isVisible())
        service.hide();
}

void ApplicationDrawerAppGridView::cancelHoverActions()
{
    m_visibleHoverActionAppID.reset();
    auto& service = ApplicationDrawerHoverActionWindowService::shared();
    if (service.visibleAnchorView() == this)
        service.hide(false);
}

void ApplicationDrawerAppGridView::shakeSlot(const QString& appID)
{
    if (IconSlotView* s = slot(appID))
        s->shake();
}

void ApplicationDrawerAppGridView::mousePressEvent(QMouseEvent* event)
{
    // The grid's menus come with the context-menu event after the press; passed on, the press
    // would open the document's blank-area menu under the item's.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF point = event->position();
    const auto index = targetIndex(point);
    m_press.press(point, index ? std::optional<QString>(m_apps[*index].app.id) : std::nullopt);
    cancelTooltip();
    cancelHoverActions();
    event->accept();
}

void ApplicationDrawerAppGridView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = event->position();
    if (!(event->buttons() & Qt::LeftButton)) {
        if (event->buttons() == Qt::NoButton)
            pointerMoved(point);
        return;
    }
    const auto candidate = m_press.dragCandidate(point);
    if (!candidate)
        return;
    const auto index = indexOf(*candidate);
    if (!index)
        return;
    m_press.beginDrag();
    AppNameTooltipWindowService::shared().hide();
    m_visibleTooltipAppID.reset();
    auto& bar = ApplicationDrawerHoverActionWindowService::shared();
    if (bar.visibleAnchorView() == this)
        bar.hide(false);
    if (!allowsDrag) {
        shakeSlot(*candidate);
        return;
    }
    if (callbacks.beginDrag) {
        const LaunchpadAppInfo app = m_apps[*index].app;
        callbacks.beginDrag(app, *index, point, event->globalPosition());
    }
}

void ApplicationDrawerAppGridView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPointF point = event->position();
    const auto index = targetIndex(point);
    const auto clicked = m_press.release(point, index ? std::optional<QString>(m_apps[*index].app.id) : std::nullopt);
    if (!clicked)
        return;
    const LaunchpadAppInfo app = m_apps[*index].app;
    QPointer<ApplicationDrawerAppGridView> self(this);
    // A copy runs: an open that deletes the grid deletes its callbacks with it.
    const auto openApp = callbacks.openApp;
    const bool opened = openApp ? openApp(app) : true;
    if (self && !opened)
        shakeSlot(*clicked);
}

void ApplicationDrawerAppGridView::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu ends the press: the release may never reach the grid.
    m_press.reset();
    const auto index = targetIndex(QPointF(event->pos()));
    QPointer<ApplicationDrawerAppGridView> self(this);
    ActionMenu menu;
    if (!index) {
        cancelTooltip();
        cancelHoverActions();
        if (callbacks.makeBlankMenu)
            menu = callbacks.makeBlankMenu();
    } else {
        cancelHoverActions();
        const LaunchpadAppInfo app = m_apps[*index].app;
        if (callbacks.makeMenu)
            menu = callbacks.makeMenu(app);
    }
    event->accept();
    if (menu.items.isEmpty())
        return;
    const std::function<void()> begin = self ? callbacks.beginContextMenu : std::function<void()>();
    const std::function<void()> end = self ? callbacks.endContextMenu : std::function<void()>();
    if (begin)
        begin();
    // Known before it pops up: the pointer's leave for the menu arrives while it opens.
    QMenu* shown = ActionMenuView::make(menu, nullptr);
    shown->setAttribute(Qt::WA_DeleteOnClose);
    if (self) {
        m_openMenu = shown;
        connect(shown, &QMenu::aboutToHide, this, [this] { m_openMenu.clear(); });
    }
    // The hold ends once, when the menu hides or goes, whether or not the grid is still there.
    auto ended = std::make_shared<bool>(false);
    const auto finish = [ended, end] {
        if (*ended)
            return;
        *ended = true;
        if (end)
            end();
    };
    connect(shown, &QMenu::aboutToHide, shown, finish);
    connect(shown, &QObject::destroyed, shown, finish);
    shown->popup(event->globalPos());
}

void ApplicationDrawerAppGridView::leaveEvent(QEvent* event)
{
    // The pointer goes to our own context menu: the tooltip and the grown icon stay while it is up.
    if (!m_openMenu)
        pointerLeft();
    QWidget::leaveEvent(event);
}

} // namespace quaymark
