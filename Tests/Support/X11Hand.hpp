#pragma once

#include "Support/X11TestServer.hpp"

#include <QByteArray>
#include <QList>
#include <QPoint>

#include <functional>
#include <optional>

class QWidget;

namespace quaymark::testing {

// A user's hand on the X display the test program's own windows show on (through xcb): the
// pointer moved along a path through XTest onto what a test names on screen, a button pressed and
// released there, keys typed to the window that holds the keyboard. Each step waits until the
// toolkit has the pointer where the server put it, then runs the test's own step (its loop and
// clock): a busy machine slows the test, never the hand.
class X11Hand {
public:
    explicit X11Hand(const QByteArray& display);

    bool isConnected() const { return m_server.isConnected(); }
    XTestKeyboard& server() { return m_server; }

    // Where a shown widget's point (its centre by default) is on the screen: its place in its
    // top-level window, mapped through where the X server has that window (a window manager's
    // frame puts it where the toolkit may not have heard yet); nullopt when it does not show or
    // lies past the screen.
    std::optional<QPoint> onScreen(const QWidget& widget, std::optional<QPoint> point = std::nullopt);
    // The pointer moved from where the server has it to `to`, `stride` pixels a step.
    void moveTo(QPoint to, const std::function<void()>& step, int stride = 8);
    // The pointer moved onto the widget's centre (or its point); whether the widget showed.
    bool moveOnto(const QWidget& widget, const std::function<void()>& step, std::optional<QPoint> point = std::nullopt);
    // A press and release of the button where the pointer is.
    void click(const std::function<void()>& step, quint8 button = 1);
    // The pointer moved onto the widget's centre, then a click there; whether the widget showed.
    bool click(const QWidget& widget, const std::function<void()>& step, quint8 button = 1);
    // The key (a keysym), with these modifier keysyms held, typed once the server gives the
    // keyboard to a window of the program with this process id; whether it did within the bound.
    bool typeTo(qint64 pid, quint32 keysym, const QList<quint32>& modifiers, const std::function<void()>& step,
                int milliseconds = 30000);

private:
    // Whether the window holding the server's keyboard focus is one of the process's.
    bool focusIsWith(qint64 pid);

    XTestKeyboard m_server;
};

} // namespace quaymark::testing
