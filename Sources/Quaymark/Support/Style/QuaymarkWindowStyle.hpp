#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Workspace/Displays.hpp"
#include "Support/QuaymarkScreens.hpp"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QFileDialog;
class QScreen;

namespace quaymark {

// A display captured at a user action and resolved later (after a task or a permission check):
// only the display number, so it stays valid after displays change.
struct QuaymarkWindowPresentationContext {
    std::optional<quint32> displayID;

    static QuaymarkWindowPresentationContext of(const std::optional<QuaymarkDisplay>& display);
    bool operator==(const QuaymarkWindowPresentationContext&) const = default;
};

// The last input event one of the program's windows received, for the interaction screen.
using QuaymarkRecentEvent = platform::WindowEvent;

// What decides the display the user is working on, in order of precedence.
struct QuaymarkInteractionInputs {
    std::optional<quint32> preferredWindowDisplay;
    std::optional<QuaymarkRecentEvent> currentEvent;
    Duration now{0};
    std::optional<QPointF> mouseLocation; // AppKit screen coordinates
    std::optional<quint32> keyWindowDisplay;
};

// Which display a window opens on. Frames are AppKit screen coordinates (origin at the bottom left
// of the primary display, y up); every walk follows the display list's order.
namespace QuaymarkScreenSelection {

inline constexpr double kRecentEventMaximumAge = 0.8;

// The display whose number is mainDisplayID, else the first one; none for an empty list.
std::optional<QuaymarkDisplay> primary(const QList<QuaymarkDisplay>& displays, std::optional<quint32> mainDisplayID);
std::optional<QuaymarkDisplay> byID(const QList<QuaymarkDisplay>& displays, std::optional<quint32> displayID);
// Minimum edges belong to a frame, maximum edges do not.
std::optional<QuaymarkDisplay> containing(const QList<QuaymarkDisplay>& displays, const QPointF& point);
// The largest overlap; among equal overlaps the earliest; none for an empty rectangle.
std::optional<QuaymarkDisplay> containing(const QList<QuaymarkDisplay>& displays, const QRectF& rect);
// The current event's window display when the event is at most maximumAge seconds old.
std::optional<QuaymarkDisplay> recentEvent(const QList<QuaymarkDisplay>& displays, const std::optional<QuaymarkRecentEvent>& event,
                                             Duration now, double maximumAge);
// Preferred window, a current event at most 0.8 s old, the mouse, the key window, the primary.
std::optional<QuaymarkDisplay> interaction(const QList<QuaymarkDisplay>& displays, const QuaymarkInteractionInputs& inputs,
                                             std::optional<quint32> mainDisplayID);
// The same among a platform's displays, from their pointer, last window event and key window;
// `now` is the monotonic time of the clock the event times come from.
std::optional<QuaymarkDisplay> interaction(const platform::Displays& displays, Duration now,
                                             std::optional<quint32> preferredWindowDisplay = std::nullopt);
// Where an open or save panel of `size` goes: centred on the display's visible frame, or on a
// 1440 x 900 area at the origin when there is no display.
QPointF centredOrigin(const QSizeF& size, const std::optional<QuaymarkDisplay>& display);

} // namespace QuaymarkScreenSelection

// The same decisions for the program's own (Qt) screens and windows.
namespace QuaymarkWindowStyle {

std::optional<QuaymarkDisplay> primaryScreen();
std::optional<QuaymarkDisplay> screen(std::optional<quint32> displayID);
std::optional<QuaymarkDisplay> screenContaining(const QPointF& appKitPoint);
std::optional<QuaymarkDisplay> screenContaining(const QRectF& appKitRect);
std::optional<QuaymarkDisplay> recentEventScreen(double maximumAge);
std::optional<QuaymarkDisplay> interactionScreen(const QWidget* preferredWindow = nullptr);
// The interaction screen as a context, the usual capture at a user action.
QuaymarkWindowPresentationContext currentContext(const QWidget* preferredWindow = nullptr);

// The Qt screen of a display, for placing a window.
QScreen* qtScreen(const std::optional<QuaymarkDisplay>& display);
std::optional<QuaymarkDisplay> displayOf(const QWidget* window);

// Starts recording the input events of the program's windows (done on first use anyway).
void trackInteractions();

// Presents an open or save dialog free-standing (not as a sheet) centred on the display (else the
// interaction screen); completion gets the result on a later turn of the event loop, exactly once.
void begin(QFileDialog* dialog, const std::optional<QuaymarkDisplay>& display, std::function<void(int result)> completion);

// The standard secondary window: borderless, translucent, shadowed, movable by its background,
// kept when closed, of a fixed size, one level above floating windows, on every workspace.
void configureStandardWindow(QWidget* window, const QSize& contentSize);

// Restored if minimised, centred on the display (1440 x 900 without one), shown, raised and
// activated; with windowTakesFocus the window itself holds the keyboard rather than a control in it.
void bringToFront(QWidget* window, const std::optional<QuaymarkDisplay>& display, bool windowTakesFocus = false);

// An alert the program shows of its own accord: deleted when closed, above other windows, sized to
// its texts and brought to the front on the screen of the user's last interaction, with the focus.
void presentAlert(QWidget* alert);

// Keeps a window opened from another (a drawer) in front of it where a window manager stacks the
// windows (X11): the window belongs to its owner (WM_TRANSIENT_FOR), so raising the owner keeps it
// above. Both float (_NET_WM_STATE_ABOVE), so their layer alone cannot say which goes in front.
// Call before the window shows; it is shown again when it was already on screen for another owner.
// No owner, or the window itself: nothing changes.
void keepInFrontOf(QWidget* window, const QWidget* owner);

} // namespace QuaymarkWindowStyle

// The standard secondary window (a QWidget top level configured as above).
class QuaymarkStandardPanel : public QWidget {
    Q_OBJECT
public:
    explicit QuaymarkStandardPanel(const QSize& contentSize, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QPointF> m_dragOffset;
};

// The standard window background: a rounded rectangle of radius 22 in the window background
// colour, transparent outside, with the dark-mode accent tint. Put the content inside it.
class QuaymarkStandardWindowBackground : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCornerRadius = 22;
    explicit QuaymarkStandardWindowBackground(QWidget* content, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quaymark
