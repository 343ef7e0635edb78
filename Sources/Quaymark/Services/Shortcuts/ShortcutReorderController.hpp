#pragma once

#include "Foundation/Clock.hpp"
#include "Models/AppLibrary/LaunchpadAppDragPayload.hpp"
#include "Models/Shortcuts/LaunchpadShortcutShadow.hpp"
#include "Models/Shortcuts/ShortcutSection.hpp"
#include "Ordering/ReorderSession.hpp"
#include "Services/Shortcuts/ShortcutAppInsertion.hpp"
#include "Services/Shortcuts/ShortcutReorderState.hpp"

#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QUuid>

#include <functional>
#include <optional>

class QMimeData;

namespace quaymark {

class QuaymarkDragSession;

using ShortcutReorderSession = ReorderSession<QUuid, ShortcutSection>;

// The shortcuts widget's drags: a shortcut dragged to a new place (a previewed draft of the
// section lists, saved on drop), an application dragged in from the application drawer (a gap
// that follows the pointer and becomes a shortcut on drop), and the Trash tile that refuses to be
// dragged in the dock row. Holds the drag's view state; the widget lays its tiles out from
// orderedShortcuts()/displayedShortcuts() and redraws on changed(). Main thread only.
class ShortcutReorderController final : public QObject {
    Q_OBJECT
public:
    // What update/perform answer: a shortcut move, an application from the drawer, or refused.
    enum class DropOperation { none, move, generic };

    struct Environment {
        ShortcutReorderState* state = nullptr;
        QuaymarkDragSession* dragSession = nullptr;
        const Clock* clock = nullptr;
        // Panel animation on and reduced motion off, read at each use; empty: no motion.
        std::function<bool()> motionAllowed;
        // The pointer on screen, for the swap gate; empty: the gate never holds a swap back.
        std::function<QPointF()> pointer;
        // A shortcut drag starts: pending drawer hovers are cancelled and the Trash drawer hides.
        std::function<void()> dragWillBegin;
        // The dock order's drag of a tile key ("s:" + UUID), begun in dock-row mode and finished
        // in both modes.
        std::function<void(const QString& key)> beginDockOrderDrag;
        std::function<void(const QString& key)> finishDockOrderDrag;
        QString home; // the user's home, for application paths written with a tilde
    };

    explicit ShortcutReorderController(Environment environment, QObject* parent = nullptr);
    ~ShortcutReorderController() override;

    // Dock-row mode: the running applications share the grid, the dock order runs the drags.
    bool isDockRowMode() const { return m_dockRowMode; }
    void setDockRowMode(bool dockRowMode);

    // ---- View state ------------------------------------------------------------------------------
    const std::optional<QUuid>& draggedShortcutID() const { return m_draggedShortcutID; }
    bool isDraggingShortcut() const { return m_draggedShortcutID.has_value(); }
    const std::optional<ShortcutReorderSession>& reorder() const { return m_reorder; }
    double trashShakeCount() const { return m_trashShakeCount; }
    const std::optional<LaunchpadShortcutShadow>& launchpadShortcutShadow() const { return m_shadow; }

    // ---- Lists -----------------------------------------------------------------------------------
    ShortcutSectionLists savedShortcutSections() const;
    // The section's items in display order: the draft while a drag runs, else the saved order.
    QList<ShortcutItem> orderedShortcuts(ShortcutSection section) const;
    // `base` with the gap of an incoming application.
    QList<ShortcutItem> displayedShortcuts(ShortcutSection section, const QList<ShortcutItem>& base) const;

    // ---- Shortcut drag ---------------------------------------------------------------------------
    // The drag of a shortcut starts (the drag source calls it once the pointer has moved).
    void beginPanelItemDrag(const QUuid& id);
    // Ends every drag state without writing anything.
    void finishShortcutDrag();
    // What a drag carries: a shortcut's id, an application from the drawer (each read from the
    // drag's entries, or handed over by the program's own icon drag).
    struct Carried {
        std::optional<QUuid> shortcutID;
        std::optional<LaunchpadAppDragPayload> app;
        static Carried from(const QMimeData& data);
    };
    // The pointer moved over a drop target: the section's grid (no target id), a tile or the gap
    // (its id), or the end slot (`atEnd`). `point` is in the target's own coordinates.
    DropOperation updateShortcutDrop(const Carried& carried, QPointF point, ShortcutSection section,
                                     const std::optional<QUuid>& targetID, bool atEnd);
    DropOperation updateShortcutDrop(const QMimeData& data, QPointF point, ShortcutSection section,
                                     const std::optional<QUuid>& targetID, bool atEnd)
    {
        return updateShortcutDrop(Carried::from(data), point, section, targetID, atEnd);
    }
    // A drop on a target: the update once more, then the commit or the insertion.
    bool performShortcutDrop(const Carried& carried, QPointF point, ShortcutSection section,
                             const std::optional<QUuid>& targetID, bool atEnd);
    bool performShortcutDrop(const QMimeData& data, QPointF point, ShortcutSection section,
                             const std::optional<QUuid>& targetID, bool atEnd)
    {
        return performShortcutDrop(Carried::from(data), point, section, targetID, atEnd);
    }
    void moveDraggedShortcut(const QUuid& targetID, ShortcutSection section);
    void moveDraggedShortcutToSectionEnd(ShortcutSection section);
    // Saves the draft's move; false when the drop is refused.
    bool commitShortcutMove();

    // A drag of the Trash tile in the dock row: refused, the Trash icon shakes once.
    void refuseTrashDrag();

    // ---- Applications from the drawer -----------------------------------------------------------
    void prepareLaunchpadShortcutShadow(const LaunchpadAppDragPayload& payload, ShortcutSection section);
    void moveLaunchpadShortcutShadow(const QUuid& targetID, ShortcutSection section, bool insertAfterTarget);
    void moveLaunchpadShortcutShadowToEnd(ShortcutSection section);
    void addLaunchpadShortcutAtShadow(const LaunchpadAppDragPayload& payload);
    void addShortcutFromLaunchpadApp(const LaunchpadAppDragPayload& payload, ShortcutSection section,
                                     const std::optional<QUuid>& targetID, bool insertAfterTarget);
    // The flat index the gap stands for in `shortcuts`.
    qsizetype shortcutInsertIndexForPanelShadow(ShortcutSection section, const QList<ShortcutItem>& shortcuts) const;
    // The clean-up of the widget's appearance; saves only when a shortcut went.
    void removeUnusedEmptyPlaceholdersFromSettings();

Q_SIGNALS:
    // The dragged id, the draft or the gap changed; `animated`: the tiles slide to their cells.
    void changed(bool animated);
    // trashShakeCount grew: one whole shake of the Trash icon.
    void trashShakeRequested();

private:
    bool motionAllowed() const;
    double halfIconSize() const;
    void setShadow(std::optional<LaunchpadShortcutShadow> shadow, bool animated);
    void finishLaunchpadAppDrag();
    std::optional<ShortcutItem> shortcutFrom(const LaunchpadAppDragPayload& payload) const;
    // The carried application when it is exactly the one this program's drawer drags.
    std::optional<LaunchpadAppDragPayload> acceptedApp(const Carried& carried) const;
    void launchpadPayloadChanged();

    Environment m_environment;
    bool m_dockRowMode = false;
    std::optional<QUuid> m_draggedShortcutID;
    std::optional<ShortcutReorderSession> m_reorder;
    double m_trashShakeCount = 0;
    std::optional<LaunchpadShortcutShadow> m_shadow;
    bool m_hadLaunchpadPayload = false;
    QMetaObject::Connection m_payloadConnection;
};

} // namespace quaymark
