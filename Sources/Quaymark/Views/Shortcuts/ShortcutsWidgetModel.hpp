#pragma once

#include "Ordering/ReorderSession.hpp"
#include "Views/Shortcuts/ShortcutSection.hpp"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <optional>

namespace quaymark {

// What the shortcuts widget's lists are made from.
struct ShortcutsWidgetInputs {
    QList<ShortcutItem> shortcuts; // the settings' list, in stored order
    bool showTrash = true;
    QSet<QUuid> uncommonShortcutIDs;
    // The buttons share the dock row with the running applications, which show the first
    // application shortcut of each path as a pinned tile.
    bool dockRowMode = false;
    bool operator==(const ShortcutsWidgetInputs&) const = default;
};

// The shortcuts widget's list rules and view state, without any widget: which shortcuts get a
// button and in which order, the shadow of an application dragged in, the reorder draft, the
// pressed and dragged buttons and the shortcut whose drawer shows. Main thread.
class ShortcutsWidgetModel : public QObject {
    Q_OBJECT
public:
    using Sections = QHash<ShortcutSection, QList<QUuid>>;
    using Reorder = ReorderSession<QUuid, ShortcutSection>;

    explicit ShortcutsWidgetModel(QObject* parent = nullptr);

    void setInputs(ShortcutsWidgetInputs inputs);
    const ShortcutsWidgetInputs& inputs() const { return m_inputs; }

    // The ids of each section, both always present: empty values and the Trash with showTrash
    // off left out, the rest split by the uncommon set in stored order.
    Sections savedShortcutSections() const;
    // A section's items in display order: the reorder draft's list when it has the section, else
    // the saved one; ids that name no item are skipped.
    QList<ShortcutItem> orderedShortcuts(ShortcutSection section) const;
    // `base` with the shadow of an incoming application put in at its index (clamped), when the
    // shadow is for this section; else `base`.
    QList<ShortcutItem> displayedShortcuts(ShortcutSection section, const QList<ShortcutItem>& base) const;
    // What the widget shows as buttons: the common items, without the application shortcuts the
    // dock row shows as pinned tiles (dock-row mode only), with the shadow applied.
    QList<ShortcutItem> displayedCommonShortcuts() const;

    // --- View state ------------------------------------------------------------------------------
    const std::optional<QUuid>& draggedShortcutID() const { return m_draggedShortcutID; }
    void setDraggedShortcutID(std::optional<QUuid> id);
    bool isDraggingShortcut() const { return m_draggedShortcutID.has_value(); }
    const std::optional<QUuid>& pressedShortcutID() const { return m_pressedShortcutID; }
    void setPressedShortcutID(std::optional<QUuid> id);
    const std::optional<LaunchpadShortcutShadow>& launchpadShortcutShadow() const { return m_shadow; }
    void setLaunchpadShortcutShadow(std::optional<LaunchpadShortcutShadow> shadow);
    const std::optional<Reorder>& reorder() const { return m_reorder; }
    std::optional<Reorder>& reorder() { return m_reorder; }
    // Replaces the session (none: ends it) and tells the views.
    void setReorder(std::optional<Reorder> reorder);
    // The progress of the refused-drag shake of the Trash button.
    double trashShakeCount() const { return m_trashShakeCount; }
    void setTrashShakeCount(double count);

    // The shortcut whose drawer is showing.
    const std::optional<QUuid>& openToolID() const { return m_openToolID; }
    // A drawer behind a built-in shortcut was shown (true) or closed: an open names its shortcut;
    // a close clears the mark only when it is that shortcut's.
    void toolDrawerEvent(const QUuid& id, bool opened);

    // Ends any shortcut drag: no dragged shortcut, no shadow, no reorder session.
    void finishShortcutDrag();

Q_SIGNALS:
    // The buttons shown, their order or the shadow changed.
    void displayedChanged();
    // The pressed, dragged or shaken button changed, or the open drawer's shortcut.
    void stateChanged();

private:
    ShortcutsWidgetInputs m_inputs;
    std::optional<QUuid> m_draggedShortcutID;
    std::optional<QUuid> m_pressedShortcutID;
    std::optional<LaunchpadShortcutShadow> m_shadow;
    std::optional<Reorder> m_reorder;
    std::optional<QUuid> m_openToolID;
    double m_trashShakeCount = 0;
};

} // namespace quaymark
