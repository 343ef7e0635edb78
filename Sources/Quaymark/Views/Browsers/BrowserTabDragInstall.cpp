#include "Views/Browsers/BrowserTabDragInstall.hpp"

#include "Views/Browsers/BrowserTabActions.hpp"
#include "Views/Browsers/BrowserTabListView.hpp"
#include "Views/Browsers/BrowserTabRow.hpp"
#include "Views/Browsers/BrowserTabRowsController.hpp"

namespace quaymark {

namespace browser_tab_drag_install_detail {

BrowserTabMoveDropDelegate::PerformMove performMove(BrowserTabRowsController* controller)
{
    return [controller = QPointer<BrowserTabRowsController>(controller)](const BrowserTabMoveRequest& request) {
        if (!controller)
            return;
        if (BrowserTabActions* actions = controller->actions())
            actions->moveBrowserTab(request);
    };
}

BrowserTabRow* rowOfTab(const BrowserTabListView& list, const QString& tabID)
{
    for (BrowserTabRow* row : list.rows())
        if (row && row->tabID() == tabID)
            return row;
    return nullptr;
}

// The id of the window the list shows, as drop indicators name it; empty while it is not known.
QString destinationID(const BrowserTabListView& list)
{
    const auto rows = list.rows();
    if (list.isChrome()) {
        if (rows.isEmpty() || !rows.front()->chromeIdentity())
            return {};
        return QStringLiteral("chrome:") + rows.front()->chromeIdentity()->window.chromeWindowID;
    }
    return QStringLiteral("generic:%1:%2").arg(list.systemWindow().ownerPID).arg(list.systemWindow().id);
}

void installOnRow(BrowserTabRow* row, BrowserTabRowsController* controller)
{
    if (row->findChild<BrowserTabDropTarget*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    BrowserTabDragState* state = BrowserTabDragInstall::dragState(controller);
    const QPointer<BrowserTabRow> guarded(row);
    auto* target = new BrowserTabDropTarget(row);
    target->setDelegateProvider([guarded, state = QPointer<BrowserTabDragState>(state),
                                 perform = performMove(controller)]() -> std::optional<BrowserTabMoveDropDelegate> {
        if (!guarded || !state)
            return std::nullopt;
        return BrowserTabMoveDropDelegate(guarded->dropOwnerID(), BrowserTabDropPositionRule::row(guarded->rowHeight()),
                                          BrowserTabDragInstall::rowDestination(*guarded), state, perform);
    });
    new BrowserTabDragSource(row, state, [guarded]() -> std::optional<BrowserTabMoveSource> {
        if (!guarded)
            return std::nullopt;
        return BrowserTabDragInstall::source(*guarded);
    });
}

// A slot's drop target and line are its children-by-name in the list: the line lives in the
// list so that a slot of no height still shows it on its edge.
void installOnSlot(BrowserTabListView* list, int index, BrowserTabRowsController* controller)
{
    QWidget* slot = list->slotWidgets().value(index);
    if (!slot)
        return;
    BrowserTabDragState* state = BrowserTabDragInstall::dragState(controller);
    const QPointer<BrowserTabListView> guardedList(list);
    const QPointer<QWidget> guardedSlot(slot);
    if (!slot->findChild<BrowserTabDropTarget*>(QString(), Qt::FindDirectChildrenOnly)) {
        auto* target = new BrowserTabDropTarget(slot);
        target->setDelegateProvider([guardedList, guardedSlot, state = QPointer<BrowserTabDragState>(state),
                                     perform = performMove(controller)]() -> std::optional<BrowserTabMoveDropDelegate> {
            if (!guardedList || !guardedSlot || !state)
                return std::nullopt;
            const int at = int(guardedList->slotWidgets().indexOf(guardedSlot.data()));
            if (at < 0 || at >= guardedList->slotModels().size())
                return std::nullopt;
            const BrowserTabListSlot& model = guardedList->slotModels()[at];
            auto destination = BrowserTabDragInstall::slotDestination(*guardedList, model);
            if (!destination)
                return std::nullopt;
            return BrowserTabMoveDropDelegate(model.ownerID, BrowserTabDropPositionRule::fixed(model.position),
                                              std::move(destination), state, perform);
        });
    }
    const auto& model = list->slotModels().value(index);
    const QString objectName = QStringLiteral("tabInsertionLine");
    BrowserTabInsertionIndicator* line = nullptr;
    for (auto* candidate : list->findChildren<BrowserTabInsertionIndicator*>(objectName, Qt::FindDirectChildrenOnly))
        if (candidate->property("slotWidget").value<QObject*>() == slot)
            line = candidate;
    if (!model.acceptsDrops) {
        delete line;
        return;
    }
    if (!line) {
        line = new BrowserTabInsertionIndicator(destinationID(*list), model.index, state, list);
        line->setObjectName(objectName);
        line->setProperty("slotWidget", QVariant::fromValue<QObject*>(slot));
        line->setAnchor(slot);
        QObject::connect(slot, &QObject::destroyed, line, &QObject::deleteLater);
    }
    line->setSlot(destinationID(*list), model.index);
}

} // namespace browser_tab_drag_install_detail


BrowserTabDragState* BrowserTabDragInstall::dragState(BrowserTabRowsController* controller)
{
    if (!controller)
        return nullptr;
    if (auto* state = controller->findChild<BrowserTabDragState*>(QString(), Qt::FindDirectChildrenOnly))
        return state;
    auto* state = new BrowserTabDragState(controller);
    // The slots are widgets (drop targets) only while a tab is dragged. They go on the next turn
    // after the drag ended: the drop that ended it may still be running on one of them.
    QObject::connect(state, &BrowserTabDragState::draggedBrowserTabChanged, controller, [state, controller] {
        if (state->draggedBrowserTab()) {
            controller->setSlotWidgetsEnabled(true);
            return;
        }
        QMetaObject::invokeMethod(
            controller,
            [state = QPointer<BrowserTabDragState>(state), controller] {
                if (state && !state->draggedBrowserTab())
                    controller->setSlotWidgetsEnabled(false);
            },
            Qt::QueuedConnection);
    });
    return state;
}

void BrowserTabDragInstall::install(BrowserTabListView* list, BrowserTabRowsController* controller)
{
    if (!list || !controller)
        return;
    const QPointer<BrowserTabRowsController> guarded(controller);
    const auto apply = [list, guarded] {
        if (!guarded)
            return;
        for (BrowserTabRow* row : list->rows())
            if (row)
                browser_tab_drag_install_detail::installOnRow(row, guarded);
        for (int i = 0; i < list->slotWidgets().size(); ++i)
            browser_tab_drag_install_detail::installOnSlot(list, i, guarded);
    };
    QObject::connect(list, &BrowserTabListView::rowsChanged, list, apply);
    apply();
}

BrowserTabMoveSource BrowserTabDragInstall::source(const BrowserTabRow& row)
{
    if (const auto* chrome = row.chromeIdentity())
        return BrowserTabMoveSource::chrome(chrome->tab);
    return BrowserTabMoveSource::generic(row.genericIdentity()->tab);
}

std::optional<BrowserTabMoveDestination> BrowserTabDragInstall::rowDestination(const BrowserTabRow& row)
{
    if (const auto* chrome = row.chromeIdentity())
        return BrowserTabMoveDestination::chrome(chrome->window, chrome->tab);
    const auto* generic = row.genericIdentity();
    if (!generic->capability)
        return std::nullopt;
    return BrowserTabMoveDestination::generic(generic->systemWindow, generic->window, generic->tab, *generic->capability);
}

std::optional<BrowserTabMoveDestination> BrowserTabDragInstall::slotDestination(const BrowserTabListView& list,
                                                                               const BrowserTabListSlot& slot)
{
    if (!slot.acceptsDrops)
        return std::nullopt;
    const auto rows = list.rows();
    if (rows.isEmpty() || !rows.front())
        return std::nullopt;
    BrowserTabRow* target = slot.beforeTabID ? browser_tab_drag_install_detail::rowOfTab(list, *slot.beforeTabID) : nullptr;
    if (slot.beforeTabID && !target)
        return std::nullopt;
    if (const auto* chrome = rows.front()->chromeIdentity()) {
        std::optional<ChromeTabInfo> tab;
        if (target && target->chromeIdentity())
            tab = target->chromeIdentity()->tab;
        return BrowserTabMoveDestination::chrome(chrome->window, tab);
    }
    const auto* generic = rows.front()->genericIdentity();
    if (!generic || !generic->capability)
        return std::nullopt;
    std::optional<GenericTabInfo> tab;
    if (target && target->genericIdentity())
        tab = target->genericIdentity()->tab;
    return BrowserTabMoveDestination::generic(generic->systemWindow, generic->window, tab, *generic->capability);
}

} // namespace quaymark
