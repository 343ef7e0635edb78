#include "Views/SettingsDrawer/SettingsDrawerDragReorder.hpp"

#include "Models/SettingsDrawer/SettingsDrawerDragPayload.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/Widgets/ReorderIconDropZone.hpp"
#include "Support/Widgets/ReorderTargetReader.hpp"
#include "Views/RunningAppsList/Drag/NativeItemDragOverlay.hpp"
#include "Views/RunningAppsList/Drag/RefusedDragShake.hpp"
#include "Views/SettingsDrawer/SettingsDrawerViewState.hpp"

#include <QMimeData>
#include <QWidget>

namespace quaymark {

namespace {

using Handlers = ReorderDragZone<QString>::Handlers;

constexpr QChar kKeySeparator = QLatin1Char('|');

bool isRecentUseGroup(const QString& groupID)
{
    return groupID == QLatin1String(SettingsDrawerReorder::automaticGroupID);
}

} // namespace

SettingsDrawerDragReorder::SettingsDrawerDragReorder(LayoutSource layout, StoreLayout store, Scheduler& scheduler,
                                                     QObject* parent)
    : QObject(parent)
    , m_layout(std::move(layout))
    , m_store(std::move(store))
    , m_scheduler(scheduler)
    , m_shake(std::make_unique<RefusedDragShake>(scheduler))
{
    reorderZoneUsesWidgets(m_zone);
    setIconDragController(nullptr);
}

SettingsDrawerDragReorder::~SettingsDrawerDragReorder()
{
    releasePointer();
    // The layers and readers still installed leave the zone before it goes.
    for (const QPointer<QObject>& installed : std::as_const(m_installed))
        delete installed.data();
}

void SettingsDrawerDragReorder::setIconDragController(IconDragController* controller)
{
    m_controller = controller;
    m_drop = std::make_unique<ReorderIconDropZone>(m_zone, &m_scheduler, controller);
}

QString SettingsDrawerDragReorder::targetKey(const SettingsReorderTarget& target)
{
    if (target.kind == SettingsReorderTarget::Kind::item)
        return QStringLiteral("item") + kKeySeparator + target.groupID + kKeySeparator + target.itemID;
    return QStringLiteral("group") + kKeySeparator + target.groupID;
}

std::optional<SettingsReorderTarget> SettingsDrawerDragReorder::targetOfKey(const QString& key)
{
    const qsizetype kindEnd = key.indexOf(kKeySeparator);
    if (kindEnd < 0)
        return std::nullopt;
    const QStringView kind = QStringView(key).left(kindEnd);
    const QString rest = key.mid(kindEnd + 1);
    if (kind == QLatin1String("group"))
        return SettingsReorderTarget::group(rest);
    const qsizetype groupEnd = rest.indexOf(kKeySeparator);
    if (kind != QLatin1String("item") || groupEnd < 0)
        return std::nullopt;
    return SettingsReorderTarget::item(rest.mid(groupEnd + 1), rest.left(groupEnd));
}

void SettingsDrawerDragReorder::remember(QObject* installed)
{
    m_installed.removeIf([](const QPointer<QObject>& held) { return held.isNull(); });
    m_installed.append(QPointer<QObject>(installed));
}

void SettingsDrawerDragReorder::refuseDrags(NativeItemDragOverlay& overlay, const QString& id)
{
    const QPointer<SettingsDrawerDragReorder> self(this);
    // A drag is never started here: the refusal stands in for it, once per press.
    overlay.beginDrag = [] { return static_cast<QMimeData*>(nullptr); };
    overlay.refuseDrag = [self, id] {
        if (self)
            self->refuse(id);
    };
    overlay.pressChanged = [self](bool pressed) {
        if (self && !pressed)
            self->m_reorder.endRefusedGesture();
    };
}

void SettingsDrawerDragReorder::dragInZone(NativeItemDragOverlay& overlay, const QString& key, std::function<QMimeData*()> begin,
                                           std::function<void()> finish, Handlers handlers,
                                           std::optional<double> backdropCornerRadius)
{
    const QPointer<SettingsDrawerDragReorder> self(this);
    overlay.beginDrag = [self, begin = std::move(begin)]() -> QMimeData* {
        if (!self)
            return nullptr;
        QMimeData* data = begin();
        self->holdPointer();
        Q_EMIT self->previewChanged();
        return data;
    };
    overlay.endDrag = [self, finish = std::move(finish)] {
        if (!self)
            return;
        self->releasePointer();
        finish();
        Q_EMIT self->previewChanged();
        Q_EMIT self->dragFinished();
    };
    overlay.reorder = m_drop->drag(key, std::move(handlers), std::nullopt, backdropCornerRadius);
}

NativeItemDragHostView* SettingsDrawerDragReorder::installTile(QWidget* tile, const QString& itemID,
                                                               const QString& groupID, std::function<void()> activate,
                                                               Preview preview)
{
    if (!tile || !m_enabled)
        return nullptr;
    NativeItemDragOverlay overlay;
    overlay.activate = std::move(activate);
    overlay.preview = std::move(preview);
    if (isRecentUseGroup(groupID)) {
        refuseDrags(overlay, itemID);
    } else {
        const QString key = targetKey(SettingsReorderTarget::item(itemID, groupID));
        remember(reorderTarget(tile, m_zone, key));
        dragInZone(
            overlay, key,
            [this, itemID, groupID] {
                m_reorder.beginItemDrag(itemID, groupID, m_layout());
                return mimeData(itemID, itemMimeType);
            },
            [this] {
                m_heldSwap.cancel();
                m_reorder.finishItemDrag();
            },
            itemHandlers(), SettingsDrawerMetrics::cardCornerRadius);
    }
    NativeItemDragHostView* host = overlay.install(tile);
    remember(host);
    return host;
}

NativeItemDragHostView* SettingsDrawerDragReorder::installGroupHeader(QWidget* header, const QString& categoryID,
                                                                      Preview preview)
{
    if (!header || !m_enabled)
        return nullptr;
    NativeItemDragOverlay overlay;
    overlay.preview = std::move(preview);
    if (isRecentUseGroup(categoryID)) {
        refuseDrags(overlay, categoryID);
    } else {
        dragInZone(
            overlay, targetKey(SettingsReorderTarget::group(categoryID)),
            [this, categoryID] {
                m_reorder.beginCategoryDrag(categoryID, m_layout());
                return mimeData(categoryID, categoryMimeType);
            },
            [this] { m_reorder.finishCategoryDrag(); }, categoryHandlers(), std::nullopt);
    }
    NativeItemDragHostView* host = overlay.install(header);
    remember(host);
    return host;
}

void SettingsDrawerDragReorder::holdPointer()
{
    if (m_pointerHolder && m_pointerHolder->isVisible())
        m_pointerHolder->grabMouse();
}

void SettingsDrawerDragReorder::releasePointer()
{
    if (m_pointerHolder && QWidget::mouseGrabber() == m_pointerHolder)
        m_pointerHolder->releaseMouse();
}

void SettingsDrawerDragReorder::installGroup(QWidget* group, const QString& groupID)
{
    if (!group || !m_enabled)
        return;
    remember(reorderTarget(group, m_zone, targetKey(SettingsReorderTarget::group(groupID))));
}

void SettingsDrawerDragReorder::clear()
{
    // The old widgets go with their layers and readers; a drag under way finds the new ones.
    m_installed.clear();
    m_zone.clearViews();
}

void SettingsDrawerDragReorder::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (enabled)
        return;
    const QList<QPointer<QObject>> installed = std::exchange(m_installed, {});
    for (const QPointer<QObject>& held : installed)
        if (auto* widget = qobject_cast<QWidget*>(held.data()))
            widget->deleteLater();
    m_zone.clearViews();
}

