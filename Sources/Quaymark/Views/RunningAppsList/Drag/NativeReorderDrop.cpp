#include "Views/RunningAppsList/Drag/NativeReorderDrop.hpp"

#include "Views/Panel/List/NativeReorderSource.hpp"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QCursor>

namespace quaymark {

NativeReorderDropView* NativeReorderDrop::install(QWidget* target) const
{
    if (!target)
        return nullptr;
    NativeReorderDropView* view = NativeReorderDropView::of(target);
    if (!view)
        view = new NativeReorderDropView(target);
    view->types = types;
    view->update = update;
    view->perform = perform;
    view->exited = exited;
    view->additionPreviewSize = additionPreviewSize;
    view->animatesDrop = animatesDrop;
    return view;
}

NativeReorderDropView::NativeReorderDropView(QWidget* target)
    : QObject(target)
    , m_target(target)
{
    setObjectName(QStringLiteral("nativeReorderDropView"));
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

NativeReorderDropView* NativeReorderDropView::of(const QWidget* widget)
{
    return widget ? widget->findChild<NativeReorderDropView*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool NativeReorderDropView::registersAny(const QMimeData& data) const
{
    for (const QString& type : types)
        if (data.hasFormat(type))
            return true;
    return false;
}

NativeReorderDropView* NativeReorderDropView::liveDropView(QPointF screenPoint, const QMimeData& data) const
{
    if (!m_target)
        return nullptr;
    const bool inside = m_target->rect().contains(m_target->mapFromGlobal(screenPoint.toPoint()));
    QWidget* root = inside ? m_target.data() : m_target->window();
    NativeReorderDropView* best = nullptr;
    qreal bestArea = 0;
    // Parents before children, children in their order.
    QList<QWidget*> pending{root};
    while (!pending.isEmpty()) {
        QWidget* widget = pending.takeFirst();
        const QList<QWidget*> children = widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        pending = children + pending;
        if (widget->isHidden() || (!inside && widget == m_target))
            continue;
        NativeReorderDropView* candidate = of(widget);
        if (!candidate || !candidate->registersAny(data))
            continue;
        if (!widget->rect().contains(widget->mapFromGlobal(screenPoint.toPoint())))
            continue;
        const qreal area = qreal(widget->width()) * widget->height();
        if (!best || area < bestArea) {
            best = candidate;
            bestArea = area;
        }
    }
    return best;
}

Qt::DropAction NativeReorderDropView::dragUpdated(const QMimeData& data, QPointF screenPoint)
{
    NativeReorderDropView* live = liveDropView(screenPoint, data);
    if (live == this) {
        lastOperation = runUpdate(data, screenPoint);
        return lastOperation;
    }
    if (live)
        return live->dragUpdated(data, screenPoint);
    return lastOperation;
}

Qt::DropAction NativeReorderDropView::runUpdate(const QMimeData& data, QPointF screenPoint)
{
    if (!update || !m_target)
        return Qt::IgnoreAction;
    const QPointF local = m_target->mapFromGlobal(screenPoint);
    const Qt::DropAction answer = update(data, local, screenPoint);
    if (answer != Qt::CopyAction || !additionPreviewSize)
        return answer;
    // An adding drop: the dragged image becomes the destination's preview, once per drag.
    const quint64 sequence = NativeReorderSource::dragSequence();
    if (previewSequence == sequence)
        return answer;
    NativeReorderSource* source = NativeReorderSource::active();
    if (source && source->destinationPreviewImage) {
        source->showDestinationPreview(*additionPreviewSize, screenPoint);
        previewSequence = sequence;
    }
    return answer;
}

void NativeReorderDropView::dragExited()
{
    if (previewSequence) {
        previewSequence.reset();
        if (NativeReorderSource* source = NativeReorderSource::active())
            source->restoreDragImage();
    }
    if (exited)
        exited();
}

bool NativeReorderDropView::dropPerformed(const QMimeData& data, QPointF screenPoint)
{
    NativeReorderDropView* live = liveDropView(screenPoint, data);
    NativeReorderDropView* target = live ? live : this;
    if (!target->perform || !target->m_target)
        return false;
    return target->perform(data, target->m_target->mapFromGlobal(screenPoint));
}

QPointF NativeReorderDropView::dragScreenPoint(const QDropEvent& event) const
{
    // While our floating preview moves under the pointer the toolkit's positions can be taken
    // against the preview's window: the pointer itself is where the drag is.
    if (NativeReorderSource::active() && NativeReorderSource::active()->preview())
        return QPointF(QCursor::pos());
    return m_target->mapToGlobal(event.position());
}

bool NativeReorderDropView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_target)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(event);
        const QMimeData* data = move->mimeData();
        // Only drags of this program, and only of the types registered.
        const bool ours = data && move->source() && registersAny(*data);
        const Qt::DropAction answer
            = ours ? dragUpdated(*data, dragScreenPoint(*move)) : Qt::IgnoreAction;
        // An entry of ours is taken so that the moves keep coming; the move right after it answers.
        if (ours && event->type() == QEvent::DragEnter) {
            move->setDropAction(answer == Qt::IgnoreAction ? Qt::MoveAction : answer);
            move->accept();
        } else if (answer == Qt::IgnoreAction) {
            move->ignore();
        } else {
            move->setDropAction(answer);
            move->accept();
        }
        return true;
    }
    case QEvent::DragLeave:
        dragExited();
        event->accept();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QMimeData* data = drop->mimeData();
        const QPointF screenPoint = dragScreenPoint(*drop);
        const Qt::DropAction action = lastOperation == Qt::IgnoreAction ? Qt::MoveAction : lastOperation;
        previewSequence.reset();
        if (data && drop->source() && registersAny(*data) && dropPerformed(*data, screenPoint)) {
            drop->setDropAction(action);
            drop->accept();
        } else {
            drop->ignore();
        }
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

ReorderPlaceholder::ReorderPlaceholder(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

} // namespace quaymark
