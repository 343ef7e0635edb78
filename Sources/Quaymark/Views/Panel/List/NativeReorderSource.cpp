#include "Views/Panel/List/NativeReorderSource.hpp"
#include "Support/Widgets/OwnWindowFrames.hpp"

#include "Support/RunningAppsList/IconDragWindow.hpp"
#include "Views/Panel/DockPanel.hpp"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace quaymark {

namespace {

bool s_nativeReorderDragActive = false;
NativeReorderSource* s_activeNativeReorderSource = nullptr;
quint64 s_nativeReorderDragSequence = 0;

// The window of this program under a screen point that takes input; none over other programs.
QWidget* nativeReorderProgramWindowAt(QPointF globalPoint)
{
    const QPoint point = globalPoint.toPoint();
    QWidget* found = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->testAttribute(Qt::WA_TransparentForMouseEvents)
            || window->windowFlags().testFlag(Qt::WindowTransparentForInput))
            continue;
        // The active window stands above the others.
        if (OwnWindowFrames::outline(*window).contains(point) && (!found || window == QApplication::activeWindow()))
            found = window;
    }
    return found;
}

// The window system may take the floating preview under the pointer for the drag's target
// (it takes no input, yet X servers find it): the preview hands the drag on to the widget of
// ours beneath it that takes drops. The preview moves with the pointer, so the pointer's own
// position is the one that counts.
class NativeReorderPreviewRelay final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
            // Taken, or the toolkit sends the preview no moves; the move right after it answers.
            event->accept();
            return true;
        case QEvent::DragMove:
            relayMove(*static_cast<QDragMoveEvent*>(event));
            return true;
        case QEvent::DragLeave:
            leave();
            return true;
        case QEvent::Drop:
            relayDrop(*static_cast<QDropEvent*>(event));
            return true;
        default:
            return false;
        }
    }

private:
    static QWidget* targetBeneath(QPoint global)
    {
        QWidget* window = nativeReorderProgramWindowAt(QPointF(global));
        if (!window)
            return nullptr;
        QWidget* widget = window->childAt(window->mapFromGlobal(global));
        if (!widget)
            widget = window;
        while (widget && !widget->acceptDrops() && !widget->isWindow())
            widget = widget->parentWidget();
        return widget && widget->acceptDrops() ? widget : nullptr;
    }
    void leave()
    {
        if (QWidget* former = std::exchange(m_target, nullptr).data()) {
            QDragLeaveEvent leaving;
            QCoreApplication::sendEvent(former, &leaving);
        }
    }
    void relayMove(QDragMoveEvent& event)
    {
        const QPoint global = QCursor::pos();
        QWidget* beneath = targetBeneath(global);
        event.ignore();
        if (beneath != m_target) {
            leave();
            m_target = beneath;
            if (!m_target)
                return;
            QDragEnterEvent entering(m_target->mapFromGlobal(global), event.possibleActions(),
                                     event.mimeData(), event.buttons(), event.modifiers());
            QCoreApplication::sendEvent(m_target, &entering);
            event.setDropAction(entering.dropAction());
            event.setAccepted(entering.isAccepted());
        }
        if (!m_target)
            return;
        QDragMoveEvent moving(m_target->mapFromGlobal(global), event.possibleActions(), event.mimeData(),
                              event.buttons(), event.modifiers());
        moving.setDropAction(event.dropAction());
        moving.setAccepted(event.isAccepted());
        QCoreApplication::sendEvent(m_target, &moving);
        event.setDropAction(moving.dropAction());
        event.setAccepted(moving.isAccepted());
    }
    void relayDrop(QDropEvent& event)
    {
        const QPoint global = QCursor::pos();
        QPointer<QWidget> target = std::exchange(m_target, nullptr);
        event.ignore();
        if (!target)
            return;
        QDropEvent dropping(QPointF(target->mapFromGlobal(global)), event.possibleActions(), event.mimeData(),
                            event.buttons(), event.modifiers());
        QCoreApplication::sendEvent(target, &dropping);
        event.setDropAction(dropping.dropAction());
        event.setAccepted(dropping.isAccepted());
    }

    QPointer<QWidget> m_target;
};

// The drag's data, handed out only while the pointer is over the program.
class NativeReorderGuardedData final : public QMimeData {
public:
    explicit NativeReorderGuardedData(QMimeData* data)
        : m_data(data)
    {
    }
    QStringList formats() const override { return m_data->formats(); }
    bool hasFormat(const QString& type) const override { return m_data->hasFormat(type); }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        if (!NativeReorderSource::isInsideProgram(QPointF(QCursor::pos())))
            return {};
        return m_data->data(type);
    }

private:
    std::unique_ptr<QMimeData> m_data;
};

} // namespace

NativeReorderSource::~NativeReorderSource()
{
    if (s_activeNativeReorderSource == this)
        s_activeNativeReorderSource = nullptr;
    delete m_follow.data();
    delete m_preview.data();
}

bool NativeReorderSource::isAnyDragActive()
{
    return s_nativeReorderDragActive;
}

void NativeReorderSource::setAnyDragActive(bool active)
{
    s_nativeReorderDragActive = active;
}

