#include "Support/Style/QuaymarkWindowStyle.hpp"

#include "Qt/QtWindowEvents.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Style/QuaymarkWindowShape.hpp"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <QWindow>

namespace quaymark {


QuaymarkWindowPresentationContext QuaymarkWindowPresentationContext::of(const std::optional<QuaymarkDisplay>& display)
{
    if (!display || display->id == 0)
        return {};
    return {display->id};
}

namespace QuaymarkScreenSelection {

std::optional<QuaymarkDisplay> primary(const QList<QuaymarkDisplay>& displays, std::optional<quint32> mainDisplayID)
{
    if (auto main = byID(displays, mainDisplayID))
        return main;
    if (displays.isEmpty())
        return std::nullopt;
    return displays.first();
}

std::optional<QuaymarkDisplay> byID(const QList<QuaymarkDisplay>& displays, std::optional<quint32> displayID)
{
    if (!displayID)
        return std::nullopt;
    for (const QuaymarkDisplay& display : displays) {
        if (display.id == *displayID)
            return display;
    }
    return std::nullopt;
}

static bool containsHalfOpen(const QRectF& frame, const QPointF& point)
{
    const QRectF r = frame.normalized();
    return point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom();
}

std::optional<QuaymarkDisplay> containing(const QList<QuaymarkDisplay>& displays, const QPointF& point)
{
    for (const QuaymarkDisplay& display : displays) {
        if (containsHalfOpen(display.frame, point))
            return display;
    }
    return std::nullopt;
}

std::optional<QuaymarkDisplay> containing(const QList<QuaymarkDisplay>& displays, const QRectF& rect)
{
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return std::nullopt;
    std::optional<QuaymarkDisplay> best;
    double bestArea = -1;
    for (const QuaymarkDisplay& display : displays) {
        const QRectF overlap = display.frame.normalized().intersected(rect);
        // Touching edges do not intersect.
        if (!(overlap.width() > 0) || !(overlap.height() > 0))
            continue;
        const double area = overlap.width() * overlap.height();
        if (!best || area > bestArea) {
            best = display;
            bestArea = area;
        }
    }
    return best;
}

std::optional<QuaymarkDisplay> recentEvent(const QList<QuaymarkDisplay>& displays, const std::optional<QuaymarkRecentEvent>& event, Duration now,
                                   double maximumAge)
{
    if (!event)
        return std::nullopt;
    const double age = std::chrono::duration<double>(now - event->time).count();
    if (age > maximumAge + 1e-9)
        return std::nullopt;
    return byID(displays, event->windowDisplay);
}

std::optional<QuaymarkDisplay> interaction(const QList<QuaymarkDisplay>& displays, const QuaymarkInteractionInputs& inputs,
                                   std::optional<quint32> mainDisplayID)
{
    if (auto preferred = byID(displays, inputs.preferredWindowDisplay))
        return preferred;
    if (auto fromEvent = recentEvent(displays, inputs.currentEvent, inputs.now, kRecentEventMaximumAge))
        return fromEvent;
    if (inputs.mouseLocation) {
        if (auto underMouse = containing(displays, *inputs.mouseLocation))
            return underMouse;
    }
    if (auto key = byID(displays, inputs.keyWindowDisplay))
        return key;
    return primary(displays, mainDisplayID);
}

std::optional<QuaymarkDisplay> interaction(const platform::Displays& displays, Duration now,
                                           std::optional<quint32> preferredWindowDisplay)
{
    QuaymarkInteractionInputs inputs;
    inputs.preferredWindowDisplay = preferredWindowDisplay;
    inputs.currentEvent = displays.lastWindowEvent();
    inputs.now = now;
    inputs.mouseLocation = displays.pointerLocation();
    inputs.keyWindowDisplay = displays.keyWindowDisplay();
    const auto primary = displays.primaryDisplay();
    return interaction(displays.displays(), inputs, primary ? std::optional<quint32>(primary->id) : std::nullopt);
}

QPointF centredOrigin(const QSizeF& size, const std::optional<QuaymarkDisplay>& display)
{
    const QRectF area = display ? display->visibleFrame : QRectF(0, 0, 1440, 900);
    return QPointF(area.center().x() - size.width() * 0.5, area.center().y() - size.height() * 0.5);
}

} // namespace QuaymarkScreenSelection

namespace QuaymarkWindowStyle {

namespace {

std::optional<quint32> mainDisplayID()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    const quint32 id = QuaymarkScreens::displayID(QGuiApplication::primaryScreen());
    return id ? std::optional<quint32>(id) : std::nullopt;
}

} // namespace

void trackInteractions()
{
    platform::QtWindowEvents::install();
}

std::optional<QuaymarkDisplay> primaryScreen()
{
    return QuaymarkScreenSelection::primary(QuaymarkScreens::displays(), mainDisplayID());
}

std::optional<QuaymarkDisplay> screen(std::optional<quint32> displayID)
{
    return QuaymarkScreenSelection::byID(QuaymarkScreens::displays(), displayID);
}

std::optional<QuaymarkDisplay> screenContaining(const QPointF& point)
{
    return QuaymarkScreenSelection::containing(QuaymarkScreens::displays(), point);
}

std::optional<QuaymarkDisplay> screenContaining(const QRectF& rect)
{
    return QuaymarkScreenSelection::containing(QuaymarkScreens::displays(), rect);
}

std::optional<QuaymarkDisplay> recentEventScreen(double maximumAge)
{
    trackInteractions();
    return QuaymarkScreenSelection::recentEvent(QuaymarkScreens::displays(), platform::QtWindowEvents::last(),
                                                platform::QtWindowEvents::now(), maximumAge);
}

std::optional<QuaymarkDisplay> displayOf(const QWidget* window)
{
    if (!window || !window->window()->isVisible())
        return std::nullopt;
    // A window off every screen has none.
    const QRect frame = window->window()->frameGeometry();
    QScreen* on = QGuiApplication::screenAt(frame.center());
    if (!on)
        return std::nullopt;
    return screen(QuaymarkScreens::displayID(on));
}

std::optional<QuaymarkDisplay> interactionScreen(const QWidget* preferredWindow)
{
    trackInteractions();
    QuaymarkInteractionInputs inputs;
    if (auto preferred = displayOf(preferredWindow))
        inputs.preferredWindowDisplay = preferred->id;
    inputs.currentEvent = platform::QtWindowEvents::last();
    inputs.now = platform::QtWindowEvents::now();
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        inputs.mouseLocation = QuaymarkScreens::toAppKit(QPointF(QCursor::pos()));
    if (auto key = displayOf(QApplication::activeWindow()))
        inputs.keyWindowDisplay = key->id;
    return QuaymarkScreenSelection::interaction(QuaymarkScreens::displays(), inputs, mainDisplayID());
}

QuaymarkWindowPresentationContext currentContext(const QWidget* preferredWindow)
{
    return QuaymarkWindowPresentationContext::of(interactionScreen(preferredWindow));
}

QScreen* qtScreen(const std::optional<QuaymarkDisplay>& display)
{
    return display ? QuaymarkScreens::screen(display->id) : nullptr;
}

void begin(QFileDialog* dialog, const std::optional<QuaymarkDisplay>& display, std::function<void(int result)> completion)
{
    if (!dialog)
        return;
    const std::optional<QuaymarkDisplay> target = display ? display : interactionScreen();
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setWindowModality(Qt::NonModal);
    const QSizeF size = dialog->size();
    const QPointF origin = QuaymarkScreenSelection::centredOrigin(size, target);
    const QRectF frame = QuaymarkScreens::toTopLeft(QRectF(origin, size));
    if (QScreen* screen = qtScreen(target))
        dialog->setScreen(screen);
    dialog->setGeometry(frame.toRect());
    auto done = std::make_shared<std::function<void(int)>>(std::move(completion));
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int result) {
        QMetaObject::invokeMethod(
            dialog,
            [done, result] {
                if (*done) {
                    auto call = std::move(*done);
                    *done = nullptr;
                    call(result);
                }
            },
            Qt::QueuedConnection);
    });
    QMetaObject::invokeMethod(dialog, [dialog] { dialog->open(); }, Qt::QueuedConnection);
}

