#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <optional>

namespace quaymark {

// The drop targets of one drag-reorder over item ids: views registered under an id (held
// weakly), the item dragged and the handlers the zone calls while the drag runs. Main thread only.
template <class Id>
class ReorderDragZone {
public:
    struct Handlers {
        // The id of the registered target under the pointer, or none.
        std::function<void(const std::optional<Id>&)> moved;
        // Asked on release for the action to run.
        std::function<std::function<void()>()> drop;
        // Returns the arrangement to its start.
        std::function<void()> restore;
        std::function<void()> landing;
    };

    // Bounds of the registry: ids, and views per id.
    static constexpr qsizetype kMaximumIDs = 512;
    static constexpr qsizetype kMaximumViewsPerID = 4;

    QHash<Id, QList<QPointer<QObject>>> views;
    std::optional<Id> dragged;
    std::optional<Handlers> handlers;
    QPointF imageOffset;
    QSizeF imageSize;
    QPointer<QObject> anyWindow;
    // Whether a registered view is in a window now; none: every live view is.
    std::function<bool(const QObject*)> isInWindow;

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
        if (existing->isEmpty())
            views.erase(existing);
    }

    // The registered view of `id` while it is still in a window.
    QObject* view(const Id& id) const
    {
        const auto existing = views.constFind(id);
        if (existing == views.constEnd())
            return nullptr;
        for (const QPointer<QObject>& held : *existing)
            if (held && (!isInWindow || isInWindow(held.data())))
                return held.data();
        return nullptr;
    }

    // The first id whose view in a window satisfies `contains`.
    std::optional<Id> target(const std::function<bool(const QObject*)>& contains) const
    {
        for (auto it = views.constBegin(); it != views.constEnd(); ++it) {
            QObject* candidate = view(it.key());
            if (candidate && contains(candidate))
                return it.key();
        }
        return std::nullopt;
    }

    bool isDragging() const { return dragged.has_value(); }

    void begin(const Id& id, Handlers dragHandlers)
    {
        dragged = id;
        handlers = std::move(dragHandlers);
    }

    void move(const std::optional<Id>& over) const
    {
        if (dragged && handlers && handlers->moved)
            handlers->moved(over);
    }

    // Runs the drop's action, then the landing, and ends the drag.
    void release()
    {
        if (!dragged)
            return;
        const std::optional<Handlers> current = handlers;
        end();
        if (!current)
            return;
        if (current->drop)
            if (const std::function<void()> action = current->drop())
                action();
        if (current->landing)
            current->landing();
    }

    // Ends the drag without a drop: the arrangement returns to its start, then the landing.
    void cancel()
    {
        const std::optional<Handlers> current = handlers;
        const bool wasDragging = dragged.has_value();
        end();
        if (!wasDragging || !current)
            return;
        if (current->restore)
            current->restore();
        if (current->landing)
            current->landing();
    }

private:
    void end()
    {
        dragged.reset();
        handlers.reset();
        imageOffset = {};
        imageSize = {};
    }

    void prune()
    {
        for (auto it = views.begin(); it != views.end();) {
            it->removeIf([](const QPointer<QObject>& held) { return held.isNull(); });
            it = it->isEmpty() ? views.erase(it) : std::next(it);
        }
    }
};

} // namespace quaymark
