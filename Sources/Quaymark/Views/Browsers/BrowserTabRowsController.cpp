#include "Views/Browsers/BrowserTabRowsController.hpp"

#include "Views/Browsers/BrowserTabActions.hpp"
#include "Views/Browsers/BrowserTabListModel.hpp"
#include "Views/Browsers/BrowserTabRow.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/List/PanelRowRemovalTransition.hpp"
#include "Views/RunningAppsState.hpp"
#include "Views/Panel/List/TabRowFrameRegistry.hpp"

namespace quaymark {

BrowserTabRowsController::BrowserTabRowsController(RunningAppsState* state, QObject* parent)
    : BrowserTabRowHost(parent)
    , m_state(state)
{
    if (!m_state)
        return;
    m_list.loadingTabIDs = m_state->visibleLoadingBrowserTabIDs();
    m_list.audibleGenericTabIDs = m_state->audibleGenericTabIDs();
    m_list.genericTabNotes = m_state->genericTabNotes();
    connect(m_state, &RunningAppsState::browserTabActivityChanged, this, [this] {
        if (!m_state)
            return;
        BrowserTabRowListState next = m_list;
        next.loadingTabIDs = m_state->visibleLoadingBrowserTabIDs();
        next.audibleGenericTabIDs = m_state->audibleGenericTabIDs();
        next.genericTabNotes = m_state->genericTabNotes();
        if (next == m_list)
            return;
        m_list = std::move(next);
        Q_EMIT listStateChanged();
    });
}

BrowserTabRowsController::~BrowserTabRowsController() = default;

BrowserTabActions* BrowserTabRowsController::actions() const
{
    return m_state ? m_state->browserTabActions() : nullptr;
}

PanelRowRemovalTransition& BrowserTabRowsController::removalTransition() const
{
    return PanelRowRemovalTransition::shared();
}

void BrowserTabRowsController::setSlotWidgetsEnabled(bool enabled)
{
    if (enabled == m_slotWidgets)
        return;
    m_slotWidgets = enabled;
    Q_EMIT slotWidgetsEnabledChanged();
}

void BrowserTabRowsController::setSelection(const BrowserTabSelectionState& selection)
{
    if (selection == m_list.selection)
        return;
    m_list.selection = selection;
    Q_EMIT listStateChanged();
}

void BrowserTabRowsController::setActiveWindowID(std::optional<quint32> windowID)
{
    if (windowID == m_list.activeWindowID)
        return;
    m_list.activeWindowID = windowID;
    Q_EMIT listStateChanged();
}

void BrowserTabRowsController::setPreviewHighlightID(std::optional<QString> rowID)
{
    if (rowID == m_list.previewHighlightID)
        return;
    m_list.previewHighlightID = std::move(rowID);
    Q_EMIT listStateChanged();
}

void BrowserTabRowsController::plainClick(const BrowserTabRow& row)
{
    // Copies: the calls below may publish new tab lists and delete the row.
    const auto chrome = row.chromeIdentity() ? std::optional(*row.chromeIdentity()) : std::nullopt;
    const auto generic = row.genericIdentity() ? std::optional(*row.genericIdentity()) : std::nullopt;
    const BrowserTabSelectionGroup group = row.group();
    const QString tabID = row.tabID();
    if (m_callbacks.onBrowserTabClick)
        m_callbacks.onBrowserTabClick();
    setSelection(BrowserTabSelectionState{group, {}, tabID});
    if (m_state) {
        if (chrome)
            m_state->select(chrome->tab);
        else
            m_state->select(generic->tab);
    }
    if (m_refresh)
        m_refresh(chrome ? BrowserTabRowModel::chromeRefreshDelayMilliseconds
                         : BrowserTabRowModel::genericRefreshDelayMilliseconds);
}

void BrowserTabRowsController::modifiedClick(const BrowserTabRow& row, bool commandPressed, bool shiftPressed)
{
    const auto chrome = row.chromeIdentity() ? std::optional(*row.chromeIdentity()) : std::nullopt;
    const auto generic = row.genericIdentity() ? std::optional(*row.genericIdentity()) : std::nullopt;
    BrowserTabSelectionState selection = m_list.selection;
    selection.modifiedClick(row.tabID(), row.windowTabIDs(), row.group(), commandPressed, shiftPressed);
    setSelection(selection);
    BrowserTabActions* tabActions = actions();
    if (!tabActions)
        return;
    if (chrome) {
        QList<ChromeTabInfo> selected;
        for (const ChromeTabInfo& tab : chrome->window.tabs)
            if (selection.selectedIDs.contains(tab.id))
                selected.append(tab);
        tabActions->updateBrowserTabShortcutSelection(selected, chrome->tab);
    } else {
        QList<GenericTabInfo> selected;
        for (const GenericTabInfo& tab : BrowserTabListModel::visibleGenericTabs(generic->window))
            if (selection.selectedIDs.contains(tab.id))
                selected.append(tab);
        tabActions->updateBrowserTabShortcutSelection(selected, generic->tab);
    }
}

void BrowserTabRowsController::contextMenu(const BrowserTabRow& row, const QPoint& globalPosition)
{
    BrowserTabSelectionState selection = m_list.selection;
    const QSet<QString> ids = selection.prepareContextMenu(row.tabID(), row.group());
    BrowserTabMenuRequest request;
    request.globalPosition = globalPosition;
    if (const auto* chrome = row.chromeIdentity()) {
        request.app = chrome->app;
        request.chromeWindow = chrome->window;
        request.window = chrome->systemWindow;
        for (const ChromeTabInfo& tab : chrome->window.tabs)
            if (ids.contains(tab.id))
                request.chromeTabs.append(tab);
        if (request.chromeTabs.isEmpty())
            request.chromeTabs.append(chrome->tab);
    } else {
        const auto* generic = row.genericIdentity();
        request.app = generic->app;
        request.window = generic->systemWindow;
        for (const GenericTabInfo& tab : BrowserTabListModel::visibleGenericTabs(generic->window))
            if (ids.contains(tab.id))
                request.genericTabs.append(tab);
        if (request.genericTabs.isEmpty())
            request.genericTabs.append(generic->tab);
    }
    setSelection(selection);
    if (m_callbacks.onBrowserTabContextMenu)
        m_callbacks.onBrowserTabContextMenu(request);
}

void BrowserTabRowsController::close(const BrowserTabRow& row)
{
    const auto chrome = row.chromeIdentity() ? std::optional(*row.chromeIdentity()) : std::nullopt;
    const auto generic = row.genericIdentity() ? std::optional(*row.genericIdentity()) : std::nullopt;
    const QString rowID = row.rowID();
    if (m_callbacks.onBrowserTabClick)
        m_callbacks.onBrowserTabClick();
    QPointer<RunningAppsState> state = m_state;
    removalTransition().run(rowID, [state, chrome, generic] {
        BrowserTabActions* tabActions = state ? state->browserTabActions() : nullptr;
        if (!tabActions)
            return;
        if (chrome)
            tabActions->close(chrome->tab);
        else
            tabActions->close(generic->tab);
    });
    // In the time mode a closed tab that is not private makes the closed-items control pulse.
    PanelListNavigator& navigator = PanelListNavigator::shared();
    const bool isPrivate = chrome ? chrome->tab.isIncognito : generic->tab.isPrivate;
    if (navigator.mode() == PanelListNavigator::timeMode && !isPrivate)
        navigator.raiseClosedPulse();
}

void BrowserTabRowsController::hoverChanged(const BrowserTabRow& row, bool isHovering)
{
    if (!m_callbacks.onBrowserTabHover)
        return;
    std::optional<QRectF> frame;
    if (QWidget* view = TabRowFrameRegistry::shared().rowView(row.rowID()))
        frame = QRectF(QPointF(view->mapToGlobal(QPoint(0, 0))), QSizeF(view->size()));
    m_callbacks.onBrowserTabHover(row.target(), isHovering, frame);
}

} // namespace quaymark
