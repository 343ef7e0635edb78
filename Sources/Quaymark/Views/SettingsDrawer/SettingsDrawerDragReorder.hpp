#pragma once

#include "Models/SettingsDrawer/SettingsDrawerDragPayload.hpp"
#include "Ordering/ReorderDragZone.hpp"
#include "Services/SettingsDrawer/SettingsDrawerReorder.hpp"
#include "Support/Widgets/ReorderHeldSwapRetry.hpp"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QWidget;

namespace quaymark {

class IconDragController;
class NativeItemDragHostView;
struct NativeItemDragOverlay;
class RefusedDragShake;
class ReorderIconDropZone;
class Scheduler;

// Drag reorder for the settings drawer's widgets. Tiles and group headers carry the item drag
// layer, which tells a click from a drag and hands the drag to the drawer's reorder zone on the
// icon drag controller; the zone reports the target under the pointer (the preview order is in
// `reorder()`: `draftItemIDs()` and `categoryOrder()`), and a drop hands the new saved layout to
// the store callback. A tile's swap held back by the reorder's guard is tried again when the
// guard ends, the pointer resting. A drag in the recently used group is refused with a shake.
// Main thread.
class SettingsDrawerDragReorder final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* itemMimeType = SettingsDrawerDragPayload::itemMimeType;
    static constexpr const char* categoryMimeType = SettingsDrawerDragPayload::categoryMimeType;
    static constexpr double refusedShakeSeconds = 0.36;

    using LayoutSource = std::function<SettingsDrawerReorder::Layout()>;
    using StoreLayout = std::function<void(const SettingsDrawerSavedLayout&)>;
    // A new widget drawn into the drag image (the layer deletes it).
    using Preview = std::function<QWidget*()>;

    SettingsDrawerDragReorder(LayoutSource layout, StoreLayout store, Scheduler& scheduler, QObject* parent = nullptr);
    ~SettingsDrawerDragReorder() override;

    // The controller the drags run on (null: the shared one); set before widgets are installed.
    void setIconDragController(IconDragController* controller);
    // The widget that holds the pointer while a drag runs (the drawer's view); none: nothing.
    void setPointerHolder(QWidget* holder) { m_pointerHolder = holder; }

    // A tile shown in a group: a reorder target and a drag source whose click runs `activate`.
    // In the recently used group it is no target and refuses drags. Answers its drag layer.
    NativeItemDragHostView* installTile(QWidget* tile, const QString& itemID, const QString& groupID,
                                        std::function<void()> activate, Preview preview);
    // The header of a group: drags its category; the recently used group's header refuses drags.
    NativeItemDragHostView* installGroupHeader(QWidget* header, const QString& categoryID, Preview preview);
    // The whole view of a group (header and grid): a target only, where tiles go to the end.
    void installGroup(QWidget* group, const QString& groupID);
    // Forgets the installed widgets' targets (the view rebuilds its groups).
    void clear();

    // While off (search active) nothing is installed, and what was installed goes.
    void setEnabled(bool enabled);
    // Ends a running drag without writing (search typed, drawer closed).
    void cancel();
    bool isDragging() const { return m_zone.isDragging(); }

    const SettingsDrawerReorder& reorder() const { return m_reorder; }
    ReorderDragZone<QString>& zone() { return m_zone; }

    // The zone's id of a target, and back.
    static QString targetKey(const SettingsReorderTarget& target);
    static std::optional<SettingsReorderTarget> targetOfKey(const QString& key);

    // The payload of a drag of this id.
    static QMimeData* mimeData(const QString& id, const char* mimeType);

Q_SIGNALS:
    // The preview order changed: re-lay out from reorder().
    void previewChanged();
    // A refused drag started on the widget of this id; its shake's offsets follow.
    void dragRefused(const QString& id);
    void shakeOffset(const QString& id, double offset);
    // A drag ended (dropped or not).
    void dragFinished();

private:
    ReorderDragZone<QString>::Handlers itemHandlers();
    ReorderDragZone<QString>::Handlers categoryHandlers();
    // A widget of the recently used group: its layer refuses every drag with a shake of `id`.
    void refuseDrags(NativeItemDragOverlay& overlay, const QString& id);
    // A tile or header that drags: its layer hands the drag of zone id `key` to the zone, with
    // `begin` (the drag's state and payload) and `finish` around it.
    void dragInZone(NativeItemDragOverlay& overlay, const QString& key, std::function<QMimeData*()> begin,
                    std::function<void()> finish, ReorderDragZone<QString>::Handlers handlers,
                    std::optional<double> backdropCornerRadius);
    void refuse(const QString& id);
    void remember(QObject* installed);
    // While a drag runs the drawer holds the pointer: the preview rebuilds the tiles, and the
    // toolkit would send the rest of the press (moves, the release) to none once the pressed
    // one is gone.
    void holdPointer();
    void releasePointer();

    LayoutSource m_layout;
    StoreLayout m_store;
    Scheduler& m_scheduler;
    SettingsDrawerReorder m_reorder;
    ReorderDragZone<QString> m_zone;
    IconDragController* m_controller = nullptr;
    std::unique_ptr<ReorderIconDropZone> m_drop;
    // A tile's swap held back by the guard, tried again with the pointer where it rests.
    ReorderHeldSwapRetry m_heldSwap;
    std::unique_ptr<RefusedDragShake> m_shake;
    QList<QPointer<QObject>> m_installed; // the drag layers and target readers made here
    QPointer<QWidget> m_pointerHolder;
    bool m_enabled = true;
};

} // namespace quaymark
