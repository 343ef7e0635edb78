#pragma once

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

// A registry of where keyed items stand on screen: each key names a view, held weakly, and
// optionally the item's rectangle inside it (painted tiles share one view). A frame is given only
// while the view exists and is shown with every ancestor and its window; frames are in Qt global
// coordinates. Main thread.
template <typename Key>
class ScreenFrameBoxes {
public:
    // The item's rectangle in its view's coordinates, asked at each lookup; none: not shown now.
    using LocalRect = std::function<std::optional<QRectF>(const QWidget& view)>;

    // Keys kept at most; a further one is refused until views go or keys are removed.
    static constexpr int kMaximumBoxes = 512;

    // `localRect` empty: the view's whole bounds. False when the registry is full.
    bool setBox(const Key& key, QWidget* view, LocalRect localRect = {})
    {
        if (!view)
            return false;
        if (!m_boxes.contains(key) && m_boxes.size() >= kMaximumBoxes) {
            prune();
            if (m_boxes.size() >= kMaximumBoxes)
                return false;
        }
        m_boxes.insert(key, Box{view, std::move(localRect)});
        return true;
    }
    void remove(const Key& key) { m_boxes.remove(key); }
    // Every key whose view is `view`, or whose view is gone.
    void removeView(const QWidget* view)
    {
        m_boxes.removeIf([view](const auto& entry) { return entry.value().view.isNull() || entry.value().view == view; });
    }
    void clear() { m_boxes.clear(); }
    int count() const { return int(m_boxes.size()); }
    bool contains(const Key& key) const { return m_boxes.contains(key); }

    std::optional<QRectF> screenFrame(const Key& key) const
    {
        const auto found = m_boxes.constFind(key);
        if (found == m_boxes.cend())
            return std::nullopt;
        const QWidget* view = found->view.data();
        // Shown with every ancestor, in a shown window.
        if (!view || !view->isVisible())
            return std::nullopt;
        std::optional<QRectF> local = found->localRect ? found->localRect(*view) : std::optional<QRectF>(QRectF(view->rect()));
        if (!local)
            return std::nullopt;
        return QRectF(QPointF(view->mapToGlobal(local->topLeft())), local->size());
    }

private:
    struct Box {
        QPointer<QWidget> view;
        LocalRect localRect;
    };
    void prune()
    {
        m_boxes.removeIf([](const auto& entry) { return entry.value().view.isNull(); });
    }
    QHash<Key, Box> m_boxes;
};

} // namespace quaymark