NativeReorderSource* NativeReorderSource::active()
{
    return s_activeNativeReorderSource;
}

quint64 NativeReorderSource::dragSequence()
{
    return s_nativeReorderDragSequence;
}

bool NativeReorderSource::isInsideProgram(QPointF globalPoint)
{
    return nativeReorderProgramWindowAt(globalPoint) != nullptr;
}

void NativeReorderSource::prepare(Qt::DropActions dragOperations, std::optional<QPixmap> previewImage, QWidget* window,
                                  std::function<void(Qt::DropAction)> dragCompletion)
{
    finish(Qt::IgnoreAction);
    operations = dragOperations;
    destinationPreviewImage = std::move(previewImage);
    completion = std::move(dragCompletion);
    s_nativeReorderDragActive = true;
    s_activeNativeReorderSource = this;
    ++s_nativeReorderDragSequence;
    if (auto* panel = qobject_cast<DockPanel*>(window)) {
        sourcePanel = panel;
        panel->noteNativeReorderStarted();
    }
}

QMimeData* NativeReorderSource::guardedData(QMimeData* data)
{
    return new NativeReorderGuardedData(data ? data : new QMimeData);
}

std::optional<Qt::DropAction> NativeReorderSource::run(QDrag& drag, const QPixmap& image, QPointF hotSpot,
                                                       const Runner& runner)
{
    // The toolkit's image stays transparent; ours follows the pointer.
    QPixmap transparent(1, 1);
    transparent.fill(Qt::transparent);
    drag.setPixmap(transparent);
    drag.setHotSpot(QPoint(0, 0));
    m_image = image;
    const QSizeF size = image.deviceIndependentSize();
    m_grab = QPointF(size.width() > 0 ? hotSpot.x() / size.width() : 0.5,
                     size.height() > 0 ? hotSpot.y() / size.height() : 0.5);
    if (!m_preview) {
        m_preview = new IconDragWindow;
        m_preview->setAcceptDrops(true);
        m_preview->installEventFilter(new NativeReorderPreviewRelay(m_preview));
    }
    const QPointF pointer(QCursor::pos());
    m_preview->present(image, QRectF(pointer - hotSpot, size), m_grab);
    m_preview->follow(pointer);
    if (!m_follow) {
        m_follow = new QTimer(m_preview);
        m_follow->setInterval(kPreviewFollowIntervalMs);
        QObject::connect(m_follow, &QTimer::timeout, m_preview, [this] { followPointer(); });
    }
    m_follow->start();
    std::optional<Qt::DropAction> result;
    if (runner)
        result = runner(drag, operations);
    else
        result = drag.exec(operations, Qt::MoveAction);
    if (!result)
        return std::nullopt;
    return effectiveAction(*result, isInsideProgram(QPointF(QCursor::pos())));
}

void NativeReorderSource::followPointer()
{
    if (m_preview && m_preview->isPresented())
        m_preview->follow(QPointF(QCursor::pos()));
}

IconDragWindow* NativeReorderSource::preview() const
{
    return m_preview && m_preview->isPresented() ? m_preview.data() : nullptr;
}

void NativeReorderSource::showDestinationPreview(QSizeF size, QPointF globalCenter)
{
    if (!destinationPreviewImage || !m_preview || !m_preview->isPresented() || size.isEmpty())
        return;
    QRectF frame(QPointF(), size);
    frame.moveCenter(globalCenter);
    m_preview->present(*destinationPreviewImage, frame, QPointF(0.5, 0.5));
    m_preview->follow(globalCenter);
    if (!m_showsDestinationPreview) {
        m_showsDestinationPreview = true;
        if (destinationPreviewChanged)
            destinationPreviewChanged(true);
    }
}

void NativeReorderSource::restoreDragImage()
{
    if (!m_showsDestinationPreview)
        return;
    m_showsDestinationPreview = false;
    if (m_preview && m_preview->isPresented()) {
        const QPointF pointer(QCursor::pos());
        const QSizeF size = m_image.deviceIndependentSize();
        m_preview->present(m_image, QRectF(pointer - QPointF(m_grab.x() * size.width(), m_grab.y() * size.height()), size),
                           m_grab);
        m_preview->follow(pointer);
    }
    if (destinationPreviewChanged)
        destinationPreviewChanged(false);
}

void NativeReorderSource::finish(Qt::DropAction action)
{
    if (completion)
        s_nativeReorderDragActive = false;
    if (s_activeNativeReorderSource == this)
        s_activeNativeReorderSource = nullptr;
    std::function<void(Qt::DropAction)> former = std::exchange(completion, nullptr);
    if (sourcePanel && sourcePanel->isNativeReorderMouseSequence())
        sourcePanel->noteNativeReorderEnded();
    sourcePanel = nullptr;
    if (m_follow)
        m_follow->stop();
    if (m_preview)
        m_preview->dismiss();
    m_image = QPixmap();
    m_showsDestinationPreview = false;
    if (std::function<void(bool)> changed = std::exchange(destinationPreviewChanged, nullptr))
        changed(false);
    destinationPreviewImage.reset();
    if (former)
        former(action);
}

} // namespace quaymark
