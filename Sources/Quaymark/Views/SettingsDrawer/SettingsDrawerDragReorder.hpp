#pragma once

#include "Models/SettingsDrawer/SettingsDrawerDragPayload.hpp"
#include "Services/SettingsDrawer/SettingsDrawerReorder.hpp"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <qnamespace.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QDrag;
class QMimeData;
class QWidget;

namespace quaymark {

class RefusedDragShake;
class Scheduler;

// Drag reorder for the settings drawer's widgets: tiles and group headers start toolkit drags and
// take them while the pointer moves over them (the preview order is in `reorder()`:
// `draftItemIDs()` and `categoryOrder()`); a drop hands the new saved layout to the store
// callback. A drag in the recently used group is refused with a shake. Main thread.
class SettingsDrawerDragReorder final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* itemMimeType = SettingsDrawerDragPayload::itemMimeType;
    static constexpr const char* categoryMimeType = SettingsDrawerDragPayload::categoryMimeType;
    static constexpr int dragThreshold = 3;
    static constexpr double refusedShakeSeconds = 0.36;

    using LayoutSource = std::function<SettingsDrawerReorder::Layout()>;
    using StoreLayout = std::function<void(const SettingsDrawerSavedLayout&)>;
    // Monotonic time of the swap guard (tests pass a manual clock's).
    using Now = std::function<std::chrono::milliseconds()>;
    // Runs the drag until it ends; the default is QDrag::exec with the move action.
    using DragRunner = std::function<Qt::DropAction(QDrag&)>;

    SettingsDrawerDragReorder(LayoutSource layout, StoreLayout store, Scheduler& scheduler, QObject* parent = nullptr);
    ~SettingsDrawerDragReorder() override;

    void setNow(Now now) { m_now = std::move(now); }
    void setDragRunner(DragRunner runner) { m_runner = std::move(runner); }

    // A tile shown in a group: a drag source and a drop target. In the recently used group it
    // refuses drags.
    void installTile(QWidget* tile, const QString& itemID, const QString& groupID);
    // The header of a group: drags its category, and takes tiles (to the end of the group) and
    // categories. The recently used group's header refuses drags.
    void installGroupHeader(QWidget* header, const QString& categoryID);
    // The whole view of a group (header and grid): a drop target only.
    void installGroup(QWidget* group, const QString& groupID);
    // Forgets every installed widget (the view rebuilt its groups).
    void clear();

    // While off (search active) nothing starts a drag.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // Ends a running drag's preview without writing (search typed, drawer closed).
    void cancel();
    bool isDragging() const { return m_dragging; }

    const SettingsDrawerReorder& reorder() const { return m_reorder; }

    // The payload of a drag of this id.
    static QMimeData* mimeData(const QString& id, const char* mimeType);
    // The id a payload carries; none when it is not one of ours or not a plain id.
    static std::optional<QString> payloadID(const QMimeData& data, const char* mimeType);
    static std::optional<QString> payloadID(const QByteArray& payload);

Q_SIGNALS:
    // The preview order changed: re-lay out from reorder().
    void previewChanged();
    // A refused drag started on the widget of this id; its shake's offsets follow.
    void dragRefused(const QString& id);
    void shakeOffset(const QString& id, double offset);
    // A drag ended (dropped or not).
    void dragFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Role { tile, header, group };
    struct Installed {
        Role role = Role::tile;
        QString id;      // item id for tiles, group id otherwise
        QString groupID; // the group the widget belongs to
    };

    void install(QWidget* widget, Installed installed);
    bool handleMouse(QWidget* widget, const Installed& installed, QEvent* event);
    bool handleDrag(QWidget* widget, const Installed& installed, QEvent* event);
    void runDrag(QWidget* source, const Installed& installed);
    void shake(const QString& id);
    SettingsReorderTarget targetOf(const Installed& installed) const;

    LayoutSource m_layout;
    StoreLayout m_store;
    Now m_now;
    DragRunner m_runner;
    SettingsDrawerReorder m_reorder;
    QHash<QObject*, Installed> m_installed;
    std::unique_ptr<RefusedDragShake> m_shake;
    std::optional<QPointF> m_pressPoint;
    QPointer<QWidget> m_pressed;
    bool m_enabled = true;
    bool m_dragging = false;
    bool m_dropped = false;
};

} // namespace quaymark
