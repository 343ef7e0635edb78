#pragma once

#include "Support/X11TestServer.hpp"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QSinglePointEvent>
#include <QWindow>

namespace quaymark::testing {

// Whether the program got the X server's pointer event (a motion or a crossing) at a point.
struct ServerPointerEvents : QObject {
    explicit ServerPointerEvents(QPoint at)
        : point(at)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ServerPointerEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (qobject_cast<QWindow*>(watched) && event->spontaneous()
            && (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)) {
            last = static_cast<QSinglePointEvent*>(event)->globalPosition().toPoint();
            ++count;
            arrived = arrived || last == point;
        }
        return false;
    }
    QPoint point;
    bool arrived = false;
    // The pointer events seen and where the last one was, for a wait that failed to say.
    int count = 0;
    QPoint last;
};

// Counts the button releases the program gets from the X server while it lives: a click sent
// through XTest has reached the program once its release came.
struct ServerButtonReleases : QObject {
    ServerButtonReleases() { QCoreApplication::instance()->installEventFilter(this); }
    ~ServerButtonReleases() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (qobject_cast<QWindow*>(watched) && event->spontaneous() && event->type() == QEvent::MouseButtonRelease)
            ++count;
        return false;
    }
    int count = 0;
};

// The pointer moved to a point of the screen through XTest, as a mouse moves it there at once;
// whether the program got the server's event there (at once when the pointer is there already).
inline bool moveServerPointer(XTestKeyboard& user, QPoint global)
{
    if (QCursor::pos() == global)
        return true;
    ServerPointerEvents seen(global);
    user.movePointer(global.x(), global.y());
    return processEventsUntil([&] { return seen.arrived; });
}

} // namespace quaymark::testing
