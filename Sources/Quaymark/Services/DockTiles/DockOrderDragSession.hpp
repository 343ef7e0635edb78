#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/Scheduler.hpp"
#include "Services/DockTiles/DockOrderState.hpp"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <optional>

namespace quaymark {

class UnifiedDockOrder;

// A drag that changes the dock row's order: a draft while a tile is dragged, a gap for an icon
// dragged in from elsewhere, a gap held for a tile leaving the row, and the commit that saves the
// draft and keeps a dragged temporary application in the Dock list. Part of UnifiedDockOrder.
// Each change tells whether it animates: only when the order's motion is allowed at that moment.
// Main thread only.
class DockOrderDragSession final : public QObject {
    Q_OBJECT
public:
    // How long a menu holds a removed tile's slot open.
    static constexpr Duration kVanishingGap{450};

    explicit DockOrderDragSession(UnifiedDockOrder& order);

    bool isDragging() const { return m_draggedKey.has_value(); }
    const std::optional<QString>& draggedKey() const { return m_draggedKey; }
    const std::optional<QStringList>& draft() const { return m_draft; }
    bool isDraggedOutside() const { return m_isDraggedOutside; }
    std::optional<int> incomingIndex() const { return m_incomingIndex; }
    std::optional<int> vanishingIndex() const { return m_vanishingIndex; }
    const QSet<QString>& temporaryKeys() const { return m_temporaryKeys; }
    DockOrderState* dragState() const { return m_dragState; }

    void begin(const QString& key, DockOrderState* state);
    // Moves the dragged key to the slot, clamped to 0 ... the movable pinned tiles.
    void moveDragged(int slot);
    std::optional<int> draggedSlot() const;
    void dragLeftGrid();
    // Drops the draft: the row shows its saved order while the icon flies back.
    void restoreOrigin();
    // Saves the draft (a dragged temporary application is kept in the Dock list) and ends the drag.
    void commit();
    // Ends the drag without saving; with a key only the drag of that key.
    void finish(const std::optional<QString>& key = std::nullopt);

    // Opens the gap for an icon dragged in. With `shown` (the keys of the tiles the row shows, in
    // their order) the slot counts shown tiles only: keys without a tile of the row (web shortcuts,
    // the drawer shortcuts) take no slot. Without it every key of the order takes one.
    int showIncoming(int slot, DockOrderState* state, const std::optional<QStringList>& shown = std::nullopt);
    void hideIncoming();
    // Saves the order with the key in the gap: in front of the shown tile at the gap's slot, else
    // after the last shown movable tile.
    void placeIncoming(const QString& key, DockOrderState* state);

    void holdGap(const QString& key, DockOrderState* state, Duration duration = kVanishingGap);

    // The keys the row shows now: the draft (without the dragged key while it is outside), else
    // the current keys.
    QStringList shownKeys(const DockOrderInputs& inputs) const;

Q_SIGNALS:
    void draftChanged(bool animated);
    void draggedOutsideChanged(bool animated);
    void incomingIndexChanged(bool animated);
    void vanishingIndexChanged(bool animated);
    // A drag began (true) or ended (false).
    void draggingChanged(bool dragging);

private:
    QSet<QString> temporaryKeysOf(const DockOrderInputs& inputs) const;

    UnifiedDockOrder& m_order;
    std::optional<QString> m_draggedKey;
    QPointer<DockOrderState> m_dragState;
    QSet<QString> m_temporaryKeys;
    std::optional<QStringList> m_draft;
    bool m_isDraggedOutside = false;
    std::optional<int> m_incomingIndex;
    std::optional<QStringList> m_incomingShown;
    std::optional<int> m_vanishingIndex;
};

} // namespace quaymark
