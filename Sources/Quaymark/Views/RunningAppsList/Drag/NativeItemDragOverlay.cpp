#include "Views/RunningAppsList/Drag/NativeItemDragOverlay.hpp"

#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/RunningAppsList/IconDragWindow.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/Panel/DockPanel.hpp"

#include <QDrag>
#include <QLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <memory>

namespace quaymark {

namespace {

NativeItemDragHostView::DragRunner& nativeDragRunner()
{
    static NativeItemDragHostView::DragRunner runner;
    return runner;
}

constexpr char kNativeDragHostProperty[] = "quaymarkNativeItemDragHost";

} // namespace

NativeItemDragHostView::NativeItemDragHostView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("nativeItemDragHost"));
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
}

NativeItemDragHostView::~NativeItemDragHostView()
{
    if (m_iconDragging)
        cancelIconDrag();
    // A toolkit drag still under way ends without this view.
    if (m_source.completion) {
        m_source.completion = nullptr;
        NativeReorderSource::setAnyDragActive(false);
    }
    m_source.finish(Qt::IgnoreAction);
}

void NativeItemDragHostView::setDragRunner(DragRunner runner)
{
    nativeDragRunner() = std::move(runner);
}

IconDragWindow* NativeItemDragHostView::iconDragWindow() const
{
    return m_iconDragging ? iconController().window() : nullptr;
}

IconDragController& NativeItemDragHostView::iconController() const
{
    return iconDragController ? *iconDragController : IconDragController::shared();
}

bool NativeItemDragHostView::motionAllowed() const
{
    return QuaymarkMotion::panelAnimationEnabled() && !QuaymarkMotion::reduceMotion();
}

NativeItemDragGesture::Options NativeItemDragHostView::options() const
{
    NativeItemDragGesture::Options result;
    result.canDrag = bool(beginDrag);
    result.refuses = bool(refuseDrag);
    result.hasIconItem = iconDragItem.has_value();
    result.hasReorder = reorder && reorder->start;
    result.inWindow = window() != this;
    return result;
}

void NativeItemDragHostView::mousePressEvent(QMouseEvent* event)
{
    if (!NativeItemDragGesture::takesPress(event->button(), event->modifiers())) {
        // Right clicks and Control-clicks are the item's (its context menu).
        event->ignore();
        return;
    }
    m_gesture.press(event->globalPosition());
    if (pressChanged)
        pressChanged(true);
    event->accept();
}

void NativeItemDragHostView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const NativeItemDragGesture::Options opts = options();
    const std::optional<NativeItemDragKind> kind = m_gesture.move(event->globalPosition(), opts);
    if (!kind)
        return;
    if (pressChanged)
        pressChanged(false);
    switch (*kind) {
    case NativeItemDragKind::refused:
        // The press stays recorded: no drag and no click for the rest of it.
        refuseDrag();
        return;
    case NativeItemDragKind::icon:
        startIconDrag(event->globalPosition());
        return;
    case NativeItemDragKind::reorder:
        startReorderDrag();
        return;
    case NativeItemDragKind::standard:
        startStandardDrag();
        return;
    }
}

void NativeItemDragHostView::mouseReleaseEvent(QMouseEvent* event)
{
    // A release whose press went to the item (a Control-click) is the item's too.
    if (event->button() != Qt::LeftButton || !m_gesture.isPressed()) {
        event->ignore();
        return;
    }
    const bool click = m_gesture.release(rect().contains(event->position().toPoint()));
    if (pressChanged)
        pressChanged(false);
    if (click && activate)
        activate();
}

void NativeItemDragHostView::releasePress()
{
    if (!m_gesture.releasePress())
        return;
    if (pressChanged)
        pressChanged(false);
    if (endDrag)
        endDrag();
}

QPixmap NativeItemDragHostView::imageFor(QSizeF size) const
{
    if (previewImage) {
        if (std::optional<QPixmap> image = previewImage(size))
            return *image;
    }
    const double ratio = devicePixelRatioF();
    QPixmap empty((size * ratio).toSize().expandedTo(QSize(1, 1)));
    empty.setDevicePixelRatio(ratio);
    empty.fill(Qt::transparent);
    return empty;
}

void NativeItemDragHostView::cancelIconDrag()
{
    if (!m_iconDragging)
        return;
    // The controller's end of the drag releases the press.
    iconController().cancelImmediately();
    if (m_iconDragging) {
        m_iconDragging = false;
        releasePress();
    }
}

void NativeItemDragHostView::startIconDrag(QPointF)
{
    const QRectF square(0, 0, width(), width());
    const QRectF frame = NativeItemDragGesture::iconFrame(square, motionAllowed());
    const QPixmap image = imageFor(frame.size());
    const QRectF screenFrame(mapToGlobal(frame.topLeft()), frame.size());
    delete beginDrag();
    // The controller cancels any icon drag still running, hides the name tooltip, floats the
    // image, follows the pointer and ends the drag in the zone that takes it or by flying back.
    m_iconDragging = true;
    iconController().begin(*iconDragItem, image, screenFrame, std::nullopt, {},
                           [self = QPointer<NativeItemDragHostView>(this)](bool) {
                               if (!self || !self->m_iconDragging)
                                   return;
                               self->m_iconDragging = false;
                               self->releasePress();
                           });
}

