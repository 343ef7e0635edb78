#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>
#include <utility>

namespace quaymark {

// The drop targets of one drag-reorder over item ids: views registered under an id (held
// weakly, oldest first), the item dragged and the handlers the zone calls while the drag runs.
// Frames are screen rectangles in Qt's global coordinates (y grows downwards). Main thread only.
template <class Id>
class ReorderDragZone {
public:
    struct Handlers {
        // The id of the registered target under the pointer, or none when the drag left the zone.
        std::function<void(const std::optional<Id>&)> moved;
        // Asked on release for the action that commits the new order; an empty one declines.
        std::function<std::function<void()>()> drop;
        // Returns the arrangement to its start (the image flies back).
        std::function<void()> restore;
        // The element on whose place the image lands; none (or no function): the dragged one.
        std::function<std::optional<Id>()> landing;
    };

    // What an accepted release answers: where the image lands and the action run once it landed.
    struct Drop {
        QRectF landing;
        std::function<void()> commit;
    };

    // Bounds of the registry: ids, and views per id.
    static constexpr qsizetype kMaximumIDs = 512;
    static constexpr qsizetype kMaximumViewsPerID = 4;

    QHash<Id, QList<QPointer<QObject>>> views;
    std::optional<Id> dragged;
    std::optional<Handlers> handlers;
    // The image's top-left corner from the dragged element's top-left corner.
    QPointF imageOffset;
    QSizeF imageSize;
    QPointer<QObject> anyWindow;

    // Whether a registered view is in a window now; none: every live view is.
    std::function<bool(const QObject*)> isInWindow;
    // The screen frame of a view while it and its ancestors are shown; none: views have no frame.
    std::function<std::optional<QRectF>(const QObject*)> frameOnScreen;
    // The window that holds a view; none: views have no window.
    std::function<QObject*(const QObject*)> windowOf;

    // Registers `view` under `id` (once); gone views are dropped first. False when full.
    bool registerView(const Id& id, QObject* view)
    {
        if (!view)
            return false;
        prune();
        auto existing = views.find(id);
        if (existing == views.end()) {
            if (views.size() >= kMaximumIDs)
                return false;
            existing = views.insert(id, {});
            m_order.append(id);
        }
        for (const QPointer<QObject>& held : *existing)
            if (held == view)
                return true;
        if (existing->size() >= kMaximumViewsPerID)
            return false;
        existing->append(QPointer<QObject>(view));
        return true;
    }

    void unregisterView(const Id& id, const QObject* view)
    {
        const auto existing = views.find(id);
        if (existing == views.end())
            return;
        existing->removeIf([view](const QPointer<QObject>& held) { return held.isNull() || held == view; });
        if (existing->isEmpty()) {
            views.erase(existing);
            m_order.removeAll(id);
        }
    }

    void clearViews()
    {
        views.clear();
        m_order.clear();
    }

    // The ids in the registry's order (the order of their first registration).
    QList<Id> registeredIDs() const
    {
        QList<Id> ids;
        for (const Id& id : m_order)
            if (views.contains(id))
                ids.append(id);
        return ids;
    }

    // The most recently registered view of `id` that still exists and is in a window.
    QObject* liveView(const Id& id) const
    {
        const auto existing = views.constFind(id);
        if (existing == views.constEnd())
            return nullptr;
        for (auto held = existing->crbegin(); held != existing->crend(); ++held)
            if (*held && (!isInWindow || isInWindow(held->data())))
                return held->data();
        return nullptr;
    }

    // The screen frame of the live view of `id`.
    std::optional<QRectF> screenFrame(const Id& id) const
    {
        QObject* live = liveView(id);
        if (!live || !frameOnScreen)
            return std::nullopt;
        return frameOnScreen(live);
    }

    // The registered element under a screen point: the smallest frame that holds it, so a small
    // element inside a larger one wins; among equal areas the first in registry order.
    std::optional<Id> target(QPointF point) const
    {
        std::optional<Id> best;
        qreal bestArea = 0;
        for (const Id& id : m_order) {
            if (!views.contains(id))
                continue;
            const std::optional<QRectF> frame = screenFrame(id);
            if (!frame || !frame->contains(point))
                continue;
            const qreal area = frame->width() * frame->height();
            if (!best || area < bestArea) {
                best = id;
                bestArea = area;
            }
        }
        return best;
    }

    bool isDragging() const { return dragged.has_value(); }

    // Starts the drag of `id` whose image covers `imageFrame` on screen; `onEnd` runs once when
    // it ends, whether by a drop or a fly-back.
    void begin(const Id& id, Handlers dragHandlers, std::optional<QRectF> imageFrame = std::nullopt,
               std::function<void()> onEnd = {})
    {
        prune();
        dragged = id;
        handlers = std::move(dragHandlers);
        m_onEnd = std::move(onEnd);
        imageSize = imageFrame ? imageFrame->size() : QSizeF();
        const std::optional<QRectF> element = screenFrame(id);
        imageOffset = imageFrame && element ? imageFrame->topLeft() - element->topLeft() : QPointF();
        anyWindow = nullptr;
        if (QObject* live = liveView(id); live && windowOf)
            anyWindow = windowOf(live);
        for (const Id& other : m_order) {
            if (anyWindow || !windowOf)
                break;
            if (QObject* live = liveView(other))
                anyWindow = windowOf(live);
        }
    }

    void move(const std::optional<Id>& over) const
    {
        if (dragged && handlers && handlers->moved)
            handlers->moved(over);
    }

    // The drag left the zone.
    void exited() const { move(std::nullopt); }

    // The release at a screen point: the owner's commit action and where the image lands, or
    // none when nothing is dragged or the owner declines. The drag goes on until `end`.
    std::optional<Drop> dropped(QPointF point) const
    {
        if (!dragged || !handlers || !handlers->drop)
            return std::nullopt;
        std::function<void()> commit = handlers->drop();
        if (!commit)
            return std::nullopt;
        Id landingID = *dragged;
        if (handlers->landing)
            if (std::optional<Id> named = handlers->landing())
                landingID = *named;
        QRectF landing(QPointF(), imageSize);
        if (const std::optional<QRectF> frame = screenFrame(landingID))
            landing.moveTopLeft(frame->topLeft() + imageOffset);
        else
            landing.moveCenter(point);
        return Drop{landing, std::move(commit)};
    }

    // A release without the floating image: runs the drop's action at once and ends the drag; a
    // declined drop restores the order.
    void release()
    {
        if (!dragged)
            return;
        std::optional<Drop> drop = dropped(QPointF());
        if (!drop) {
            cancel();
            return;
        }
        drop->commit();
        end();
    }

    // Ends the drag without a drop: the arrangement returns to its start.
    void cancel()
    {
        if (!dragged)
            return;
        if (handlers && handlers->restore)
            handlers->restore();
        end();
    }

    // Clears the drag state, then runs the end action given to `begin`.
    void end()
    {
        const bool wasDragging = dragged.has_value();
        dragged.reset();
        handlers.reset();
        imageOffset = {};
        imageSize = {};
        std::function<void()> onEnd = std::exchange(m_onEnd, {});
        if (wasDragging && onEnd)
            onEnd();
    }

private:
    void prune()
    {
        for (auto it = views.begin(); it != views.end();) {
            it->removeIf([](const QPointer<QObject>& held) { return held.isNull(); });
            it = it->isEmpty() ? views.erase(it) : std::next(it);
        }
        m_order.removeIf([this](const Id& id) { return !views.contains(id); });
    }

    QList<Id> m_order;
    std::function<void()> m_onEnd;
};

} // namespace quaymark
