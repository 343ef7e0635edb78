#pragma once

#include "Models/SettingsDrawer/SettingsDrawerItem.hpp"
#include "Ordering/ReorderSession.hpp"
#include "Services/SettingsDrawer/SettingsDrawerOrdering.hpp"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace quaymark {

// Where a dragged tile or category is over: a group of the drawer, or a tile shown in a group.
struct SettingsReorderTarget {
    enum class Kind { group, item };

    Kind kind = Kind::group;
    QString itemID; // item targets only
    QString groupID;

    static SettingsReorderTarget group(QString groupID) { return {Kind::group, {}, std::move(groupID)}; }
    static SettingsReorderTarget item(QString itemID, QString groupID)
    {
        return {Kind::item, std::move(itemID), std::move(groupID)};
    }

    bool operator==(const SettingsReorderTarget&) const = default;
};

// The state of the settings drawer's tile and category drags: the running preview of the new
// order, the commit into a new saved layout and the refusal of drags in the recently used group.
// No widgets; main thread.
class SettingsDrawerReorder {
public:
    using Session = ReorderSession<QString, QString>;

    static constexpr const char* automaticGroupID = "recent-used";

    // What the drags work on, read afresh at every step.
    struct Layout {
        SettingsDrawerSavedLayout saved;
        QList<SettingsDrawerItem> available;
        QList<SettingsDrawerItem> known;
        // Offered tiles not shown for now (a switch nothing here can act on): they keep their places.
        QList<SettingsDrawerItem> hidden = {};
    };

    // Tile drags. Begin answers whether a session started (the group lists the tile).
    bool beginItemDrag(const QString& itemID, const QString& groupID, const Layout& layout);
    // The pointer is over `target` (screen point, monotonic time): whether the draft changed.
    // A swap the session's guard held back sets heldSwapUntil().
    bool moveDraggedItem(const std::optional<SettingsReorderTarget>& target, QPointF pointer,
                         std::chrono::milliseconds now);
    // The drag flies back: the draft returns to the saved order.
    bool restoreItemDrag(const Layout& layout);
    // The drop: the layout to store, none when nothing is to be written.
    std::optional<SettingsDrawerSavedLayout> commitItemDrag(const Layout& layout);
    void finishItemDrag();

    // Category drags.
    bool beginCategoryDrag(const QString& categoryID, const Layout& layout);
    bool moveDraggedCategory(const std::optional<SettingsReorderTarget>& target);
    bool restoreCategoryDrag(const Layout& layout);
    std::optional<SettingsDrawerSavedLayout> commitCategoryDrag(const Layout& layout);
    void finishCategoryDrag();

    // A drag started on a tile or the header of the recently used group: true the first time in
    // a gesture (the view then shakes `id`), false for the rest of it.
    bool refuseAutomaticGroupDrag(const QString& id);
    void endRefusedGesture() { m_isRefusingAutomaticGroupDrag = false; }

    // Ends every drag (search typed, drawer closed).
    void finishAll();

    const std::optional<Session>& itemReorder() const { return m_itemReorder; }
    const std::optional<Session>& categoryReorder() const { return m_categoryReorder; }
    const std::optional<QString>& draggedItemID() const { return m_draggedItemID; }
    // The last tile move's swap that the guard held back: when it may be tried again.
    const std::optional<std::chrono::milliseconds>& heldSwapUntil() const { return m_heldSwapUntil; }
    const std::optional<QString>& draggedCategoryID() const { return m_draggedCategoryID; }
    const std::optional<QString>& dropTargetCategoryID() const { return m_dropTargetCategoryID; }
    const std::optional<QString>& refusedDragID() const { return m_refusedDragID; }
    bool isRefusingAutomaticGroupDrag() const { return m_isRefusingAutomaticGroupDrag; }
    // How many refusals started a shake.
    int automaticGroupShake() const { return m_automaticGroupShake; }

    // The category order to display: the category drag's draft, else the saved order.
    QStringList categoryOrder(const SettingsDrawerSavedLayout& saved) const;
    // The tile ids of a group to display during a tile drag; none without one.
    std::optional<QStringList> draftItemIDs(const QString& groupID) const;

private:
    std::optional<Session> m_itemReorder;
    std::optional<Session> m_categoryReorder;
    std::optional<QString> m_draggedItemID;
    std::optional<std::chrono::milliseconds> m_heldSwapUntil;
    std::optional<QString> m_draggedCategoryID;
    std::optional<QString> m_dropTargetCategoryID;
    std::optional<QString> m_refusedDragID;
    bool m_isRefusingAutomaticGroupDrag = false;
    int m_automaticGroupShake = 0;
};

} // namespace quaymark
