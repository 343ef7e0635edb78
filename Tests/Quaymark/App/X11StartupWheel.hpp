#pragma once

// A wheel turned over a widget of the started program through the X server: the pointer brought
// onto the widget as a hand rests on it, then a notch of the wheel as the server makes it
// (button 4 up, 5 down, 6 left, 7 right: a press and a release where the pointer is).
#include "Quaymark/App/X11StartupHover.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QWidget>
#include <QWindow>

namespace quaymark::testing {

// Counts the wheel events the program gets from the X server while it lives.
struct ServerWheelEvents : QObject {
    ServerWheelEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~ServerWheelEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (qobject_cast<QWindow*>(watched) && event->spontaneous() && event->type() == QEvent::Wheel)
            ++count;
        return false;
    }
    int count = 0;
};

enum class WheelNotch : quint8 { up = 4, down = 5, left = 6, right = 7 };

// One notch of the wheel with the pointer resting on that point of the widget; whether the
// program got the server's wheel event. Says what it met when it did not.
inline bool wheelOn(X11StartupUser& user, QWidget* widget, QPoint point, WheelNotch notch)
{
    if (!hoverOn(user, widget, point))
        return false;
    ServerWheelEvents wheels;
    user.click(quint8(notch));
    if (user.stepUntil([&] { return wheels.count > 0; }))
        return true;
    qWarning("wheelOn: no wheel event after button %d at %d,%d", int(notch), QCursor::pos().x(), QCursor::pos().y());
    return false;
}

} // namespace quaymark::testing
