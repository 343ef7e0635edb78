#include "Views/Browsers/BrowserTabListView.hpp"

#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Widgets/RetiredWidget.hpp"
#include "Views/Browsers/BrowserTabActions.hpp"
#include "Views/Browsers/BrowserTabRowsController.hpp"
#include "Views/Panel/List/PanelRowRemovalTransition.hpp"
#include "Views/Panel/List/RunningAppsListModel.hpp"

#include <QPointer>
#include <QResizeEvent>
#include <QSet>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace quaymark {

// The rows all tab lists may still make in this turn of the event loop, and the lists that wait
// to make theirs in the next turns, in the order they asked.
class BrowserTabListView::RowBuildQueue final : public QObject {
public:
    static RowBuildQueue& shared()
    {
        static QPointer<RowBuildQueue> queue;
        if (!queue)
            queue = new RowBuildQueue(QCoreApplication::instance());
        return *queue;
    }
    int allowance() const { return std::max(0, rowsPerTurn - m_used); }
    void spend(int rows)
    {
        m_used += rows;
        if (m_used > 0)
            m_nextTurn.start(); // the allowance is whole again on the next turn
    }
    void wait(BrowserTabListView* list)
    {
        if (!m_waiting.contains(list))
            m_waiting.append(list);
        m_nextTurn.start();
    }

private:
    explicit RowBuildQueue(QObject* parent)
        : QObject(parent)
    {
        m_nextTurn.setSingleShot(true);
        m_nextTurn.setInterval(0);
        connect(&m_nextTurn, &QTimer::timeout, this, &RowBuildQueue::nextTurn);
    }
    void nextTurn()
    {
        m_used = 0;
        const QList<QPointer<BrowserTabListView>> waiting = std::exchange(m_waiting, {});
        for (const QPointer<BrowserTabListView>& list : waiting)
            if (list && list->makePendingRows())
                Q_EMIT list->rowsChanged();
    }

    QTimer m_nextTurn;
    int m_used = 0;
    QList<QPointer<BrowserTabListView>> m_waiting;
};

namespace {

// The selected tabs among those shown become the keys' target, when the focused one is among them.
template <typename Tab>
void updateShortcutSelection(BrowserTabActions& actions, const QList<Tab>& shown, const QSet<QString>& selected,
                             const QString& focusedID)
{
    QList<Tab> tabs;
    std::optional<Tab> focused;
    for (const Tab& tab : shown)
        if (selected.contains(tab.id)) {
            tabs.append(tab);
            if (tab.id == focusedID && !focused)
                focused = tab;
        }
    if (focused)
        actions.updateBrowserTabShortcutSelection(tabs, *focused);
}

} // namespace

BrowserTabListView::BrowserTabListView(BrowserTabRowsController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("browserTabList"));
    setCursor(Qt::PointingHandCursor); // the rows' cursor
    if (m_controller)
    {
        connect(m_controller, &BrowserTabRowsController::listStateChanged, this, &BrowserTabListView::refreshRows);
        connect(m_controller, &BrowserTabRowsController::slotWidgetsEnabledChanged, this,
                &BrowserTabListView::slotWidgetsEnabledChanged);
    }
}

BrowserTabListView::~BrowserTabListView()
{
    releaseSelection();
}

bool BrowserTabListView::event(QEvent* event)
{
    if (event->type() == retiredWidgetEvent()) {
        // Gone from the view: the list lets go of its selection now and no longer follows the
        // controller, whose selection a successor for the same window may hold.
        releaseSelection();
        if (m_controller)
            disconnect(m_controller, nullptr, this, nullptr);
        m_controller = nullptr;
        m_retired = true; // no more rows are made
        return true;
    }
    return QWidget::event(event);
}

void BrowserTabListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        placeAll();
}

QSize BrowserTabListView::sizeHint() const
{
    // The rows' width, as a column of them would ask.
    const int width = m_rows.isEmpty() ? 0 : m_rows.cbegin().value()->sizeHint().width();
    return {width, m_contentHeight};
}

