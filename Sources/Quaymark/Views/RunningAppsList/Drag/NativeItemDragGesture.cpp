#include "Views/RunningAppsList/Drag/NativeItemDragGesture.hpp"

#include <cmath>

namespace quaymark {

bool NativeItemDragGesture::takesPress(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    return button == Qt::LeftButton && !(modifiers & Qt::ControlModifier);
}

NativeItemDragKind NativeItemDragGesture::kind(const Options& options)
{
    if (options.refuses)
        return NativeItemDragKind::refused;
    if (options.hasIconItem && options.inWindow)
        return NativeItemDragKind::icon;
    if (options.hasReorder && options.inWindow)
        return NativeItemDragKind::reorder;
    return NativeItemDragKind::standard;
}

void NativeItemDragGesture::press(QPointF point)
{
    m_pressPoint = point;
    m_suppressClick = false;
}

std::optional<NativeItemDragKind> NativeItemDragGesture::move(QPointF point, const Options& options)
{
    if (m_suppressClick || !m_pressPoint || !options.canDrag)
        return std::nullopt;
    const QPointF moved = point - *m_pressPoint;
    if (std::hypot(moved.x(), moved.y()) < dragThreshold)
        return std::nullopt;
    m_suppressClick = true;
    return kind(options);
}

bool NativeItemDragGesture::release(bool insideItem)
{
    const bool click = m_pressPoint && !m_suppressClick && insideItem;
    m_pressPoint.reset();
    return click;
}

bool NativeItemDragGesture::releasePress()
{
    if (!m_pressPoint)
        return false;
    m_pressPoint.reset();
    return true;
}

QRectF NativeItemDragGesture::iconFrame(const QRectF& frame, bool motion)
{
    if (!motion)
        return frame;
    const double dx = frame.width() * 0.07;
    const double dy = frame.height() * 0.07;
    return frame.adjusted(-dx, -dy, dx, dy);
}

QSizeF NativeItemDragGesture::dragSize(const std::optional<QSizeF>& previewSize, const QSizeF& bounds, bool isIcon,
                                       bool motion)
{
    if (previewSize)
        return *previewSize;
    if (isIcon)
        return iconFrame(QRectF(QPointF(), bounds), motion).size();
    return bounds;
}

QPointF NativeItemDragGesture::grabPoint(QPointF pointer, const QRectF& frame)
{
    const double x = frame.width() > 0 ? (pointer.x() - frame.left()) / frame.width() : 0.5;
    const double y = frame.height() > 0 ? (pointer.y() - frame.top()) / frame.height() : 0.5;
    return QPointF(x, y);
}

} // namespace quaymark
