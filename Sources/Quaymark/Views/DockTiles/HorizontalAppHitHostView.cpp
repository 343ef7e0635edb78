#include "Views/DockTiles/HorizontalAppHitHostView.hpp"

#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Support/RunningAppsList/IconFlight.hpp"
#include "Views/DockTiles/AppContextMenuPresentation.hpp"
#include "Views/DockTiles/WindowRowDragPreviewIconRenderer.hpp"
#include "Views/RunningAppsList/Drag/QuaymarkDragProvider.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"

#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QWindow>

#include <cmath>
#include <utility>

namespace quaymark {

namespace {

const char* const horizontalHitHostObjectName = "horizontalAppHitHostView";

QRect hitHostCentredSquare(const QRect& frame)
{
    const int side = std::min(frame.width(), frame.height());
    return QRect(frame.x() + (frame.width() - side) / 2, frame.y() + (frame.height() - side) / 2, side, side);
}

QImage hitHostTileIconImage(const RunningAppInfo& app, int side)
{
    const QIcon icon = app.icon && !app.icon->isNull() ? *app.icon
                                                       : QIcon::fromTheme(QStringLiteral("application-x-executable"));
    return icon.isNull() ? QImage() : icon.pixmap(std::max(side, 1)).toImage();
}

} // namespace

HorizontalAppHitHostView::HorizontalAppHitHostView(HorizontalTileStrip& strip)
    : MenuGestureHost(strip, horizontalHitHostObjectName)
    , m_strip(&strip)
{
    // The strip's icon drag ended: the next press starts afresh.
    connect(&strip, &HorizontalTileStrip::dragActiveChanged, this, [this](bool dragging) {
        if (!dragging && m_isDraggingApp)
            reset();
    });
}

HorizontalAppHitHostView* HorizontalAppHitHostView::of(const HorizontalTileStrip& strip)
{
    return find<HorizontalAppHitHostView>(strip, horizontalHitHostObjectName);
}

HorizontalAppHitHostView* HorizontalAppHitHostView::install(HorizontalTileStrip& strip, Environment environment)
{
    HorizontalAppHitHostView* host = findOrMake<HorizontalAppHitHostView>(strip, horizontalHitHostObjectName);
    host->setEnvironment(std::move(environment));
    return host;
}

std::optional<RunningAppInfo> HorizontalAppHitHostView::appAt(QPoint point) const
{
    if (!m_strip || m_strip->isDragging())
        return std::nullopt;
    const int index = m_strip->tileIndexAt(point);
    const RunningAppInfo* app = m_strip->tileApp(index);
    if (!app)
        return std::nullopt;
    const QStringList& keys = m_strip->tileKeys();
    if (index < keys.size() && keys[index] == UnifiedDockOrder::trashKey())
        return std::nullopt;
    return *app;
}

bool HorizontalAppHitHostView::eventFilter(QObject* watched, QEvent* event)
{
    // Compared as widgets: the strip's own destructor has run by the time its children go, and
    // each child's removal still comes here.
    if (watched != m_target)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        notePress(false);
        m_passesContextMenu = false;
        const QPoint point = mouse->position().toPoint();
        const std::optional<RunningAppInfo> app = appAt(point);
        return app && press(*app, point, mouse->button(), mouse->modifiers());
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        return move(mouse->position().toPoint(), mouse->buttons());
    }
    case QEvent::MouseButtonRelease:
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && release();
    case QEvent::ContextMenu: {
        if (isContextMenuAfterPress(event))
            return true;
        if (std::exchange(m_passesContextMenu, false))
            return false;
        auto* context = static_cast<QContextMenuEvent*>(event);
        if (context->reason() != QContextMenuEvent::Mouse)
            return false; // the keyboard's menu key: the strip's own
        // A window system that sends only the context-menu event.
        const std::optional<RunningAppInfo> app = appAt(context->pos());
        if (!app)
            return false;
        return menuGesture(*app, context->pos(), true);
    }
    case QEvent::Hide:
        reset();
        return false;
    default:
        return false;
    }
}

bool HorizontalAppHitHostView::press(const RunningAppInfo& app, QPoint point, Qt::MouseButton button,
                                     Qt::KeyboardModifiers modifiers)
{
    if (button == Qt::RightButton) {
        const bool opened = menuGesture(app, point, true);
        notePress(opened);
        m_passesContextMenu = !opened;
        return opened;
    }
    if (button != Qt::LeftButton)
        return false;
    if ((modifiers & Qt::ControlModifier) && menuGesture(app, point, false))
        return true;
    if (m_environment.clickBegan)
        m_environment.clickBegan();
    m_pressedApp = app;
    m_mouseDownPoint = point;
    m_isDraggingApp = false;
    m_suppressActivationOnMouseUp = false;
    return true;
}

