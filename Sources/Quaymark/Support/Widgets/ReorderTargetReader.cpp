#include "Support/Widgets/ReorderTargetReader.hpp"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace quaymark {

ReorderTargetReader::ReorderTargetReader(ReorderDragZone<QString>& zone, QString id, QWidget* target)
    : QWidget(target)
    , m_zone(zone)
    , m_id(std::move(id))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(target->rect());
    lower();
    show();
    target->installEventFilter(this);
    m_zone.registerView(m_id, this);
}

ReorderTargetReader::~ReorderTargetReader()
{
    m_zone.unregisterView(m_id, this);
}

std::optional<QRectF> ReorderTargetReader::targetScreenFrame() const
{
    const QWidget* target = parentWidget();
    if (!target || !target->isVisible() || !target->window()->isVisible())
        return std::nullopt;
    return QRectF(target->mapToGlobal(QPoint(0, 0)), QSizeF(target->size()));
}

bool ReorderTargetReader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        lower();
    }
    return QWidget::eventFilter(watched, event);
}

ReorderTargetReader* reorderTarget(QWidget* target, ReorderDragZone<QString>& zone, const QString& id)
{
    if (!target)
        return nullptr;
    return new ReorderTargetReader(zone, id, target);
}

std::optional<QRectF> reorderTargetScreenFrame(const ReorderDragZone<QString>& zone, const QString& id)
{
    return zone.screenFrame(id);
}

void reorderZoneUsesWidgets(ReorderDragZone<QString>& zone)
{
    zone.isInWindow = [](const QObject* view) {
        const auto* widget = qobject_cast<const QWidget*>(view);
        return widget && widget->isVisible() && widget->window() && widget->window()->isVisible();
    };
    zone.frameOnScreen = [](const QObject* view) -> std::optional<QRectF> {
        const auto* reader = qobject_cast<const ReorderTargetReader*>(view);
        return reader ? reader->targetScreenFrame() : std::nullopt;
    };
    zone.windowOf = [](const QObject* view) -> QObject* {
        const auto* widget = qobject_cast<const QWidget*>(view);
        return widget ? widget->window() : nullptr;
    };
}

ReorderDragTracker::ReorderDragTracker(ReorderDragZone<QString>& zone, QString id, QWidget* grip, BeginHandler begin,
                                       HandlersFactory handlers, std::function<void()> ended)
    : QObject(grip)
    , m_zone(zone)
    , m_id(std::move(id))
    , m_grip(grip)
    , m_begin(std::move(begin))
    , m_handlers(std::move(handlers))
    , m_ended(std::move(ended))
{
    grip->installEventFilter(this);
}

bool ReorderDragTracker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_grip)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            m_pressedAt = mouse->globalPosition();
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_pressedAt)
            break;
        m_pointer = mouse->globalPosition();
        if (!m_zone.isDragging()) {
            if ((m_pointer - *m_pressedAt).manhattanLength() < QApplication::startDragDistance())
                break;
            if (m_zone.handlers || (m_begin && !m_begin(m_id)))
                break;
            QPointer<ReorderDragTracker> self(this);
            const auto pointer = [self] { return self ? self->m_pointer : QPointF(); };
            m_zone.begin(m_id, m_handlers ? m_handlers(pointer) : ReorderDragZone<QString>::Handlers{}, std::nullopt,
                         m_ended);
        }
        if (m_zone.dragged != m_id)
            break;
        m_zone.move(m_zone.target(m_pointer));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        m_pressedAt.reset();
        if (m_zone.dragged == m_id) {
            m_zone.release();
            return true;
        }
        break;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_zone.dragged == m_id) {
            m_pressedAt.reset();
            m_zone.cancel();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quaymark
