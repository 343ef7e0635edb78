#pragma once

#include "Ordering/ReorderDragZone.hpp"
#include "Ordering/ReorderSession.hpp"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace quaymark {

// The saved order of the drawer's root folders and whether the user made it.
struct FinderDrawerSavedFolderOrder {
    QStringList sidebarOrder;
    bool hasCustomSidebarOrder = false;
};

// Reordering the drawer's root folders by dragging one: the order a drag works on, the preview
// while the pointer moves over other folders, and the order stored on drop. Main thread only.
class FinderDrawerFolderReorder {
public:
    using Session = ReorderSession<QString, QString>;
    using Zone = ReorderDragZone<QString>;

    static inline const QString kSection = QStringLiteral("folders");

    // The ids of the root folders as listed.
    std::function<QStringList()> folderIDs;
    std::function<FinderDrawerSavedFolderOrder()> readSavedOrder;
    // Stores the order and marks it as the user's.
    std::function<void(const QStringList& order)> writeSavedOrder;
    // A monotonic time for the session's swap guard.
    std::function<std::chrono::milliseconds()> now;
    // The screen frame of a folder's view while it is in a window (y grows downwards).
    std::function<std::optional<QRectF>(const QString& id)> screenFrame;

    std::optional<QString> draggedFolderID;
    std::optional<QString> forbiddenFolderDropID;
    std::optional<Session> folderReorder;
    // The last move's swap that the session's guard held back: when it may be tried again.
    std::optional<std::chrono::milliseconds> heldSwapUntil;


    // The listed ids (repeats dropped, first wins) without a custom order; else the saved ids that
    // are still listed (first wins), then the listed ids the saved order lacks.
    static QStringList mergedFolderOrder(const QStringList& listed, const FinderDrawerSavedFolderOrder& saved);
    QStringList mergedFolderOrder() const;
    // The order shown: the draft while a drag runs, else the merged order.
    QStringList displayedOrder() const;

    // Whether a drag started (the id is among the merged order).
    bool beginFolderDrag(const QString& id);
    // The pointer (screen coordinates) is over the folder `over`, or over none.
    void moveDraggedFolder(const std::optional<QString>& over, const QPointF& pointer);
    // Every previewed move undone.
    void restoreFolderDrag();
    // Whether a new order was stored.
    bool commitFolderDrop();
    void finishFolderDrag();

    // The handlers for the zone; `pointer` gives the pointer's screen position.
    Zone::Handlers folderDragHandlers(std::function<QPointF()> pointer);

private:
    void moveDraggedFolderToEndIfPastLast(const QPointF& pointer);
    QStringList draftList() const;
};

} // namespace quaymark
