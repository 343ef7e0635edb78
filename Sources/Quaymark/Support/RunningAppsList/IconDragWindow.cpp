#include "Support/RunningAppsList/IconDragWindow.hpp"

#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkWindowShadow.hpp"

#include <QBitmap>
#include <QPainter>

#include <cmath>

namespace quaymark {

namespace IconDragImage {
QRectF frame(const QRectF& around)
{
    if (!QuaymarkMotion::smallAnimationsAllowed())
        return around;
    const double dx = around.width() * 0.07;
    const double dy = around.height() * 0.07;
    return around.adjusted(-dx, -dy, dx, dy);
}
} // namespace IconDragImage

IconDragWindow::IconDragWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                          | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void IconDragWindow::present(const QPixmap& image, const QRectF& frame, QPointF grab)
{
    m_image = image;
    m_frame = frame;
    m_grab = grab;
    m_presented = true;
    setGeometry(frame.toAlignedRect());
    // Where nothing is composited (a bare X server) transparent pixels would show black: the window
    // takes the image's shape instead. The shadows go by the same test.
    if (QuaymarkWindowShadow::paintedByProgram()) {
        clearMask();
    } else {
        QImage shape(size(), QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        QPainter painter(&shape);
        painter.drawPixmap(QRectF(m_frame.topLeft() - QPointF(geometry().topLeft()), m_frame.size()), m_image,
                           QRectF(QPointF(0, 0), m_image.size()));
        painter.end();
        setMask(QBitmap::fromImage(shape.createAlphaMask()));
    }
    update();
    show();
    raise();
}

void IconDragWindow::follow(QPointF pointer)
{
    if (!m_presented)
        return;
    const QPointF grabOffset(m_frame.width() * m_grab.x(), m_frame.height() * m_grab.y());
    m_frame.moveTopLeft(pointer - grabOffset);
    const QRect target = m_frame.toAlignedRect();
    if (target.size() != size())
        setGeometry(target);
    else
        move(target.topLeft());
    update();
}

void IconDragWindow::dismiss()
{
    if (!m_presented)
        return;
    m_presented = false;
    hide();
    m_image = QPixmap();
}

void IconDragWindow::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The window stands on whole pixels; the image keeps its fractional place inside it.
    const QRectF target(m_frame.topLeft() - QPointF(geometry().topLeft()), m_frame.size());
    painter.drawPixmap(target, m_image, QRectF(QPointF(0, 0), m_image.size()));
}

} // namespace quaymark