void presentAlert(QWidget* alert)
{
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowFlag(Qt::WindowStaysOnTopHint);
    alert->adjustSize();
    bringToFront(alert, interactionScreen(), true);
}

void bringToFront(QWidget* window, const std::optional<QuaymarkDisplay>& display, bool windowTakesFocus)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    const QSizeF size(window->size());
    const QPointF origin = QuaymarkScreenSelection::centredOrigin(size, display);
    if (QScreen* target = qtScreen(display))
        window->setScreen(target);
    window->setGeometry(QuaymarkScreens::toTopLeft(QRectF(origin, size)).toRect());
    window->show();
    window->raise();
    window->activateWindow();
    if (!windowTakesFocus)
        return;
    if (QWidget* focus = window->focusWidget(); focus && focus != window)
        focus->clearFocus();
    window->setFocus(Qt::OtherFocusReason);
}

void keepInFrontOf(QWidget* window, const QWidget* owner)
{
    if (!window || !owner || window == owner || !window->isWindow())
        return;
    QWindow* ownerHandle = owner->window()->windowHandle();
    if (!ownerHandle)
        return;
    window->winId(); // the window's native handle, to belong to the owner
    QWindow* handle = window->windowHandle();
    if (!handle || handle == ownerHandle || handle->transientParent() == ownerHandle)
        return;
    // The window manager reads the owner when the window maps.
    const bool shown = window->isVisible();
    if (shown)
        window->hide();
    handle->setTransientParent(ownerHandle);
    if (shown)
        window->show();
}