bool HorizontalAppHitHostView::move(QPoint point, Qt::MouseButtons buttons)
{
    // One press starts at most one drag; the strip follows the pointer once it has.
    if (m_isDraggingApp || !m_pressedApp || !m_mouseDownPoint || !(buttons & Qt::LeftButton))
        return false;
    const QPoint delta = point - *m_mouseDownPoint;
    if (std::hypot(double(delta.x()), double(delta.y())) < kDragDistance)
        return false;
    startDrag(*m_pressedApp, point);
    return false;
}

bool HorizontalAppHitHostView::release()
{
    if (!m_mouseDownPoint) {
        reset();
        return false;
    }
    const bool activates = m_pressedApp && !m_isDraggingApp && !m_suppressActivationOnMouseUp;
    const std::optional<RunningAppInfo> app = m_pressedApp;
    const bool stripDrags = m_strip && m_strip->isDragging();
    reset();
    if (activates)
        activateApp(*app);
    // The strip's drag lands where the release is.
    return !stripDrags;
}

void HorizontalAppHitHostView::reset()
{
    m_pressedApp.reset();
    m_mouseDownPoint.reset();
    m_isDraggingApp = false;
    m_suppressActivationOnMouseUp = false;
}

void HorizontalAppHitHostView::startDrag(const RunningAppInfo& app, QPoint point)
{
    m_isDraggingApp = true;
    m_suppressActivationOnMouseUp = true;
    const bool inWindow = m_strip->window() && m_strip->window()->windowHandle();
    if (inWindow && m_strip->allowsReorder()) {
        // The icon is held where the pointer is now, not where the press was.
        m_strip->beginDrag(app, point);
        if (m_strip->isDragging())
            return;
    }
    startNativeDrag(app);
}

void HorizontalAppHitHostView::startNativeDrag(const RunningAppInfo& app)
{
    const int index = m_strip->tileIndexAt(*m_mouseDownPoint);
    const QRect square = hitHostCentredSquare(m_strip->tileFrame(index));
    const double ratio = m_strip->devicePixelRatioF();
    const QImage image = WindowRowDragPreviewIconRenderer::renderedImage(
        hitHostTileIconImage(app, int(std::ceil(square.width() * ratio))), square.width(), kPreviewIconVisibleScale, ratio);
    QPointer<HorizontalAppHitHostView> self(this);
    auto* drag = new QDrag(m_strip);
    drag->setMimeData(QuaymarkDragProvider::runningAppPasteboardItem(app).release());
    drag->setPixmap(QPixmap::fromImage(image));
    drag->setHotSpot(*m_mouseDownPoint - square.topLeft());
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    if (!self)
        return;
    // A release that still arrives for this press does not activate; the next press resets.
    m_pressedApp.reset();
    m_mouseDownPoint.reset();
    m_isDraggingApp = false;
}

void HorizontalAppHitHostView::activateApp(const RunningAppInfo& app)
{
    // After the event that asked for it has been handled.
    QPointer<HorizontalAppHitHostView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, app] {
            if (!self)
                return;
            if (self->m_environment.prepareForContentActivation)
                self->m_environment.prepareForContentActivation();
            if (self->m_environment.activateLikeDock)
                self->m_environment.activateLikeDock(app);
        },
        Qt::QueuedConnection);
}

bool HorizontalAppHitHostView::menuGesture(const RunningAppInfo& app, QPoint point, bool notesMenuSource)
{
    if (notesMenuSource)
        noteMenuSource(app, point);
    if (m_environment.presentAppMenuIfVisible && m_environment.presentAppMenuIfVisible(app.id, m_strip, QPointF(point)))
        return true;
    if (m_environment.clickBegan)
        m_environment.clickBegan();
    return showMenu(app, point);
}

void HorizontalAppHitHostView::noteMenuSource(const RunningAppInfo& app, QPoint point) const
{
    if (!m_strip || !m_strip->window() || !m_strip->window()->windowHandle())
        return;
    const QRect square = hitHostCentredSquare(m_strip->tileFrame(m_strip->tileIndexAt(point)));
    IconFlight::Source source;
    source.id = app.id;
    if (app.bundleURL)
        source.path = app.bundleURL->path();
    source.frame = QRectF(m_strip->mapToGlobal(square.topLeft()), QSizeF(square.size()));
    const QImage image = hitHostTileIconImage(app, int(std::ceil(square.width() * m_strip->devicePixelRatioF())));
    if (!image.isNull())
        source.image = image;
    IconFlight::menuSource = std::move(source);
}

bool HorizontalAppHitHostView::showMenu(const RunningAppInfo& app, QPoint point)
{
    QMenu* menu = m_environment.makeMenu ? m_environment.makeMenu(app) : nullptr;
    if (!menu)
        return false;
    m_shownMenu = menu;
    popUpAppContextMenu(menu, m_strip, QPointF(point));
    return true;
}

} // namespace quaymark
