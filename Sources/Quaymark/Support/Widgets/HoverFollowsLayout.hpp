#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace quaymark {

// The toolkit moves hover only with the pointer: a row that a layout, a scroll or a rebuild
// brings under a still pointer is not hovered, and the one moved away stays hovered. This follows
// the program's widgets as they move, show and hide inside the window the pointer is in, and once
// they rest (after the pass of events that moved them) hands that window a pointer motion at the
// pointer's place (the server's) when the widget there is not the hovered one, so hover and what
// hangs on it (a row's card, a tint) follow the widget under the pointer. Nothing while a button is
// held, a pop-up is open or the pointer is in none of the program's windows. X11 only (a Wayland
// client is told no pointer place outside its windows' events). Main thread.
class HoverFollowsLayout final : public QObject {
    Q_OBJECT
public:
    // Follows the application's widgets until the owner goes.
    static HoverFollowsLayout* install(QObject* owner);
    ~HoverFollowsLayout() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit HoverFollowsLayout(QObject* owner);
    void schedule();
    void recheck();

    QPointer<QWindow> m_pointerWindow; // the window the toolkit last had the pointer in
    QPointer<QWidget> m_tried;         // the widget last given a motion there
    bool m_queued = false;
};

} // namespace quaymark
