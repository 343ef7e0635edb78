#pragma once

#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace quaymark {

namespace IconDragImage {
// Where a lifted icon scales to: 1.14 times the tile's size about its centre.
inline constexpr double kLiftScale = 1.14;
// The frame of an item's drag image: 7 % larger on every side while small animations may run,
// the item's own frame otherwise.
QRectF frame(const QRectF& around);
// The same with motion given, for callers that already read it.
QRectF frame(const QRectF& around, bool motionAllowed);
} // namespace IconDragImage

// The image that follows the pointer during an icon drag, as a dock's does: a frameless,
// click-through floating window that never takes focus, above the program's other windows,
// keeping the point where the item was grabbed under the pointer. Frames are in Qt global
// coordinates. Its type is a tool tip's, not a plain tool window's: the window manager leaves
// it alone (on X11 it is override-redirect), so each drag frame moves it directly rather than
// through a request to the manager, and no platform activates it when it shows (a tool window
// shown there took the focus from the panel, which then hid).
class IconDragWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr Qt::WindowFlags kWindowFlags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                                                    | Qt::WindowTransparentForInput | Qt::WindowStaysOnTopHint
                                                    | Qt::NoDropShadowWindowHint;

    explicit IconDragWindow(QWidget* parent = nullptr);

    // Shows `image` over `frame`; `grab` is where the item was taken, as fractions of its size.
    void present(const QPixmap& image, const QRectF& frame, QPointF grab);
    // Moves the image so that the grab point lies at `pointer`.
    void follow(QPointF pointer);
    // Puts the image at `frame` at once (its size may change).
    void place(const QRectF& frame);
    // A rounded backdrop of this corner radius under the image; none: the image alone.
    void setBackdropCornerRadius(std::optional<double> radius);
    std::optional<double> backdropCornerRadius() const { return m_backdropRadius; }
    // The window's opacity, 1 opaque; where the platform cannot fade windows only recorded.
    void setFade(double opacity);
    double fade() const { return m_fade; }
    void dismiss();

    bool isPresented() const { return m_presented; }
    // Where the image is drawn now.
    QRectF imageFrame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void reshape();

    QPixmap m_image;
    QRectF m_frame;
    QPointF m_grab;
    std::optional<double> m_backdropRadius;
    double m_fade = 1;
    bool m_presented = false;
};

} // namespace quaymark
