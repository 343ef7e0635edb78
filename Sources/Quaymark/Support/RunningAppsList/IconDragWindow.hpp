#pragma once

#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace quaymark {

namespace IconDragImage {
// The frame of an item's drag image: 7 % larger on every side while small animations may run,
// the item's own frame otherwise.
QRectF frame(const QRectF& around);
} // namespace IconDragImage

// The image that follows the pointer during an icon drag, as a dock's does: a floating window
// that takes no input and keeps the point where the item was grabbed under the pointer. Frames
// are in Qt global coordinates.
class IconDragWindow : public QWidget {
    Q_OBJECT
public:
    explicit IconDragWindow(QWidget* parent = nullptr);

    // Shows `image` over `frame`; `grab` is where the item was taken, as fractions of its size.
    void present(const QPixmap& image, const QRectF& frame, QPointF grab);
    // Moves the image so that the grab point lies at `pointer`.
    void follow(QPointF pointer);
    void dismiss();

    bool isPresented() const { return m_presented; }
    // Where the image is drawn now.
    QRectF imageFrame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_image;
    QRectF m_frame;
    QPointF m_grab;
    bool m_presented = false;
};

} // namespace quaymark