QSize BrowserTabListView::minimumSizeHint() const
{
    const int width = m_rows.isEmpty() ? 0 : m_rows.cbegin().value()->minimumSizeHint().width();
    return {width, m_contentHeight};
}

void BrowserTabListView::releaseSelection()
{
    if (!m_controller || !m_group)
        return;
    if (const auto released = BrowserTabListModel::released(m_controller->listState().selection, *m_group))
        m_controller->setSelection(*released);
}

QList<BrowserTabRow*> BrowserTabListView::rows() const
{
    QList<BrowserTabRow*> result;
    result.reserve(m_rowOrder.size());
    for (const QString& id : m_rowOrder)
        if (BrowserTabRow* row = m_rows.value(id))
            result.append(row);
    return result;
}

bool BrowserTabListView::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

BrowserTabListView* BrowserTabListView::containing(const QWidget* widget)
{
    for (QWidget* parent = widget ? widget->parentWidget() : nullptr; parent; parent = parent->parentWidget())
        if (auto* list = qobject_cast<BrowserTabListView*>(parent))
            return list;
    return nullptr;
}

BrowserTabListView::Inputs BrowserTabListView::inputsOf(const RunningAppInfo& app, const WindowInfo& systemWindow,
                                                       RunningChildListDensity density, const QFont& font)
{
    Inputs inputs;
    inputs.systemWindow = systemWindow;
    inputs.appID = app.id;
    inputs.appPID = app.pid;
    inputs.appName = app.name;
    inputs.bundleIdentifier = app.bundleIdentifier;
    inputs.bundleURL = app.bundleURL;
    inputs.iconKey = app.icon ? app.icon->cacheKey() : 0;
    inputs.density = density;
    inputs.font = font;
    return inputs;
}

