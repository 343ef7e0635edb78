#include "Views/Browsers/BrowserTabDrag.hpp"

#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Panel/List/RunningAppsMetrics.hpp"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quaymark {

BrowserTabDropPosition BrowserTabDropPositionRule::position(double y) const
{
    if (kind == Kind::fixed)
        return fixedPosition;
    return y < height / 2 ? BrowserTabDropPosition::before : BrowserTabDropPosition::after;
}

// --- drag state -----------------------------------------------------------------------------------

void BrowserTabDragState::setDraggedBrowserTab(std::optional<BrowserTabMoveSource> tab)
{
    if (m_draggedTab == tab)
        return;
    m_draggedTab = std::move(tab);
    Q_EMIT draggedBrowserTabChanged();
}

void BrowserTabDragState::setBrowserTabDropIndicator(std::optional<BrowserTabDropIndicator> indicator)
{
    if (m_indicator == indicator)
        return;
    m_indicator = std::move(indicator);
    Q_EMIT browserTabDropIndicatorChanged();
}

void BrowserTabDragState::clearBrowserTabDropIndicator(const QString& ownerID)
{
    if (m_indicator && m_indicator->ownerID == ownerID)
        setBrowserTabDropIndicator(std::nullopt);
}

void BrowserTabDragState::finishBrowserTabDrag()
{
    setDraggedBrowserTab(std::nullopt);
    setBrowserTabDropIndicator(std::nullopt);
}

// --- drop delegate ----------------------------------------------------------------------------------

BrowserTabMoveDropDelegate::BrowserTabMoveDropDelegate(QString ownerID, BrowserTabDropPositionRule positionRule,
                                                       std::optional<BrowserTabMoveDestination> destination,
                                                       BrowserTabDragState* state, PerformMove performMove)
    : m_ownerID(std::move(ownerID))
    , m_positionRule(positionRule)
    , m_destination(std::move(destination))
    , m_state(state)
    , m_performMove(std::move(performMove))
{
}

std::optional<BrowserTabMoveRequest> BrowserTabMoveDropDelegate::request(QPointF location) const
{
    if (!m_state || !m_state->draggedBrowserTab() || !m_destination)
        return std::nullopt;
    BrowserTabMoveRequest request{*m_state->draggedBrowserTab(), *m_destination, m_positionRule.position(location.y())};
    if (!request.destinationIndex())
        return std::nullopt;
    return request;
}

bool BrowserTabMoveDropDelegate::takesDropsSomewhere() const
{
    if (m_positionRule.kind == BrowserTabDropPositionRule::Kind::fixed)
        return request(QPointF()).has_value();
    return request(QPointF(0, 0)).has_value() || request(QPointF(0, m_positionRule.height)).has_value();
}

int BrowserTabMoveDropDelegate::slotIndex(const BrowserTabMoveRequest& request)
{
    // Requests reach here only with a destination index, so they have a slot.
    return request.insertionSlot().value_or(0);
}

bool BrowserTabMoveDropDelegate::updateIndicator(QPointF location)
{
    if (!m_state)
        return false;
    const auto found = request(location);
    if (!found) {
        m_state->clearBrowserTabDropIndicator(m_ownerID);
        return false;
    }
    m_state->setBrowserTabDropIndicator(BrowserTabDropIndicator{m_ownerID, found->destination.id(), slotIndex(*found)});
    return true;
}

Qt::DropAction BrowserTabMoveDropDelegate::dropUpdated(QPointF location)
{
    return updateIndicator(location) ? Qt::MoveAction : Qt::IgnoreAction;
}

void BrowserTabMoveDropDelegate::dropExited()
{
    if (m_state)
        m_state->clearBrowserTabDropIndicator(m_ownerID);
}

bool BrowserTabMoveDropDelegate::performDrop(QPointF location)
{
    const auto found = request(location);
    const QPointer<BrowserTabDragState> state = m_state;
    if (state)
        state->finishBrowserTabDrag();
    if (!found)
        return false;
    // The move starts once the drop has returned to the toolkit.
    QObject* context = state ? static_cast<QObject*>(state.data()) : QCoreApplication::instance();
    QMetaObject::invokeMethod(
        context, [perform = m_performMove, move = *found] {
            if (perform)
                perform(move);
        },
        Qt::QueuedConnection);
    return true;
}

// --- drop target ------------------------------------------------------------------------------------

BrowserTabDropTarget::BrowserTabDropTarget(QWidget* target) : QObject(target), m_target(target)
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

