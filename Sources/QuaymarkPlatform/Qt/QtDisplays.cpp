#include "Qt/QtDisplays.hpp"

#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Qt/QtScreens.hpp"
#include "Qt/QtWindowEvents.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace quaymark::platform {

QtDisplays::QtDisplays(QObject* parent) : Displays(parent)
{
    QtWindowEvents::install();
    for (auto* screen : QGuiApplication::screens())
        watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        screensChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &QtDisplays::screensChanged);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &QtDisplays::screensChanged);
}

void QtDisplays::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &QtDisplays::screensChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &QtDisplays::screensChanged);
    // The backing scale follows the screen's dots per inch.
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &QtDisplays::screensChanged);
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, &QtDisplays::screensChanged);
}

void QtDisplays::screensChanged()
{
    m_displays.reset();
    Q_EMIT screenParametersChanged();
}

QList<Display> QtDisplays::displays() const
{
    if (!m_displays)
        m_displays = screenDisplays();
    return *m_displays;
}

QList<Display> QtDisplays::screenDisplays()
{
    QList<Display> result;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return result;
    const QRectF primaryTopLeft = primary->geometry();
    // The primary's AppKit frame has its origin at (0, 0) and the same size.
    const QRectF primaryFrame(0, 0, primaryTopLeft.width(), primaryTopLeft.height());
    QList<QScreen*> screens = QGuiApplication::screens();
    screens.removeAll(primary);
    screens.prepend(primary);
    for (auto* screen : screens) {
        Display display;
        display.id = QtScreens::displayID(screen);
        display.name = screen->name();
        display.isPrimary = screen == primary;
        display.backingScale = screen->devicePixelRatio();
        const QRectF geometry = QRectF(screen->geometry()).translated(-primaryTopLeft.topLeft());
        const QRectF available = QRectF(screen->availableGeometry()).translated(-primaryTopLeft.topLeft());
        display.frame = ScreenGeometry::toAppKit(geometry, primaryFrame);
        display.visibleFrame = ScreenGeometry::toAppKit(available, primaryFrame);
        result.append(display);
    }
    return result;
}

std::optional<Display> QtDisplays::primaryDisplay() const
{
    const auto all = displays();
    if (all.isEmpty())
        return std::nullopt;
    return all.first();
}

QPointF QtDisplays::pointerLocation() const
{
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return {};
    const QRectF primaryTopLeft = primary->geometry();
    const QPointF local = QPointF(cursorPosition()) - primaryTopLeft.topLeft();
    return ScreenGeometry::toAppKit(local, QRectF(0, 0, primaryTopLeft.width(), primaryTopLeft.height()));
}

QPoint QtDisplays::cursorPosition() const
{
    const std::optional<quint64> activity = m_pointerActivity ? m_pointerActivity() : std::nullopt;
    const quint64 windowEvents = QtWindowEvents::pointerEvents();
    if (activity && m_cursorActivity == activity && m_cursorWindowEvents == windowEvents && m_cursorAge.isValid()
        && m_cursorAge.elapsed() < kPointerMaximumAge)
        return m_cursor;
    const std::optional<QPoint> read = m_pointerSource ? m_pointerSource() : std::nullopt;
    m_cursor = read ? *read : QCursor::pos();
    m_cursorActivity = activity;
    m_cursorWindowEvents = windowEvents;
    m_cursorAge.start();
    return m_cursor;
}

unsigned QtDisplays::pressedMouseButtons() const
{
    if (m_pressedButtons)
        if (const std::optional<unsigned> held = m_pressedButtons())
            return *held;
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    unsigned result = 0;
    if (buttons & Qt::LeftButton)
        result |= static_cast<unsigned>(MouseButton::Left);
    if (buttons & Qt::RightButton)
        result |= static_cast<unsigned>(MouseButton::Right);
    if (buttons & ~(Qt::LeftButton | Qt::RightButton))
        result |= static_cast<unsigned>(MouseButton::Other);
    return result;
}

std::optional<WindowEvent> QtDisplays::lastWindowEvent() const
{
    return QtWindowEvents::last();
}

std::optional<quint32> QtDisplays::keyWindowDisplay() const
{
    QWindow* focus = QGuiApplication::focusWindow();
    const quint32 id = focus ? QtScreens::displayID(focus->screen()) : 0;
    return id ? std::optional<quint32>(id) : std::nullopt;
}

} // namespace quaymark::platform
