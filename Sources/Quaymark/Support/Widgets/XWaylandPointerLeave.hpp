#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWindow>

#include <functional>
#include <optional>

namespace quaymark {

// Where the program's windows go through XWayland, the X server learns of the pointer only over
// X11 windows: once the pointer leaves one of the program's windows for a Wayland window, X keeps
// it where it last saw it, inside the window left, with no X window under it. On such a leave
// (the window's Leave event, X naming no window under the pointer while it is still inside the
// window's frame, or naming another X11 window there but never seeing the pointer move) the pointer's look is a point just past the window's nearest side, until the
// pointer enters one of the program's windows again or X sees it move. The panel then hides as it
// does over an X11 window. Main thread.
class XWaylandPointerLeave final : public QObject {
    Q_OBJECT
public:
    explicit XWaylandPointerLeave(QObject* parent = nullptr);

    // The pointer's look from what X says (logical pixels): X's own, or the point past the window
    // left while X still has the pointer inside it.
    QPoint seen(QPoint fromX);

    // The point just past the frame's side nearest to the point (the side the pointer crossed),
    // of the sides with that point on one of the screens (logical pixels) where any is.
    static QPoint pastNearestSide(const QRect& frame, QPoint inside, const QList<QRect>& screens = {});

    // Where the compositor can tell when the pointer left a window that X is not told of (KWin):
    // armed with the frame (X's pixels) of each of the program's windows the pointer enters.
    void setCompositorWatch(std::function<void(const QRect&)> arm);
    // The compositor saw the pointer leave the window last entered: as a leave X did not send.
    void compositorSawLeave();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void noteLeave(QWindow* window);
    void armFor(QWindow* window);

    struct Away {
        QRect frame;    // the window left, where X still has the pointer
        QPoint outside; // what is told instead
    };
    std::optional<Away> m_away;
    // Counts entries and leaves: a leave's later check is dropped after either.
    quint64 m_leaveGeneration = 0;
    std::function<void(const QRect&)> m_arm;
    QPointer<QWindow> m_entered;
};

} // namespace quaymark