void BrowserTabDropTarget::setDelegate(std::optional<BrowserTabMoveDropDelegate> delegate)
{
    m_delegate = std::move(delegate);
}

bool BrowserTabDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_target)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        break;
    default:
        return false;
    }
    std::optional<BrowserTabMoveDropDelegate> current = delegate();
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        if (!current || !enter->mimeData() || !enter->mimeData()->hasText()) {
            enter->ignore();
            return true;
        }
        current->dropEntered(enter->position());
        const bool accepts = current->validateDrop(enter->position());
        enter->setDropAction(accepts ? Qt::MoveAction : Qt::IgnoreAction);
        // A target that takes the tab nowhere refuses at once, so the drag shows the forbidden
        // pointer. One that takes it elsewhere (the other half of a row) still takes the entry:
        // the toolkit sends no moves within a target that refused it.
        if (accepts || current->takesDropsSomewhere())
            enter->accept();
        else
            enter->ignore();
        return true;
    }
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(event);
        if (!current || !move->mimeData() || !move->mimeData()->hasText()) {
            move->ignore();
            return true;
        }
        const Qt::DropAction action = current->dropUpdated(move->position());
        if (action == Qt::MoveAction) {
            move->setDropAction(action);
            move->accept();
        } else {
            move->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        if (current)
            current->dropExited();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!current || !drop->mimeData() || !drop->mimeData()->hasText()) {
            drop->ignore();
            return true;
        }
        if (current->performDrop(drop->position())) {
            drop->setDropAction(Qt::MoveAction);
            drop->accept();
        } else {
            drop->ignore();
        }
        return true;
    }
    default:
        return false;
    }
}

// --- drag source ------------------------------------------------------------------------------------

BrowserTabDragSource::BrowserTabDragSource(QWidget* row, BrowserTabDragState* state, TabProvider tab)
    : QObject(row), m_row(row), m_state(state), m_tab(std::move(tab))
{
    row->installEventFilter(this);
}

QMimeData* BrowserTabDragSource::mimeData(const BrowserTabMoveSource& tab)
{
    auto* data = new QMimeData;
    data->setText(tab.tabID());
    return data;
}

bool BrowserTabDragSource::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_row)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton)
            m_pressPosition = press->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        if (!m_pressPosition || !(move->buttons() & Qt::LeftButton) || m_dragging)
            return false;
        if ((move->position().toPoint() - *m_pressPosition).manhattanLength() < QApplication::startDragDistance())
            return false;
        startDrag();
        return true;
    }
    case QEvent::MouseButtonRelease:
    // A press whose window went (a click that brought the browser to the front hides the panel)
    // gets its release elsewhere, and the toolkit then counts the button as held: the row's next
    // hover must not start a drag that waits for a release that never comes.
    case QEvent::Hide:
        m_pressPosition.reset();
        return false;
    default:
        return false;
    }
}

void BrowserTabDragSource::startDrag()
{
    const QPoint hotSpot = m_pressPosition.value_or(QPoint());
    m_pressPosition.reset();
    const QPointer<BrowserTabDragState> state = m_state;
    const auto tab = m_tab ? m_tab() : std::nullopt;
    if (!tab || !state || !m_row)
        return;
    const QPointer<BrowserTabDragSource> self(this);
    m_dragging = true;
    state->setDraggedBrowserTab(*tab);
    // Owned by the list's drag state: the row may be rebuilt while the drag runs.
    const QPointer<QDrag> drag = new QDrag(state.data());
    drag->setMimeData(mimeData(*tab));
    // The row itself follows the pointer, held where it was pressed.
    drag->setPixmap(m_row->grab());
    drag->setHotSpot(hotSpot);
    const DragRunner runner = m_runner; // a copy: the run may end this source
    if (runner)
        runner(*drag);
    else
        drag->exec(Qt::MoveAction);
    // Dropped on a target (which finished already), dropped elsewhere or cancelled: done.
    if (state)
        state->finishBrowserTabDrag();
    if (drag)
        drag->deleteLater();
    if (self)
        m_dragging = false;
}

// --- insertion line ---------------------------------------------------------------------------------

namespace browser_tab_indicator_detail {
constexpr int lineHeight = 2;
constexpr int shadowRadius = 1;
} // namespace browser_tab_indicator_detail

