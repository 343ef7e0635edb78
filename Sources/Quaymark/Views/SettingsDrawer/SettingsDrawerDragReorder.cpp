#include "Views/SettingsDrawer/SettingsDrawerDragReorder.hpp"

#include "Models/SettingsDrawer/SettingsDrawerDragPayload.hpp"
#include "Views/RunningAppsList/Drag/RefusedDragShake.hpp"

#include <QAbstractButton>
#include <QCursor>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

namespace quaymark {

namespace {

bool isRecentUseGroup(const QString& groupID)
{
    return groupID == QLatin1String(SettingsDrawerReorder::automaticGroupID);
}

std::chrono::milliseconds steadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

SettingsDrawerDragReorder::SettingsDrawerDragReorder(LayoutSource layout, StoreLayout store, Scheduler& scheduler,
                                                     QObject* parent)
    : QObject(parent)
    , m_layout(std::move(layout))
    , m_store(std::move(store))
    , m_now(steadyNow)
    , m_shake(std::make_unique<RefusedDragShake>(scheduler))
{
}

SettingsDrawerDragReorder::~SettingsDrawerDragReorder() = default;

void SettingsDrawerDragReorder::install(QWidget* widget, Installed installed)
{
    if (!widget)
        return;
    if (!m_installed.contains(widget)) {
        widget->installEventFilter(this);
        connect(widget, &QObject::destroyed, this, [this](QObject* gone) { m_installed.remove(gone); });
    }
    widget->setAcceptDrops(true);
    m_installed.insert(widget, std::move(installed));
}

void SettingsDrawerDragReorder::installTile(QWidget* tile, const QString& itemID, const QString& groupID)
{
    install(tile, {Role::tile, itemID, groupID});
}

void SettingsDrawerDragReorder::installGroupHeader(QWidget* header, const QString& categoryID)
{
    install(header, {Role::header, categoryID, categoryID});
}

void SettingsDrawerDragReorder::installGroup(QWidget* group, const QString& groupID)
{
    install(group, {Role::group, groupID, groupID});
}

void SettingsDrawerDragReorder::clear()
{
    for (auto it = m_installed.begin(); it != m_installed.end(); ++it) {
        it.key()->removeEventFilter(this);
        disconnect(it.key(), &QObject::destroyed, this, nullptr);
    }
    m_installed.clear();
    m_pressPoint.reset();
    m_pressed.clear();
}

void SettingsDrawerDragReorder::cancel()
{
    const bool had = m_reorder.itemReorder() || m_reorder.categoryReorder();
    m_reorder.finishAll();
    m_pressPoint.reset();
    if (had)
        Q_EMIT previewChanged();
}

QMimeData* SettingsDrawerDragReorder::mimeData(const QString& id, const char* mimeType)
{
    return SettingsDrawerDragPayload::mimeData(id, mimeType);
}

std::optional<QString> SettingsDrawerDragReorder::payloadID(const QByteArray& payload)
{
    return SettingsDrawerDragPayload::id(payload);
}

std::optional<QString> SettingsDrawerDragReorder::payloadID(const QMimeData& data, const char* mimeType)
{
    return SettingsDrawerDragPayload::id(data, mimeType);
}

SettingsReorderTarget SettingsDrawerDragReorder::targetOf(const Installed& installed) const
{
    if (installed.role == Role::tile && !isRecentUseGroup(installed.groupID))
        return SettingsReorderTarget::item(installed.id, installed.groupID);
    return SettingsReorderTarget::group(installed.groupID);
}

bool SettingsDrawerDragReorder::eventFilter(QObject* watched, QEvent* event)
{
    const auto found = m_installed.constFind(watched);
    if (found == m_installed.constEnd())
        return QObject::eventFilter(watched, event);
    const Installed installed = *found; // the handlers may rebuild the table
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return handleMouse(static_cast<QWidget*>(watched), installed, event);
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return handleDrag(static_cast<QWidget*>(watched), installed, event);
    default:
        return QObject::eventFilter(watched, event);
    }
}

bool SettingsDrawerDragReorder::handleMouse(QWidget* widget, const Installed& installed, QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (installed.role == Role::group)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        if (mouse->button() == Qt::LeftButton && !(mouse->modifiers() & Qt::ControlModifier) && m_enabled) {
            m_pressPoint = mouse->position();
            m_pressed = widget;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        m_reorder.endRefusedGesture();
        // The release that ends a drag or a refused gesture is no click.
        const bool suppress = m_pressed == widget && !m_pressPoint;
        m_pressPoint.reset();
        m_pressed.clear();
        if (suppress)
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                button->setDown(false);
        return suppress;
    }
    if (!(mouse->buttons() & Qt::LeftButton) || !m_pressPoint || m_pressed != widget || m_dragging)
        return false;
    // The distance the pointer moved, unrounded: 2.9 points is still a click, 3 a drag.
    if (QLineF(*m_pressPoint, mouse->position()).length() < dragThreshold)
        return false;
    m_pressPoint.reset(); // one drag (or refusal) per press
    if (isRecentUseGroup(installed.groupID)) {
        if (m_reorder.refuseAutomaticGroupDrag(installed.id))
            shake(installed.id);
        return true;
    }
    runDrag(widget, installed);
    return true;
}

void SettingsDrawerDragReorder::shake(const QString& id)
{
    Q_EMIT dragRefused(id);
    m_shake->play([this, id](double offset) { Q_EMIT shakeOffset(id, offset); }, refusedShakeSeconds);
}

void SettingsDrawerDragReorder::runDrag(QWidget* source, const Installed& installed)
{
    const bool isTile = installed.role == Role::tile;
    const auto layout = m_layout();
    if (isTile)
        m_reorder.beginItemDrag(installed.id, installed.groupID, layout);
    else
        m_reorder.beginCategoryDrag(installed.id, layout);

    QPointer<QWidget> guard(source);
    // Owned by this helper, not by the tile: the preview rebuilds the groups, and a tile moved to
    // another group is made anew while its drag runs.
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(mimeData(installed.id, isTile ? itemMimeType : categoryMimeType));
    drag->setPixmap(source->grab());
    drag->setHotSpot(source->mapFromGlobal(QCursor::pos()));
    m_dragging = true;
    m_dropped = false;
    if (m_runner)
        m_runner(*drag);
    else
        drag->exec(Qt::MoveAction, Qt::MoveAction);
    m_dragging = false;
    if (drag)
        drag->deleteLater();
    // The drag took the button's release.
    if (auto* button = qobject_cast<QAbstractButton*>(guard.data()))
        button->setDown(false);

    const auto latest = m_layout();
    std::optional<SettingsDrawerSavedLayout> stored;
    if (m_dropped)
        stored = isTile ? m_reorder.commitItemDrag(latest) : m_reorder.commitCategoryDrag(latest);
    else if (isTile)
        m_reorder.restoreItemDrag(latest);
    else
        m_reorder.restoreCategoryDrag(latest);
    if (isTile)
        m_reorder.finishItemDrag();
    else
        m_reorder.finishCategoryDrag();
    if (stored && m_store)
        m_store(*stored);
    Q_EMIT previewChanged();
    Q_EMIT dragFinished();
}

bool SettingsDrawerDragReorder::handleDrag(QWidget* widget, const Installed& installed, QEvent* event)
{
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* data = drop->mimeData();
    const bool itemDrag = m_reorder.itemReorder().has_value();
    const bool categoryDrag = m_reorder.categoryReorder().has_value();
    std::optional<QString> dragged;
    if (data && itemDrag)
        dragged = payloadID(*data, itemMimeType);
    else if (data && categoryDrag)
        dragged = payloadID(*data, categoryMimeType);
    // Only the drag this helper started, for the id it carries.
    const bool ours = dragged && ((itemDrag && *dragged == m_reorder.itemReorder()->itemID())
                                  || (categoryDrag && *dragged == m_reorder.categoryReorder()->itemID()));
    if (!ours)
        return false;
    if (event->type() == QEvent::Drop) {
        m_dropped = true;
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        return true;
    }
    const SettingsReorderTarget target = targetOf(installed);
    const bool changed = itemDrag ? m_reorder.moveDraggedItem(target, widget->mapToGlobal(drop->position()), m_now())
                                  : m_reorder.moveDraggedCategory(target);
    drop->setDropAction(Qt::MoveAction);
    drop->accept();
    if (changed)
        Q_EMIT previewChanged();
    return true;
}

} // namespace quaymark
