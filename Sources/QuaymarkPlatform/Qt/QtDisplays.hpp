#pragma once

#include "Platform/Workspace/Displays.hpp"

#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>

#include <functional>

class QScreen;

namespace quaymark::platform {

// The displays of a real desktop as Qt sees them: its screens (the primary first), the pointer
// from QCursor, the buttons Qt knows to be held, the program's focus window and the last input
// event of its windows (QtWindowEvents, recording from construction on). With a pointer activity
// count (a monitor that sees every move), the pointer is asked of the window system again only
// once something moved, the program's windows had input, or kPointerMaximumAge passed: a pointer
// at rest costs no round trip per look. The screens are read once and again only after Qt
// announces a change of them; every look in between shares the same list. Main thread.
class QtDisplays final : public Displays {
    Q_OBJECT
public:
    static constexpr qint64 kPointerMaximumAge = 1000; // milliseconds

    explicit QtDisplays(QObject* parent = nullptr);

    // The count that changes with every pointer move and button anywhere (EventMonitor's
    // pointerActivity); none, or nothing from it: the pointer is asked at every look.
    void setPointerActivity(std::function<std::optional<quint64>()> activity) { m_pointerActivity = std::move(activity); }
    // Where a look that asks reads the pointer instead of QCursor, in the same coordinates (a
    // connection whose answer the main thread reads itself); nothing from it: QCursor.
    void setPointerSource(std::function<std::optional<QPoint>()> source) { m_pointerSource = std::move(source); }

    // Where the held buttons are read instead of Qt (which knows only its own windows' presses),
    // as `MouseButton` bits; nothing from it: Qt's.
    void setPressedButtonsSource(std::function<std::optional<unsigned>()> source) { m_pressedButtons = std::move(source); }

    QList<Display> displays() const override;
    std::optional<Display> primaryDisplay() const override;
    QPointF pointerLocation() const override;
    unsigned pressedMouseButtons() const override;
    std::optional<WindowEvent> lastWindowEvent() const override;
    std::optional<quint32> keyWindowDisplay() const override;

    // Qt's screens now, the primary first, in AppKit coordinates (empty without a primary screen).
    static QList<Display> screenDisplays();

private:
    void watch(QScreen* screen);
    void screensChanged();
    QPoint cursorPosition() const;

    std::function<std::optional<quint64>()> m_pointerActivity;
    std::function<std::optional<QPoint>()> m_pointerSource;
    std::function<std::optional<unsigned>()> m_pressedButtons;
    // The screens as last read; none until read, and none again after a change.
    mutable std::optional<QList<Display>> m_displays;
    // The last answer and what it was read at.
    mutable QPoint m_cursor;
    mutable std::optional<quint64> m_cursorActivity;
    mutable quint64 m_cursorWindowEvents = 0;
    mutable QElapsedTimer m_cursorAge;
};

} // namespace quaymark::platform