BrowserTabInsertionIndicator::BrowserTabInsertionIndicator(QString destinationID, int slotIndex,
                                                           BrowserTabDragState* state, QWidget* parent)
    : QWidget(parent), m_destinationID(std::move(destinationID)), m_slotIndex(slotIndex), m_state(state)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    if (state)
        connect(state, &BrowserTabDragState::browserTabDropIndicatorChanged, this, &BrowserTabInsertionIndicator::refresh);
    refresh();
}

bool BrowserTabInsertionIndicator::isShowing() const
{
    if (!m_state)
        return false;
    const auto& indicator = m_state->browserTabDropIndicator();
    return indicator && indicator->destinationID == m_destinationID && indicator->slotIndex == m_slotIndex;
}

void BrowserTabInsertionIndicator::setSlot(QString destinationID, int slotIndex)
{
    m_destinationID = std::move(destinationID);
    m_slotIndex = slotIndex;
    refresh();
}

void BrowserTabInsertionIndicator::refresh()
{
    if (m_anchor)
        follow(m_anchor->geometry());
    setVisible(isShowing());
    if (isVisible())
        raise();
    QWidget::update();
}

void BrowserTabInsertionIndicator::follow(const QRect& slotFrame)
{
    using namespace browser_tab_indicator_detail;
    const int inset = int(RunningAppsMetrics::rowHoverInset);
    const int room = lineHeight + 2 * shadowRadius;
    const int centre = slotFrame.y() + slotFrame.height() / 2;
    setGeometry(slotFrame.x() - inset - shadowRadius, centre - room / 2, slotFrame.width() + 2 * inset + 2 * shadowRadius,
                room);
}

void BrowserTabInsertionIndicator::paintEvent(QPaintEvent*)
{
    using namespace browser_tab_indicator_detail;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = QuaymarkThemeColors::mutedSelectionText().resolve();
    QColor shadow = colour;
    shadow.setAlphaF(colour.alphaF() * 0.25);
    const QRectF line = QRectF(rect()).adjusted(shadowRadius, shadowRadius, -shadowRadius, -shadowRadius);
    QPainterPath shadowPath;
    const QRectF shadowRect = line.adjusted(-shadowRadius, -shadowRadius, shadowRadius, shadowRadius);
    shadowPath.addRoundedRect(shadowRect, shadowRect.height() / 2, shadowRect.height() / 2);
    painter.fillPath(shadowPath, shadow);
    QPainterPath capsule;
    capsule.addRoundedRect(line, line.height() / 2, line.height() / 2);
    painter.fillPath(capsule, colour);
}

// --- drop slot ----------------------------------------------------------------------------------------

BrowserTabDropSlot::BrowserTabDropSlot(QString ownerID, std::optional<BrowserTabMoveDestination> destination,
                                       BrowserTabDropPosition position, int slotIndex, double height,
                                       BrowserTabDragState* state, BrowserTabMoveDropDelegate::PerformMove performMove,
                                       QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(int(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
    if (!destination)
        return;
    if (parent) {
        m_indicator = new BrowserTabInsertionIndicator(destination->id(), slotIndex, state, parent);
        m_indicator->setAnchor(this);
        m_indicator->follow(geometry());
    }
    m_dropTarget = new BrowserTabDropTarget(this);
    m_dropTarget->setDelegate(BrowserTabMoveDropDelegate(std::move(ownerID), BrowserTabDropPositionRule::fixed(position),
                                                         std::move(destination), state, std::move(performMove)));
}

BrowserTabDropSlot::~BrowserTabDropSlot()
{
    delete m_indicator.data();
}

bool BrowserTabDropSlot::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        if (m_indicator)
            m_indicator->follow(geometry());
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void BrowserTabDropSlot::mouseMoveEvent(QMouseEvent* event)
{
    if (onHover)
        onHover(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

// --- target identifiers -------------------------------------------------------------------------------

QString BrowserTabDropTargetID::chromeSlot(const QString& chromeWindowID, int slotIndex)
{
    return QStringLiteral("chrome-tab-slot:%1:%2").arg(chromeWindowID).arg(slotIndex);
}

QString BrowserTabDropTargetID::chromeRow(const QString& tabID)
{
    return QStringLiteral("chrome-browser-tab:") + tabID;
}

QString BrowserTabDropTargetID::genericSlot(qint32 ownerPID, quint32 windowNumber, int slotIndex)
{
    return QStringLiteral("generic-tab-slot:%1:%2:%3").arg(ownerPID).arg(windowNumber).arg(slotIndex);
}

QString BrowserTabDropTargetID::genericRow(const QString& tabID)
{
    return QStringLiteral("generic-browser-tab:") + tabID;
}

} // namespace quaymark