void NativeItemDragHostView::startReorderDrag()
{
    const QSizeF size = NativeItemDragGesture::dragSize(previewSize, QSizeF(this->size()), isIcon, motionAllowed());
    const QRectF local(QPointF(width() / 2.0 - size.width() / 2, height() / 2.0 - size.height() / 2), size);
    const QRectF screenFrame(mapToGlobal(local.topLeft()), size);
    delete beginDrag();
    DragImageProvider image = previewImage ? previewImage : DragImageProvider([](QSizeF) { return std::optional<QPixmap>(); });
    // The zone ends the reorder once; without this view the end it captured still runs.
    auto ended = std::make_shared<bool>(false);
    std::function<void()> end = [self = QPointer<NativeItemDragHostView>(this), capturedEnd = endDrag, ended] {
        if (*ended)
            return;
        *ended = true;
        if (self)
            self->releasePress();
        else if (capturedEnd)
            capturedEnd();
    };
    reorder->start(std::move(image), screenFrame, std::move(end));
}

void NativeItemDragHostView::startStandardDrag()
{
    const QSizeF size = NativeItemDragGesture::dragSize(previewSize, QSizeF(this->size()), isIcon, motionAllowed());
    const QPixmap image = imageFor(size);
    QMimeData* data = beginDrag();
    if (!data)
        data = new QMimeData;
    // A drag of this item still pending completes first.
    m_source.prepare(supportsShortcutDrop ? (Qt::CopyAction | Qt::MoveAction) : Qt::DropActions(Qt::MoveAction),
                     supportsShortcutDrop ? std::optional<QPixmap>(image) : std::nullopt, window(),
                     [self = QPointer<NativeItemDragHostView>(this)](Qt::DropAction) {
                         if (self)
                             self->releasePress();
                     });
    auto* drag = new QDrag(this);
    drag->setMimeData(NativeReorderSource::guardedData(data));
    QPointer<NativeItemDragHostView> self(this);
    const std::optional<Qt::DropAction> result
        = m_source.run(*drag, image, QPointF(size.width() / 2, size.height() / 2), nativeDragRunner());
    if (result && self)
        m_source.finish(*result);
}

void NativeItemDragHostView::refit()
{
    QWidget* item = parentWidget();
    if (!item)
        return;
    const QRect frame = frameInItem ? frameInItem() : QRect();
    setGeometry(frame.isEmpty() ? item->rect() : frame.intersected(item->rect()));
}

bool NativeItemDragHostView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        refit();
    return QWidget::eventFilter(watched, event);
}

// --- The description ------------------------------------------------------------------------------

NativeItemDragHostView* NativeItemDragOverlay::install(QWidget* item) const
{
    auto* host = item->findChild<NativeItemDragHostView*>(QString(), Qt::FindDirectChildrenOnly);
    if (!host) {
        host = new NativeItemDragHostView(item);
        host->setProperty(kNativeDragHostProperty, true);
        item->installEventFilter(host);
        host->show();
        host->raise();
    }
    update(*host);
    host->refit();
    return host;
}

void NativeItemDragOverlay::update(NativeItemDragHostView& host) const
{
    host.activate = activate;
    host.beginDrag = beginDrag;
    host.endDrag = endDrag;
    host.pressChanged = pressChanged;
    host.supportsShortcutDrop = supportsShortcutDrop;
    host.previewSize = previewSize;
    host.isIcon = isIcon;
    host.iconDragItem = iconDragItem;
    host.reorder = reorder;
    host.refuseDrag = refuseDrag;
    host.frameInItem = frameInItem;
    host.previewImage = [build = preview, icon = isIcon, ratio = host.devicePixelRatioF()](QSizeF size) {
        const bool motion = QuaymarkMotion::panelAnimationEnabled() && !QuaymarkMotion::reduceMotion();
        return renderPreview(build ? build() : nullptr, size, NativeItemDragGesture::previewScale(icon, motion), ratio);
    };
}

std::optional<QPixmap> NativeItemDragOverlay::renderPreview(QWidget* preview, QSizeF size, double scale,
                                                            double devicePixelRatio)
{
    std::unique_ptr<QWidget> owned(preview);
    const QSize pixels = (size * devicePixelRatio).toSize();
    if (pixels.isEmpty())
        return std::nullopt;
    QPixmap image(pixels);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    if (!owned)
        return image;
    owned->setAttribute(Qt::WA_DontShowOnScreen);
    owned->resize(size.toSize());
    if (QLayout* layout = owned->layout())
        layout->activate();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(size.width() / 2, size.height() / 2);
    painter.scale(scale, scale);
    painter.translate(-size.width() / 2, -size.height() / 2);
    owned->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace quaymark