void SettingsDrawerDragReorder::cancel()
{
    // The controller's end of the drag ends the zone's and, through it, the layer's press.
    if (m_zone.isDragging())
        (m_controller ? *m_controller : IconDragController::shared()).cancelImmediately();
    m_zone.cancel();
    m_heldSwap.cancel();
    releasePointer();
    const bool had = m_reorder.itemReorder() || m_reorder.categoryReorder();
    m_reorder.finishAll();
    if (had)
        Q_EMIT previewChanged();
}

Handlers SettingsDrawerDragReorder::itemHandlers()
{
    const QPointer<SettingsDrawerDragReorder> self(this);
    Handlers handlers;
    handlers.moved = [self](const std::optional<QString>& key) {
        if (!self)
            return;
        const std::optional<SettingsReorderTarget> target = key ? targetOfKey(*key) : std::nullopt;
        const bool changed = self->m_reorder.moveDraggedItem(target, self->m_drop->lastPointer(), self->m_scheduler.clock().monotonic());
        self->m_heldSwap.schedule(self->m_scheduler, self, self->m_reorder.heldSwapUntil(), self->m_zone,
                                  [self] { return self->m_drop->lastPointer(); });
        if (changed)
            Q_EMIT self->previewChanged();
    };
    handlers.drop = [self]() -> std::function<void()> {
        return [self] {
            if (!self)
                return;
            const std::optional<SettingsDrawerSavedLayout> stored = self->m_reorder.commitItemDrag(self->m_layout());
            if (stored && self->m_store)
                self->m_store(*stored);
        };
    };
    handlers.restore = [self] {
        if (self && self->m_reorder.restoreItemDrag(self->m_layout()))
            Q_EMIT self->previewChanged();
    };
    handlers.landing = [self]() -> std::optional<QString> {
        if (!self || !self->m_reorder.itemReorder())
            return std::nullopt;
        const SettingsDrawerReorder::Session& session = *self->m_reorder.itemReorder();
        return targetKey(SettingsReorderTarget::item(session.itemID(), session.target().section));
    };
    return handlers;
}

Handlers SettingsDrawerDragReorder::categoryHandlers()
{
    const QPointer<SettingsDrawerDragReorder> self(this);
    Handlers handlers;
    handlers.moved = [self](const std::optional<QString>& key) {
        if (!self)
            return;
        const std::optional<SettingsReorderTarget> target = key ? targetOfKey(*key) : std::nullopt;
        if (self->m_reorder.moveDraggedCategory(target))
            Q_EMIT self->previewChanged();
    };
    handlers.drop = [self]() -> std::function<void()> {
        return [self] {
            if (!self)
                return;
            const std::optional<SettingsDrawerSavedLayout> stored = self->m_reorder.commitCategoryDrag(self->m_layout());
            if (stored && self->m_store)
                self->m_store(*stored);
        };
    };
    handlers.restore = [self] {
        if (self && self->m_reorder.restoreCategoryDrag(self->m_layout()))
            Q_EMIT self->previewChanged();
    };
    return handlers;
}

void SettingsDrawerDragReorder::refuse(const QString& id)
{
    if (!m_reorder.refuseAutomaticGroupDrag(id))
        return;
    Q_EMIT dragRefused(id);
    m_shake->play([this, id](double offset) { Q_EMIT shakeOffset(id, offset); }, refusedShakeSeconds);
}

QMimeData* SettingsDrawerDragReorder::mimeData(const QString& id, const char* mimeType)
{
    return SettingsDrawerDragPayload::mimeData(id, mimeType);
}

} // namespace quaymark