void BrowserTabListView::setChrome(const ChromeWindowTabsInfo& window, const RunningAppInfo& app,
                                   const WindowInfo& systemWindow, RunningChildListDensity density, const QFont& font)
{
    Inputs inputs = inputsOf(app, systemWindow, density, font);
    inputs.chrome = window;
    if (inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    m_isChrome = true;
    m_group = BrowserTabRowModel::group(window);
    m_systemWindow = systemWindow;
    m_chromeTabs = window.tabs;
    m_genericTabs.clear();
    QList<Entry> entries;
    QStringList ids;
    entries.reserve(window.tabs.size());
    for (const ChromeTabInfo& tab : window.tabs) {
        entries.append({BrowserTabRowModel::rowID(tab, window), ChromeTabRowIdentity{tab, window, app, systemWindow}});
        ids.append(tab.id);
    }
    apply(entries, ids, BrowserTabListModel::chromeSlotOwnerPrefix(window.chromeWindowID), true, density, font);
}

void BrowserTabListView::setGeneric(const GenericWindowTabsInfo& window, const WindowInfo& systemWindow,
                                    std::optional<BrowserTabMoveCapability> capability, const RunningAppInfo& app,
                                    RunningChildListDensity density, const QFont& font)
{
    Inputs inputs = inputsOf(app, systemWindow, density, font);
    inputs.generic = window;
    inputs.capability = capability;
    if (inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    m_isChrome = false;
    m_group = BrowserTabRowModel::group(window);
    m_systemWindow = systemWindow;
    m_chromeTabs.clear();
    m_genericTabs = BrowserTabListModel::visibleGenericTabs(window);
    QList<Entry> entries;
    QStringList ids;
    entries.reserve(m_genericTabs.size());
    for (const GenericTabInfo& tab : std::as_const(m_genericTabs)) {
        entries.append({BrowserTabRowModel::rowID(tab), GenericTabRowIdentity{tab, window, systemWindow, capability, app}});
        ids.append(tab.id);
    }
    apply(entries, ids,
          BrowserTabListModel::genericSlotOwnerPrefix(systemWindow.ownerPID, systemWindow.id), capability.has_value(),
          density, font);
}

void BrowserTabListView::apply(const QList<Entry>& entries, const QStringList& tabIDs, const QString& slotPrefix,
                               bool acceptsDrops, RunningChildListDensity density, const QFont& font)
{
    const bool firstShow = !m_shown;
    m_shown = true;
    const bool idsChanged = tabIDs != m_tabIDs;
    const int oldHeight = height();
    const int rowHeight = int(RunningAppsListModel::windowRowMinHeight(density));
    const bool heightChanged = rowHeight != m_rowHeight;
    m_rowHeight = rowHeight;
    m_font = font;

    // Rows of tabs that went; rows of tabs still shown take their new records.
    QSet<QString> shown;
    shown.reserve(entries.size());
    for (const Entry& entry : entries)
        shown.insert(entry.rowID);
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!shown.contains(it.key())) {
            retireWidget(it.value()); // its close button may be handling the click that closed it
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    QList<QString> order;
    order.reserve(entries.size());
    QList<Entry> kept;
    kept.reserve(entries.size());
    QSet<QString> placed;
    placed.reserve(entries.size());
    qsizetype pending = 0;
    for (const Entry& entry : entries) {
        if (placed.contains(entry.rowID))
            continue; // a repeated tab shows once
        placed.insert(entry.rowID);
        if (BrowserTabRow* row = m_rows.value(entry.rowID)) {
            std::visit([row](const auto& identity) { row->setIdentity(identity); }, entry.identity);
            row->setTitleFont(font);
            row->setRowHeight(rowHeight);
        } else {
            ++pending;
        }
        order.append(entry.rowID);
        kept.append(entry);
    }
    const bool orderChanged = pending > 0 || order != m_rowOrder;
    m_rowOrder = std::move(order);
    m_entries = std::move(kept);
    m_pendingRows = pending;

    const QList<BrowserTabListSlot> slotModels = BrowserTabListModel::slots(
        slotPrefix, tabIDs, RunningAppsListModel::windowItemSpacing(density),
        acceptsDrops);
    const bool slotsChanged = slotModels != m_slotModels;
    m_slotModels = slotModels;
    const bool slotWidgetsChanged = syncSlotWidgets();
    const bool laidOut = slotWidgetsChanged || orderChanged || slotsChanged || heightChanged;
    if (laidOut)
        relayout();
    const bool made = makePendingRows();
    if (laidOut || made)
        Q_EMIT rowsChanged();
    m_tabIDs = tabIDs;

    if (idsChanged && !firstShow) {
        reconcile();
        animateFrom(oldHeight);
    }
}

bool BrowserTabListView::makePendingRows()
{
    if (m_pendingRows == 0 || m_retired)
        return false;
    RowBuildQueue& queue = RowBuildQueue::shared();
    const int allowance = queue.allowance();
    const bool hadRows = !m_rows.isEmpty();
    int made = 0;
    for (qsizetype i = 0; i < m_entries.size() && made < allowance; ++i) {
        const Entry& entry = m_entries[i];
        if (m_rows.contains(entry.rowID))
            continue;
        auto* row = std::visit(
            [this](const auto& identity) { return new BrowserTabRow(m_controller, identity, this); }, entry.identity);
        row->setTitleFont(m_font);
        row->setRowHeight(m_rowHeight);
        row->setGeometry(rowRect(i));
        m_rows.insert(entry.rowID, row);
        row->show();
        ++m_rowBuilds;
        ++made;
    }
    m_pendingRows -= made;
    queue.spend(made);
    if (!hadRows && made > 0)
        updateGeometry(); // the size hint's width is the rows'
    if (m_pendingRows > 0)
        queue.wait(this);
    return made > 0;
}

bool BrowserTabListView::syncSlotWidgets()
{
    const bool wanted = m_controller && m_controller->slotWidgetsEnabled();
    bool changed = false;
    const qsizetype count = wanted ? m_slotModels.size() : 0;
    while (m_slots.size() > count) {
        delete m_slots.takeLast();
        changed = true;
    }
    while (m_slots.size() < count) {
        auto* slot = new QWidget(this);
        slot->setObjectName(QStringLiteral("tabDropSlot"));
        slot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_slots.append(slot);
        changed = true;
    }
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        QWidget* slot = m_slots[i];
        slot->setFixedHeight(int(m_slotModels[i].height));
        slot->setProperty("slotOwnerID", m_slotModels[i].ownerID);
        slot->setProperty("acceptsDrops", m_slotModels[i].acceptsDrops);
    }
    return changed;
}

void BrowserTabListView::relayout()
{
    // Slot 0, then each row (made or still to be made) followed by the slot after it.
    m_slotTops.resize(m_slotModels.size());
    int top = 0;
    for (qsizetype i = 0; i < m_slotModels.size(); ++i) {
        m_slotTops[i] = top;
        top += int(m_slotModels[i].height);
        if (i < m_rowOrder.size())
            top += m_rowHeight;
    }
    if (top != m_contentHeight) {
        m_contentHeight = top;
        updateGeometry();
    }
    placeAll();
}

QRect BrowserTabListView::rowRect(qsizetype index) const
{
    const int top = index < m_slotTops.size() ? m_slotTops[index] + int(m_slotModels[index].height) : 0;
    return QRect(0, top, width(), m_rowHeight);
}

void BrowserTabListView::placeAll()
{
    // Only what moved is touched: a row that stays where it was is not laid out again.
    for (qsizetype i = 0; i < m_rowOrder.size(); ++i)
        if (BrowserTabRow* row = m_rows.value(m_rowOrder[i])) {
            const QRect rect = rowRect(i);
            if (row->geometry() != rect)
                row->setGeometry(rect);
        }
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        const QRect rect = slotGeometry(i);
        if (m_slots[i]->geometry() != rect)
            m_slots[i]->setGeometry(rect);
        m_slots[i]->show();
    }
}

