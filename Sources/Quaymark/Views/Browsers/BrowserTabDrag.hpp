#pragma once

#include "Models/TabMoves/BrowserTabMoveRequest.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QDrag;
class QMimeData;

namespace quaymark {

// Where the insertion line shows: the drop target that set it, the window being dropped on and the
// slot (from 0, above the first tab row) at which the tab would land.
struct BrowserTabDropIndicator {
    QString ownerID;
    QString destinationID;
    int slotIndex = 0;
    bool operator==(const BrowserTabDropIndicator&) const = default;
};

// How a drop target turns a drop location into a position: a row splits at half its height,
// a slot always gives its own position.
struct BrowserTabDropPositionRule {
    enum class Kind { row, fixed };
    Kind kind = Kind::fixed;
    double height = 0;
    BrowserTabDropPosition fixedPosition = BrowserTabDropPosition::end;

    static BrowserTabDropPositionRule row(double height) { return {Kind::row, height, BrowserTabDropPosition::before}; }
    static BrowserTabDropPositionRule fixed(BrowserTabDropPosition position) { return {Kind::fixed, 0, position}; }
    // `y` is measured from the target's top.
    BrowserTabDropPosition position(double y) const;
    bool operator==(const BrowserTabDropPositionRule&) const = default;
};

// The list's one tab drag: the tab being dragged and the insertion line. Main thread.
class BrowserTabDragState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<BrowserTabMoveSource>& draggedBrowserTab() const { return m_draggedTab; }
    void setDraggedBrowserTab(std::optional<BrowserTabMoveSource> tab);
    const std::optional<BrowserTabDropIndicator>& browserTabDropIndicator() const { return m_indicator; }
    void setBrowserTabDropIndicator(std::optional<BrowserTabDropIndicator> indicator);
    // Clears the indicator when `ownerID` set it.
    void clearBrowserTabDropIndicator(const QString& ownerID);
    // Ends the drag: no dragged tab, no line.
    void finishBrowserTabDrag();

Q_SIGNALS:
    void draggedBrowserTabChanged();
    void browserTabDropIndicatorChanged();

private:
    std::optional<BrowserTabMoveSource> m_draggedTab;
    std::optional<BrowserTabDropIndicator> m_indicator;
};

// The drop side of one target (a slot or a tab row). The location is in the target's own
// coordinates. A drop hands its request to `performMove` on the next turn of the event loop,
// after the drop itself has returned.
class BrowserTabMoveDropDelegate {
public:
    using PerformMove = std::function<void(const BrowserTabMoveRequest&)>;

    BrowserTabMoveDropDelegate(QString ownerID, BrowserTabDropPositionRule positionRule,
                               std::optional<BrowserTabMoveDestination> destination, BrowserTabDragState* state,
                               PerformMove performMove);

    const QString& ownerID() const { return m_ownerID; }
    const std::optional<BrowserTabMoveDestination>& destination() const { return m_destination; }
    const BrowserTabDropPositionRule& positionRule() const { return m_positionRule; }

    // The move a drop here would ask for; none when the tab would not move or may not go here.
    std::optional<BrowserTabMoveRequest> request(QPointF location) const;
    // Shows the line for the drop here (true) or takes this target's line away (false).
    bool updateIndicator(QPointF location);

    bool validateDrop(QPointF location) const { return request(location).has_value(); }
    // Whether a drop anywhere on the target could become a request (a row takes either half).
    bool takesDropsSomewhere() const;
    void dropEntered(QPointF location) { updateIndicator(location); }
    // The move operation when the drop would be accepted, IgnoreAction (forbidden) otherwise.
    Qt::DropAction dropUpdated(QPointF location);
    void dropExited();
    // Ends the drag in any case; true when a move was asked for.
    bool performDrop(QPointF location);

    // The slot the line shows in for a request: above, below the target tab, or below the last.
    static int slotIndex(const BrowserTabMoveRequest& request);

private:
    QString m_ownerID;
    BrowserTabDropPositionRule m_positionRule;
    std::optional<BrowserTabMoveDestination> m_destination;
    QPointer<BrowserTabDragState> m_state;
    PerformMove m_performMove;
};

// Makes a widget a drop target of the tab drag: plain-text drags only, answered by the delegate
// (replaced whenever the list rebuilds); without a delegate nothing is accepted.
class BrowserTabDropTarget : public QObject {
    Q_OBJECT
public:
    using DelegateProvider = std::function<std::optional<BrowserTabMoveDropDelegate>()>;

