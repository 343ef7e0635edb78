#include "Views/Finder/Columns/FinderDrawerFolderReorder.hpp"

#include "Ordering/ReorderSwapGate.hpp"

#include "Views/Finder/FinderDrawerRefresh.hpp"

#include <QSet>

namespace quaymark {

QStringList FinderDrawerFolderReorder::mergedFolderOrder(const QStringList& listed,
                                                         const FinderDrawerSavedFolderOrder& saved)
{
    const QSet<QString> currentSet(listed.cbegin(), listed.cend());
    const QStringList current = FinderDrawerRefresh::prunedSavedOrder(listed, currentSet);
    if (!saved.hasCustomSidebarOrder)
        return current;
    QStringList merged = FinderDrawerRefresh::prunedSavedOrder(saved.sidebarOrder, currentSet);
    const QSet<QString> taken(merged.cbegin(), merged.cend());
    for (const QString& id : current)
        if (!taken.contains(id))
            merged.append(id);
    return merged;
}

QStringList FinderDrawerFolderReorder::mergedFolderOrder() const
{
    return mergedFolderOrder(folderIDs ? folderIDs() : QStringList{},
                             readSavedOrder ? readSavedOrder() : FinderDrawerSavedFolderOrder{});
}

QStringList FinderDrawerFolderReorder::draftList() const
{
    if (!folderReorder)
        return {};
    return folderReorder->draft().value(kSection);
}

QStringList FinderDrawerFolderReorder::displayedOrder() const
{
    if (folderReorder && folderReorder->draft().contains(kSection))
        return draftList();
    return mergedFolderOrder();
}

bool FinderDrawerFolderReorder::beginFolderDrag(const QString& id)
{
    draggedFolderID = id;
    forbiddenFolderDropID.reset();
    folderReorder = Session::start(id, kSection, {{kSection, mergedFolderOrder()}});
    return folderReorder.has_value();
}

void FinderDrawerFolderReorder::moveDraggedFolder(const std::optional<QString>& over, const QPointF& pointer)
{
    heldSwapUntil.reset();
    if (!draggedFolderID || !folderReorder || !folderReorder->draft().contains(kSection))
        return;
    const QStringList draft = draftList();
    std::optional<QString> forbidden;
    if (over && !draft.contains(*over))
        forbidden = over;
    if (forbidden != forbiddenFolderDropID)
        forbiddenFolderDropID = forbidden;

    if (!over) {
        moveDraggedFolderToEndIfPastLast(pointer);
        return;
    }
    if (forbidden || *over == *draggedFolderID)
        return;
    if (!ReorderSwapGate::allows(pointer))
        return;
    const std::chrono::milliseconds at = now ? now() : std::chrono::milliseconds{0};
    heldSwapUntil = folderReorder->swapGuardHoldsUntil(at);
    if (heldSwapUntil)
        return;
    const QStringList before = draft;
    folderReorder->previewOccupying(kSection, *over, at);
    if (draftList() != before)
        ReorderSwapGate::recordSwap(pointer);
}

void FinderDrawerFolderReorder::moveDraggedFolderToEndIfPastLast(const QPointF& pointer)
{
    const QStringList draft = draftList();
    if (draft.isEmpty() || draft.constLast() == *draggedFolderID || !screenFrame)
        return;
    const std::optional<QRectF> last = screenFrame(draft.constLast());
    if (!last)
        return;
    const bool below = pointer.y() > last->bottom();
    const bool pastRight = pointer.y() >= last->top() && pointer.x() > last->right();
    if (!(below || pastRight) || !ReorderSwapGate::allows(pointer))
        return;
    if (folderReorder->preview(kSection, std::nullopt) && draftList() != draft)
        ReorderSwapGate::recordSwap(pointer);
}

void FinderDrawerFolderReorder::restoreFolderDrag()
{
    if (!draggedFolderID)
        return;
    folderReorder = Session::start(*draggedFolderID, kSection, {{kSection, mergedFolderOrder()}});
    forbiddenFolderDropID.reset();
    heldSwapUntil.reset();
}

bool FinderDrawerFolderReorder::commitFolderDrop()
{
    if (!folderReorder)
        return false;
    const std::optional<Session::Lists> committed = folderReorder->commit({{kSection, mergedFolderOrder()}});
    if (!committed || !committed->contains(kSection))
        return false;
    if (writeSavedOrder)
        writeSavedOrder(committed->value(kSection));
    return true;
}

void FinderDrawerFolderReorder::finishFolderDrag()
{
    draggedFolderID.reset();
    folderReorder.reset();
    forbiddenFolderDropID.reset();
    heldSwapUntil.reset();
}

FinderDrawerFolderReorder::Zone::Handlers FinderDrawerFolderReorder::folderDragHandlers(std::function<QPointF()> pointer)
{
    Zone::Handlers handlers;
    handlers.moved = [this, pointer](const std::optional<QString>& over) {
        moveDraggedFolder(over, pointer ? pointer() : QPointF{});
    };
    handlers.drop = [this]() -> std::function<void()> {
        return [this] { commitFolderDrop(); };
    };
    handlers.restore = [this] { restoreFolderDrag(); };
    return handlers;
}

} // namespace quaymark
