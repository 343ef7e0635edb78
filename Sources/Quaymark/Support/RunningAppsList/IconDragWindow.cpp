#include "Support/RunningAppsList/IconDragWindow.hpp"

#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkWindowShadow.hpp"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace IconDragImage {
QRectF frame(const QRectF& around, bool motionAllowed)
{
    if (!motionAllowed)
        return around;
    const double dx = around.width() * (kLiftScale - 1) / 2;
    const double dy = around.height() * (kLiftScale - 1) / 2;
    return around.adjusted(-dx, -dy, dx, dy);
}

QRectF frame(const QRectF& around)
{
    return frame(around, QuaymarkMotion::smallAnimationsAllowed());
}
} // namespace IconDragImage

IconDragWindow::IconDragWindow(QWidget* parent)
    : QWidget(parent, kWindowFlags)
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
    reshape();
    update();
    show();
    raise();
}

void IconDragWindow::reshape()
{
    // Where nothing is composited (a bare X server) transparent pixels would show black: the window
    // takes the image's shape instead. The shadows go by the same test.
    if (QuaymarkWindowShadow::paintedByProgram()) {
        clearMask();
        return;
    }
    QImage shape(size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    QPainter painter(&shape);
    const QRectF target(m_frame.topLeft() - QPointF(geometry().topLeft()), m_frame.size());
    if (m_backdropRadius)
        painter.fillRect(target, Qt::black);
    else
        painter.drawPixmap(target, m_image, QRectF(QPointF(0, 0), m_image.size()));
    painter.end();
    setMask(QBitmap::fromImage(shape.createAlphaMask()));
}

void IconDragWindow::follow(QPointF pointer)
{
    if (!m_presented)
        return;
    const QPointF grabOffset(m_frame.width() * m_grab.x(), m_frame.height() * m_grab.y());
    QRectF frame = m_frame;
    frame.moveTopLeft(pointer - grabOffset);
    place(frame);
}

void IconDragWindow::place(const QRectF& frame)
{
    if (!m_presented)
        return;
    const bool resized = frame.size() != m_frame.size();
    m_frame = frame;
    const QRect target = m_frame.toAlignedRect();
    if (target.size() != size())
        setGeometry(target);
    else
        move(target.topLeft());
    if (resized)
        reshape();
    update();
}

void IconDragWindow::setBackdropCornerRadius(std::optional<double> radius)
{
    if (radius && !(*radius > 0))
        radius.reset();
    m_backdropRadius = radius;
    if (m_presented) {
        reshape();
        update();
    }
}

void IconDragWindow::setFade(double opacity)
{
    m_fade = std::clamp(opacity, 0.0, 1.0);
    // The offscreen platform has no window opacity (and says so on every call).
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        setWindowOpacity(m_fade);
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
    painter.setRenderHint(QPainter::Antialiasing);
    // The window stands on whole pixels; the image keeps its fractional place inside it.
    const QRectF target(m_frame.topLeft() - QPointF(geometry().topLeft()), m_frame.size());
    if (m_backdropRadius) {
        QPainterPath clip;
        clip.addRoundedRect(target, *m_backdropRadius, *m_backdropRadius);
        painter.setClipPath(clip);
        painter.fillPath(clip, palette().color(QPalette::Window));
    }
    // Scaled to fit, proportions kept, centred in the frame.
    QSizeF fitted = QSizeF(m_image.size()).scaled(target.size(), Qt::KeepAspectRatio);
    const QRectF imageRect(target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.drawPixmap(imageRect, m_image, QRectF(QPointF(0, 0), m_image.size()));
}

} // namespace quaymark
