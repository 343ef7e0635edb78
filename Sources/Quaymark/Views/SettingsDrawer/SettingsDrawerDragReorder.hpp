#pragma once

#include "Services/SettingsDrawer/SettingsDrawerReorder.hpp"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QWidget;

namespace quaymark {

class RefusedDragShake;
class Scheduler;

// Drag reorder for the settings drawer's widgets: tiles and group headers start toolkit drags,
// accept them while the pointer moves over them (the preview changes the order in
// `reorder().draftItemIDs()` / `categoryOrder()`), and a drop hands the new saved layout to the
// store callback. A drag in the recently used group is refused with a shake. Main thread.
class SettingsDrawerDragReorder final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* itemMimeType = "com.quaymark.settings-item";
    static constexpr const char* categoryMimeType = "com.quaymark.settings-category";
    static constexpr int dragThreshold = 3;

    using LayoutSource = std::function<SettingsDrawerReorder::Layout()>;
    using StoreLayout = std::function<void(const SettingsDrawerSavedLayout&)>;
    // Monotonic time of the swap guard (tests pass a manual clock).
    using Now = std::function<std::chrono::milliseconds()>;

    SettingsDrawerDragReorder(LayoutSource layout, StoreLayout store, Scheduler& scheduler, QObject* parent = nullptr);
    ~SettingsDrawerDragReorder() override;

    void setNow(Now now) { m_now = std::move(now); }

    // A tile shown in a group: a drag source and a drop target; refuses drags in the recently
    // used group.
    void installTile(QWidget* tile, const QString& itemID, const QString& groupID);
    // The header of a group: drags its category; a drop target for tiles (to the end of the
    // group) and categories. The recently used group's header refuses drags.
    void installGroupHeader(QWidget* header, const QString& categoryID);
    // The whole view of a group (header and grid): a drop target only.
    void installGroup(QWidget* group, const QString& groupID);
    // Forgets every installed widget (the view rebuilt its groups).
    void clear();

    // While off (search active) nothing starts a drag.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // Ends a running drag without writing (search typed, drawer closed).
    void cancel();

    const SettingsDrawerReorder& reorder() const { return m_reorder; }

    // The id a drag payload carries, none when it is not one of ours or not a plain id.
    static std::optional<QString> payloadID(const QMimeData& data, const char* mimeType);
    static std::optional<QString> payloadID(const QByteArray& payload);

Q_SIGNALS:
    // The preview order changed: re-lay out from reorder().
    void previewChanged();
    // A refused drag started on the widget of this id; its shake offset follows in shakeOffset.
    void dragRefused(const QString& id);
    void shakeOffset(const QString& id, double offset);
    // A drag ended (dropped or not).
    void dragFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Installed;

    bool handlePress(QWidget* widget, const Installed& installed, QEvent* event);
    bool handleMove(QWidget* widget, const Installed& installed, QEvent* event);
    bool handleDragEnter(const Installed& installed, QEvent* event);
    bool handleDrop(const Installed& installed, QEvent* event);
    void runDrag(QWidget* source, const Installed& installed);
    void shake(const QString& id);
    std::optional<SettingsReorderTarget> targetOf(const Installed& installed) const;
    void install(QWidget* widget, Installed installed);

    LayoutSource m_layout;
    StoreLayout m_store;
    Scheduler& m_scheduler;
    Now m_now;
    SettingsDrawerReorder m_reorder;
    QHash<QObject*, std::shared_ptr<Installed>> m_installed;
    std::unique_ptr<RefusedDragShake> m_shake;
    std::optional<QPoint> m_pressPoint;
    QPointer<QWidget> m_pressed;
    bool m_enabled = true;
    bool m_dragging = false;
    bool m_dropped = false;
};

} // namespace quaymark