void BrowserTabListView::slotWidgetsEnabledChanged()
{
    if (syncSlotWidgets()) {
        relayout();
        Q_EMIT rowsChanged();
    }
}

QRect BrowserTabListView::slotGeometry(qsizetype index) const
{
    if (index < 0 || index >= m_slotModels.size() || index >= m_slotTops.size())
        return {};
    return QRect(0, m_slotTops[index], width(), int(m_slotModels[index].height));
}

void BrowserTabListView::refreshRows()
{
    for (BrowserTabRow* row : std::as_const(m_rows))
        row->refresh();
}

void BrowserTabListView::reconcile()
{
    if (!m_controller || !m_group)
        return;
    BrowserTabActions* actions = m_controller->actions();
    const bool hasShortcut = actions && actions->hasBrowserTabShortcutSelection();
    const bool hasBatch = actions && actions->hasBrowserTabShortcutBatchSelection();
    const BrowserTabListReconciliation result
        = BrowserTabListModel::reconcile(m_controller->listState().selection, *m_group, m_tabIDs, hasShortcut, hasBatch);
    m_controller->setSelection(result.selection);
    if (!actions || m_controller->listState().selection.group != m_group)
        return;
    switch (result.step) {
    case BrowserTabListReconciliation::ShortcutStep::none:
        return;
    case BrowserTabListReconciliation::ShortcutStep::clear:
        actions->clearBrowserTabShortcutTarget();
        return;
    case BrowserTabListReconciliation::ShortcutStep::update:
        break;
    }
    const QSet<QString> selected(result.selectedIDs.begin(), result.selectedIDs.end());
    if (m_isChrome)
        updateShortcutSelection(*actions, m_chromeTabs, selected, result.focusedID);
    else
        updateShortcutSelection(*actions, m_genericTabs, selected, result.focusedID);
}

void BrowserTabListView::animateFrom(int oldHeight)
{
    if (m_animation) {
        // A change during the animation: the list takes its full height again from here on.
        m_animation->stop();
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    const bool removalRunning = m_controller && m_controller->removalTransition().isRunning();
    if (!BrowserTabListModel::animates(removalRunning, QuaymarkMotion::panelAnimationEnabled(),
                                       QuaymarkMotion::reduceMotion())
        || !isVisible()) {
        return;
    }
    const int newHeight = m_contentHeight;
    if (newHeight == oldHeight)
        return;
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(BrowserTabListModel::animationMilliseconds);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(oldHeight);
    animation->setEndValue(newHeight);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setFixedHeight(value.toInt()); });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace quaymark