void configureStandardWindow(QWidget* window, const QSize& contentSize)
{
    if (!window)
        return;
    // Borderless, above floating windows, on every workspace, no taskbar entry.
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setFixedSize(contentSize);
    window->setFocusPolicy(Qt::StrongFocus);
}

} // namespace QuaymarkWindowStyle

QuaymarkStandardPanel::QuaymarkStandardPanel(const QSize& contentSize, QWidget* parent) : QWidget(parent)
{
    QuaymarkWindowStyle::configureStandardWindow(this, contentSize);
}

void QuaymarkStandardPanel::mousePressEvent(QMouseEvent* event)
{
    // Movable by its background.
    if (event->button() == Qt::LeftButton)
        m_dragOffset = event->globalPosition() - QPointF(frameGeometry().topLeft());
    QWidget::mousePressEvent(event);
}

void QuaymarkStandardPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragOffset && (event->buttons() & Qt::LeftButton))
        move((event->globalPosition() - *m_dragOffset).toPoint());
    QWidget::mouseMoveEvent(event);
}

void QuaymarkStandardPanel::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragOffset.reset();
    QWidget::mouseReleaseEvent(event);
}

QuaymarkStandardWindowBackground::QuaymarkStandardWindowBackground(QWidget* content, QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        layout->addWidget(content);
    QuaymarkThemeTint::attach(this);
    QuaymarkThemeBinding::repaintOnChange(this);
}

void QuaymarkStandardWindowBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(path, QuaymarkThemeColors::windowBackground().resolve());
    // Without a compositing manager no shadow sets the window off what lies behind: an edge does.
    if (QuaymarkWindowShape::isShaping()) {
        QPainterPath edge;
        edge.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5, kCornerRadius - 0.5);
        painter.strokePath(edge, QPen(QuaymarkThemeColors::menuBorder().resolve(), 1));
    }
}

} // namespace quaymark