    explicit BrowserTabDropTarget(QWidget* target);
    void setDelegate(std::optional<BrowserTabMoveDropDelegate> delegate);
    // Asked at every drag event instead of a stored delegate: the delegate made from the target's
    // records as they are now.
    void setDelegateProvider(DelegateProvider provider) { m_provider = std::move(provider); }
    std::optional<BrowserTabMoveDropDelegate> delegate() const { return m_provider ? m_provider() : m_delegate; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_target;
    std::optional<BrowserTabMoveDropDelegate> m_delegate;
    DelegateProvider m_provider;
};

// Starts a tab drag from a row: once the left button has moved the start distance, the row's tab
// becomes the dragged tab and a drag carrying its id as plain text runs. However the drag ends
// (dropped on a target, dropped elsewhere, cancelled), the drag is finished.
class BrowserTabDragSource : public QObject {
    Q_OBJECT
public:
    using TabProvider = std::function<std::optional<BrowserTabMoveSource>()>;
    // Runs the drag until it ends; the default is QDrag::exec with the move action.
    using DragRunner = std::function<Qt::DropAction(QDrag&)>;

    BrowserTabDragSource(QWidget* row, BrowserTabDragState* state, TabProvider tab);
    void setDragRunner(DragRunner runner) { m_runner = std::move(runner); }
    bool isDragging() const { return m_dragging; }

    // The payload of a drag of that tab.
    static QMimeData* mimeData(const BrowserTabMoveSource& tab);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startDrag();

    QPointer<QWidget> m_row;
    QPointer<BrowserTabDragState> m_state;
    TabProvider m_tab;
    DragRunner m_runner;
    std::optional<QPoint> m_pressPosition;
    bool m_dragging = false;
};

// The insertion line: a 2 pt capsule in the selection colour, reaching the row hover inset beyond
// its slot on both sides, shown while the list's indicator names its window and slot. It never
// takes the pointer.
class BrowserTabInsertionIndicator : public QWidget {
    Q_OBJECT
public:
    BrowserTabInsertionIndicator(QString destinationID, int slotIndex, BrowserTabDragState* state, QWidget* parent);
    bool isShowing() const;
    void setSlot(QString destinationID, int slotIndex);
    const QString& destinationID() const { return m_destinationID; }
    int slotIndex() const { return m_slotIndex; }
    // Places the line centred on the slot's frame (in the parent's coordinates).
    void follow(const QRect& slotFrame);
    // The slot it follows whenever it shows.
    void setAnchor(QWidget* slot) { m_anchor = slot; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QString m_destinationID;
    int m_slotIndex = 0;
    QPointer<BrowserTabDragState> m_state;
    QPointer<QWidget> m_anchor;
};

// A transparent strip above, between or below the tab rows of a window: a drop target (when it
// has a destination) with its insertion line. The line lives beside the strip in the parent, so
// that a strip of no height still shows it on its edge.
class BrowserTabDropSlot : public QWidget {
    Q_OBJECT
public:
    BrowserTabDropSlot(QString ownerID, std::optional<BrowserTabMoveDestination> destination,
                       BrowserTabDropPosition position, int slotIndex, double height, BrowserTabDragState* state,
                       BrowserTabMoveDropDelegate::PerformMove performMove, QWidget* parent);
    ~BrowserTabDropSlot() override;

    BrowserTabDropTarget* dropTarget() const { return m_dropTarget; }
    BrowserTabInsertionIndicator* indicator() const { return m_indicator; }
    // Called while the pointer moves over the strip (the preview follows the nearest tab).
    std::function<void(QPoint)> onHover;

protected:
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    BrowserTabDropTarget* m_dropTarget = nullptr;
    QPointer<BrowserTabInsertionIndicator> m_indicator;
};

// The identifiers of the drop targets of a window's tab list.
namespace BrowserTabDropTargetID {
QString chromeSlot(const QString& chromeWindowID, int slotIndex);
QString chromeRow(const QString& tabID);
QString genericSlot(qint32 ownerPID, quint32 windowNumber, int slotIndex);
QString genericRow(const QString& tabID);
} // namespace BrowserTabDropTargetID

} // namespace quaymark
