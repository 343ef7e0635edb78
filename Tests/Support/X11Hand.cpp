#include "Support/X11Hand.hpp"

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>

namespace quaymark::testing {

X11Hand::X11Hand(const QByteArray& display) : m_server(display) {}

std::optional<QPoint> X11Hand::onScreen(const QWidget& widget, std::optional<QPoint> point)
{
    const QWidget* window = widget.window();
    if (!widget.isVisible() || !window->windowHandle())
        return std::nullopt;
    const std::optional<QPoint> origin = m_server.rootOrigin(quint32(window->winId()));
    if (!origin)
        return std::nullopt;
    const QPoint at = *origin + widget.mapTo(window, point.value_or(widget.rect().center()));
    // A place past the screen (a row scrolled out of the list's view) does not show.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && !screen->geometry().contains(at))
        return std::nullopt;
    return at;
}

void X11Hand::moveTo(QPoint to, const std::function<void()>& step, int stride)
{
    m_server.movePointerAlong({m_server.pointerPosition(), to}, stride, [&](QPoint) {
        // Where the server put it: a point past the screen's side is held at that side.
        const QPoint at = m_server.pointerPosition();
        const QDeadlineTimer deadline(30000);
        while (QCursor::pos() != at && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        step();
    });
}

bool X11Hand::moveOnto(const QWidget& widget, const std::function<void()>& step, std::optional<QPoint> point)
{
    const std::optional<QPoint> target = onScreen(widget, point);
    if (!target)
        return false;
    moveTo(*target, step);
    return true;
}

void X11Hand::click(const std::function<void()>& step, quint8 button)
{
    m_server.pressButton(button, true);
    step();
    m_server.pressButton(button, false);
    step();
}

bool X11Hand::click(const QWidget& widget, const std::function<void()>& step, quint8 button)
{
    if (!moveOnto(widget, step))
        return false;
    click(step, button);
    return true;
}

bool X11Hand::focusIsWith(qint64 pid)
{
    const quint32 focus = m_server.inputFocus();
    return focus > 1 && m_server.windowPid(focus) == pid;
}

bool X11Hand::typeTo(qint64 pid, quint32 keysym, const QList<quint32>& modifiers, const std::function<void()>& step,
                     int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!focusIsWith(pid) && !deadline.hasExpired()) {
        step();
        QThread::msleep(5);
    }
    if (!focusIsWith(pid))
        return false;
    for (const quint32 modifier : modifiers)
        m_server.press(modifier);
    m_server.press(keysym);
    step();
    m_server.release(keysym);
    for (auto modifier = modifiers.crbegin(); modifier != modifiers.crend(); ++modifier)
        m_server.release(*modifier);
    step();
    return true;
}

} // namespace quaymark::testing
