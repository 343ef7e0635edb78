#include "Support/Widgets/BackingStoreFrame.hpp"

#include <QBackingStore>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace quaymark {

namespace {

// The window's store as an image, or nullptr where it is not one.
QImage* storeImage(QWidget* window)
{
    QBackingStore* store = window ? window->backingStore() : nullptr;
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    return device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
}

// A whole scale keeps every point on whole pixels.
bool isWholeRatio(qreal ratio)
{
    return ratio >= 1 && std::abs(ratio - std::round(ratio)) < 1e-9;
}

} // namespace

bool BackingStoreFrame::isCovered() const
{
    // The widget's rectangle in each ancestor's coordinates in turn, against the siblings after it.
    QRect area = m_widget->geometry();
    for (const QWidget* child = m_widget; !child->isWindow();) {
        const QWidget* parent = child->parentWidget();
        if (!parent)
            break;
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(child)) + 1; i > 0 && i < siblings.size(); ++i) {
            const auto* sibling = qobject_cast<const QWidget*>(siblings.at(i));
            if (sibling && !sibling->isWindow() && sibling->isVisible() && sibling->geometry().intersects(area))
                return true;
        }
        if (parent->isWindow())
            break;
        area.translate(parent->pos());
        child = parent;
    }
    return false;
}

void BackingStoreFrame::capture(const QPainter& painter, const QPaintEvent& event)
{
    m_valid = false;
    QWidget* window = m_widget->window();
    QImage* image = storeImage(window);
    const QPaintEngine* engine = painter.paintEngine();
    // Only a paint into the window's own store, over the whole widget, leaves its backdrop there.
    if (!image || !engine || engine->paintDevice() != image || !(QRegion(m_widget->rect()) - event.region()).isEmpty())
        return;
    const qreal ratio = image->devicePixelRatio();
    if (!isWholeRatio(ratio) || !window->windowHandle())
        return;
    const QPoint offset = m_widget->mapTo(window, QPoint(0, 0));
    const QRect pixels(offset * ratio, m_widget->size() * ratio);
    // The painter must draw where the widget lies in the store.
    const QTransform expected = QTransform::fromTranslate(pixels.x(), pixels.y()).scale(ratio, ratio);
    if (painter.deviceTransform() != expected || !image->rect().contains(pixels) || isCovered())
        return;
    m_backdrop = image->copy(pixels);
    m_backdrop.setDevicePixelRatio(ratio);
    m_windowOffset = offset;
    m_size = m_widget->size();
    m_storeSize = image->size();
    m_ratio = ratio;
    m_valid = true;
}

BackingStoreFrame::Result BackingStoreFrame::paint(const std::function<void(QPainter&)>& draw)
{
    if (!m_widget->isVisible())
        return Result::repaint;
    // Scrolled out of sight: nothing to show, and a regular repaint would find nothing to do.
    const QRegion visible = m_widget->visibleRegion();
    if (visible.isEmpty())
        return Result::outOfSight;
    if (!m_valid)
        return Result::repaint;
    QWidget* window = m_widget->window();
    QImage* image = storeImage(window);
    QWindow* handle = window->windowHandle();
    if (!image || !handle || !handle->isExposed() || image->size() != m_storeSize || image->devicePixelRatio() != m_ratio
        || m_widget->size() != m_size || m_widget->mapTo(window, QPoint(0, 0)) != m_windowOffset
        || visible != QRegion(m_widget->rect()) || isCovered()) {
        m_valid = false;
        return Result::repaint;
    }
    {
        QPainter painter(image);
        painter.translate(m_windowOffset);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, 0), m_backdrop);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setClipRect(QRect(QPoint(0, 0), m_size));
        draw(painter);
    }
    window->backingStore()->flush(QRegion(QRect(m_windowOffset, m_size)), handle, QPoint(0, 0));
    ++m_directFrames;
    return Result::drawn;
}

} // namespace quaymark
