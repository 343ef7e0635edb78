#include "Support/Widgets/BackingStoreFrame.hpp"

#include <QBackingStore>
#include <QChildEvent>
#include <QCoreApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstring>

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

// Counts the events that can move, resize, show, hide, restack or reparent a widget anywhere in
// the program, so a frame looks at its place again only after one of them.
class WidgetTreeChanges final : public QObject {
public:
    static quint64 count()
    {
        static QPointer<WidgetTreeChanges> watch;
        if (!watch) {
            if (QCoreApplication* application = QCoreApplication::instance()) {
                watch = new WidgetTreeChanges(application);
                application->installEventFilter(watch);
                ++s_count;
            }
        }
        return s_count;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ZOrderChange:
        case QEvent::ParentChange:
            if (watched->isWidgetType())
                ++s_count;
            break;
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
            // A removed child may be half destroyed: any removal counts.
            if (event->type() == QEvent::ChildRemoved || static_cast<QChildEvent*>(event)->child()->isWidgetType())
                ++s_count;
            break;
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;
    static inline quint64 s_count = 0;
};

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
            const QObject* object = siblings.at(i);
            if (!object->isWidgetType())
                continue;
            const auto* sibling = static_cast<const QWidget*>(object);
            if (!sibling->isWindow() && sibling->isVisible() && sibling->geometry().intersects(area))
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
    m_frames.clear();
    m_windowOffset = offset;
    m_size = m_widget->size();
    m_flushRegion = QRegion(QRect(offset, m_size));
    m_storeSize = image->size();
    m_ratio = ratio;
    m_window = window;
    m_placeChecked = kUnchecked;
    m_valid = true;
}

QRect BackingStoreFrame::unclippedPart() const
{
    // The widget's rectangle clipped by each ancestor in turn, in the widget's coordinates.
    QRect area = m_widget->rect();
    QPoint offset(0, 0);
    for (const QWidget* child = m_widget; !child->isWindow() && child->parentWidget(); child = child->parentWidget()) {
        offset += child->pos();
        area &= child->parentWidget()->rect().translated(-offset);
        if (area.isEmpty())
            break;
    }
    return area;
}

BackingStoreFrame::Result BackingStoreFrame::paint(int frame, const std::function<void(QPainter&)>& draw)
{
    if (!m_widget->isVisible())
        return Result::repaint;
    // Where the widget lies, what clips it and what stacks above it change only with the widget
    // tree: they are looked at again after any such change.
    const quint64 changes = WidgetTreeChanges::count();
    if (!m_valid || changes != m_placeChecked) {
        // Scrolled out of sight: nothing to show, and a regular repaint would find nothing to do.
        const QRect visible = unclippedPart();
        if (visible.isEmpty())
            return Result::outOfSight;
        if (!m_valid)
            return Result::repaint;
        if (m_widget->window() != m_window || m_widget->size() != m_size
            || m_widget->mapTo(m_window, QPoint(0, 0)) != m_windowOffset || visible != m_widget->rect() || isCovered()) {
            m_valid = false;
            return Result::repaint;
        }
        m_placeChecked = changes;
    }
    QWidget* window = m_window;
    QImage* image = storeImage(window);
    QWindow* handle = window->windowHandle();
    if (!image || !handle || !handle->isExposed() || image->size() != m_storeSize || image->devicePixelRatio() != m_ratio
        || image->depth() % 8 != 0) {
        m_valid = false;
        return Result::repaint;
    }
    // The backdrop with the frame drawn over it, once per frame for these kept pixels.
    auto found = m_frames.find(frame);
    if (found == m_frames.end()) {
        if (m_frames.size() >= kMaximumFrames)
            m_frames.clear();
        QImage composed = m_backdrop.convertToFormat(image->format());
        {
            QPainter painter(&composed);
            draw(painter);
        }
        found = m_frames.insert(frame, std::move(composed));
    }
    // Whole rows into the store: the composed frame replaces every pixel of the widget's rectangle.
    const QImage& composed = *found;
    const qsizetype bytesPerPixel = image->depth() / 8;
    const QRect pixels(m_windowOffset * m_ratio, m_size * m_ratio);
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(image->scanLine(pixels.y() + y) + pixels.x() * bytesPerPixel, composed.constScanLine(y),
                    size_t(pixels.width() * bytesPerPixel));
    window->backingStore()->flush(m_flushRegion, handle, QPoint(0, 0));
    ++m_directFrames;
    return Result::drawn;
}

} // namespace quaymark
