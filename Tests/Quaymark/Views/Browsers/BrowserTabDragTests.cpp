#include "Views/Browsers/BrowserTabDrag.hpp"
#include "Views/Panel/List/RunningAppsMetrics.hpp"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quaymark;

namespace browser_tab_drag_tests {

using Position = BrowserTabDropPosition;

ChromeTabInfo dragTab(const QString& window, const QString& tabID, int index)
{
    ChromeTabInfo tab;
    tab.id = window + ":" + tabID;
    tab.chromeWindowID = window;
    tab.chromeTabID = tabID;
    tab.index = index;
    return tab;
}

// Window 1: a b c; window 2: x y.
ChromeWindowTabsInfo dragWindow(const QString& window)
{
    ChromeWindowTabsInfo info;
    info.id = info.chromeWindowID = window;
    const QStringList ids = window == "1" ? QStringList{"a", "b", "c"} : QStringList{"x", "y"};
    for (int i = 0; i < ids.size(); ++i)
        info.tabs << dragTab(window, ids[i], i + 1);
    return info;
}

BrowserTabMoveDestination chromeDestination(const QString& window, std::optional<int> targetIndex)
{
    const auto info = dragWindow(window);
    return BrowserTabMoveDestination::chrome(info, targetIndex ? std::optional(info.tabs[*targetIndex]) : std::nullopt);
}

constexpr double rowHeight = 25; // comfortable rows, no vertical inset

struct Recorder {
    QList<BrowserTabMoveRequest> moves;
    BrowserTabMoveDropDelegate::PerformMove performMove()
    {
        return [this](const BrowserTabMoveRequest& request) { moves << request; };
    }
};

// Sends one drag event of plain text (or of another type) to a widget; answers whether it took it.
bool sendDrag(QWidget* target, QEvent::Type type, QPointF position, bool plainText = true)
{
    QMimeData data;
    if (plainText)
        data.setText("1:a");
    else
        data.setData("application/x-other", "1:a");
    if (type == QEvent::DragLeave) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
        return true;
    }
    if (type == QEvent::DragEnter) {
        QDragEnterEvent enter(position.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        return enter.isAccepted() && enter.dropAction() == Qt::MoveAction;
    }
    if (type == QEvent::DragMove) {
        QDragMoveEvent move(position.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        return move.isAccepted();
    }
    QDropEvent drop(position, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

void sendMouse(QWidget* target, QEvent::Type type, QPoint position, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(position), target->mapToGlobal(QPointF(position)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}


TEST(BrowserTabMoveDropDelegate, RequestAndIndicatorSlotFollowTheDropPosition)
{
    BrowserTabDragState state;
    Recorder recorder;
    struct Case {
        const char* name;
        QString dragged; // a tab of window 1
        BrowserTabDropPositionRule rule;
        BrowserTabMoveDestination destination;
        double y;
        std::optional<Position> position; // none: rejected
        int slot;
    };
    const Case cases[] = {
        {"upper half of another window's row", "a", BrowserTabDropPositionRule::row(rowHeight), chromeDestination("2", 1), 12, Position::before, 1},
        {"lower half of another window's row", "a", BrowserTabDropPositionRule::row(rowHeight), chromeDestination("2", 1), 12.5, Position::after, 2},
        {"slot above the first tab", "a", BrowserTabDropPositionRule::fixed(Position::before), chromeDestination("2", 0), 0, Position::before, 0},
        {"slot below the last tab", "a", BrowserTabDropPositionRule::fixed(Position::end), chromeDestination("2", std::nullopt), 0, Position::end, 2},
        {"own window, far row", "a", BrowserTabDropPositionRule::row(rowHeight), chromeDestination("1", 2), 20, Position::after, 3},
        {"gap just above itself", "b", BrowserTabDropPositionRule::fixed(Position::before), chromeDestination("1", 1), 0, std::nullopt, 0},
        {"gap just below itself", "b", BrowserTabDropPositionRule::fixed(Position::before), chromeDestination("1", 2), 0, std::nullopt, 0},
        {"lower half of itself", "b", BrowserTabDropPositionRule::row(rowHeight), chromeDestination("1", 1), 20, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        state.finishBrowserTabDrag();
        const int index = int(QStringList{"a", "b", "c"}.indexOf(c.dragged)) + 1;
        state.setDraggedBrowserTab(BrowserTabMoveSource::chrome(dragTab("1", c.dragged, index)));
        BrowserTabMoveDropDelegate delegate("target", c.rule, c.destination, &state, recorder.performMove());
        const auto request = delegate.request(QPointF(4, c.y));
        ASSERT_EQ(request.has_value(), c.position.has_value()) << c.name;
        EXPECT_EQ(delegate.validateDrop(QPointF(4, c.y)), c.position.has_value()) << c.name;
        EXPECT_EQ(delegate.dropUpdated(QPointF(4, c.y)), c.position ? Qt::MoveAction : Qt::IgnoreAction) << c.name;
        if (!c.position) {
            EXPECT_FALSE(state.browserTabDropIndicator()) << c.name;
            continue;
        }
        EXPECT_EQ(request->position, *c.position) << c.name;
        EXPECT_EQ(state.browserTabDropIndicator(),
                  (BrowserTabDropIndicator{"target", c.destination.id(), c.slot}))
            << c.name;
    }

    // Nothing dragged, or a target without a destination: nothing accepted.
    state.finishBrowserTabDrag();
    BrowserTabMoveDropDelegate row("row", BrowserTabDropPositionRule::row(rowHeight), chromeDestination("2", 0), &state,
                                   recorder.performMove());
    EXPECT_FALSE(row.request(QPointF(4, 4)));
    state.setDraggedBrowserTab(BrowserTabMoveSource::chrome(dragTab("1", "a", 1)));
    BrowserTabMoveDropDelegate closed("closed", BrowserTabDropPositionRule::row(rowHeight), std::nullopt, &state,
                                      recorder.performMove());
    EXPECT_FALSE(closed.updateIndicator(QPointF(4, 4)));
    EXPECT_FALSE(closed.performDrop(QPointF(4, 4)));
    EXPECT_FALSE(state.draggedBrowserTab()) << "a rejected drop still ends the drag";
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.moves.isEmpty());
}

TEST(BrowserTabMoveDropDelegate, OnlyTheTargetUnderThePointerKeepsTheLine)
{
    BrowserTabDragState state;
    Recorder recorder;
    state.setDraggedBrowserTab(BrowserTabMoveSource::chrome(dragTab("1", "a", 1)));
    BrowserTabMoveDropDelegate first("row-x", BrowserTabDropPositionRule::row(rowHeight), chromeDestination("2", 0), &state,
                                     recorder.performMove());
    BrowserTabMoveDropDelegate second("row-y", BrowserTabDropPositionRule::row(rowHeight), chromeDestination("2", 1), &state,
                                      recorder.performMove());
    first.dropEntered(QPointF(4, 20));
    // The next row's entry arrives before the first one's exit.
    second.dropEntered(QPointF(4, 20));
    first.dropExited();
    EXPECT_EQ(state.browserTabDropIndicator(), (BrowserTabDropIndicator{"row-y", "chrome:2", 2}));
    second.dropExited();
    EXPECT_FALSE(state.browserTabDropIndicator());
}

TEST(BrowserTabMoveDropDelegate, ADropEndsTheDragAtOnceAndMovesOnTheNextTurn)
{
    BrowserTabDragState state;
    Recorder recorder;
    state.setDraggedBrowserTab(BrowserTabMoveSource::chrome(dragTab("1", "a", 1)));
    BrowserTabMoveDropDelegate slot("slot", BrowserTabDropPositionRule::fixed(Position::end), chromeDestination("2", std::nullopt),
                                    &state, recorder.performMove());
    slot.dropEntered({});
    ASSERT_TRUE(state.browserTabDropIndicator());
    EXPECT_TRUE(slot.performDrop({}));
    EXPECT_FALSE(state.draggedBrowserTab());
    EXPECT_FALSE(state.browserTabDropIndicator());
    EXPECT_TRUE(recorder.moves.isEmpty()) << "not while the drop call runs";
    QCoreApplication::processEvents();
    ASSERT_EQ(recorder.moves.size(), 1);
    EXPECT_EQ(recorder.moves[0].position, Position::end);
    EXPECT_EQ(recorder.moves[0].destinationIndex(), 2);
}

TEST(BrowserTabDropTarget, AWidgetTakesPlainTextDragsThroughItsDelegate)
{
    BrowserTabDragState state;
    Recorder recorder;
    QWidget row;
    row.resize(200, int(rowHeight));
    BrowserTabDropTarget target(&row);
    EXPECT_TRUE(row.acceptDrops());
    EXPECT_FALSE(sendDrag(&row, QEvent::DragEnter, {4, 4})) << "no delegate yet";

    target.setDelegate(BrowserTabMoveDropDelegate("chrome-browser-tab:2:y", BrowserTabDropPositionRule::row(rowHeight),
                                                  chromeDestination("2", 1), &state, recorder.performMove()));
    state.setDraggedBrowserTab(BrowserTabMoveSource::chrome(dragTab("1", "a", 1)));
    EXPECT_FALSE(sendDrag(&row, QEvent::DragEnter, {4, 4}, false)) << "other content types";
    EXPECT_FALSE(state.browserTabDropIndicator());
    EXPECT_TRUE(sendDrag(&row, QEvent::DragEnter, {4, 4}));
    EXPECT_EQ(state.browserTabDropIndicator()->slotIndex, 1);
    EXPECT_TRUE(sendDrag(&row, QEvent::DragMove, {4, 20}));
    EXPECT_EQ(state.browserTabDropIndicator()->slotIndex, 2);
    sendDrag(&row, QEvent::DragLeave, {});
    EXPECT_FALSE(state.browserTabDropIndicator());

    EXPECT_TRUE(sendDrag(&row, QEvent::DragEnter, {4, 20}));
    EXPECT_TRUE(sendDrag(&row, QEvent::Drop, {4, 20}));
    EXPECT_FALSE(state.draggedBrowserTab());
    QCoreApplication::processEvents();
    ASSERT_EQ(recorder.moves.size(), 1);
    EXPECT_EQ(recorder.moves[0].position, Position::after);
    EXPECT_EQ(recorder.moves[0].destinationIndex(), 2);
}

TEST(BrowserTabDragSource, ADragStartsPastTheThresholdCarriesTheTabAndIsAlwaysFinished)
{
    BrowserTabDragState state;
    QWidget row;
    row.resize(200, int(rowHeight));
    const auto tab = BrowserTabMoveSource::chrome(dragTab("1", "b", 2));
    BrowserTabDragSource source(&row, &state, [&] { return std::optional(tab); });
    struct Seen {
        std::optional<BrowserTabMoveSource> dragged;
        QString text;
        bool plainText = false;
    };
    QList<Seen> runs;
    source.setDragRunner([&](QDrag& drag) {
        runs << Seen{state.draggedBrowserTab(), drag.mimeData()->text(), drag.mimeData()->hasText()};
        // Hovering somewhere set a line; then the drag is cancelled.
        state.setBrowserTabDropIndicator(BrowserTabDropIndicator{"elsewhere", "chrome:2", 0});
        return Qt::IgnoreAction;
    });
    const int threshold = QApplication::startDragDistance();

    sendMouse(&row, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&row, QEvent::MouseMove, {10 + threshold - 1, 10}, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(runs.isEmpty()) << "below the start distance";
    sendMouse(&row, QEvent::MouseMove, {10 + threshold, 10}, Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].dragged, tab);
    EXPECT_TRUE(runs[0].plainText);
    EXPECT_EQ(runs[0].text, "1:b");
    EXPECT_FALSE(state.draggedBrowserTab()) << "cancelled: finished";
    EXPECT_FALSE(state.browserTabDropIndicator());
    EXPECT_FALSE(source.isDragging());

    // The pointer keeps moving after the drag: no second drag without a new press.
    sendMouse(&row, QEvent::MouseMove, {40, 10}, Qt::NoButton, Qt::LeftButton);
    sendMouse(&row, QEvent::MouseButtonRelease, {40, 10}, Qt::LeftButton, Qt::NoButton);
    // Moving with the right button, or without a press, starts nothing.
    sendMouse(&row, QEvent::MouseButtonPress, {10, 10}, Qt::RightButton, Qt::RightButton);
    sendMouse(&row, QEvent::MouseMove, {60, 10}, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(runs.size(), 1);
}

TEST(BrowserTabDragSource, ADragDroppedOnAnotherWindowsRowMovesTheTab)
{
    BrowserTabDragState state;
    Recorder recorder;
    QWidget list;
    auto* layout = new QVBoxLayout(&list);
    auto* sourceRow = new QWidget;
    auto* targetRow = new QWidget;
    sourceRow->setFixedHeight(int(rowHeight));
    targetRow->setFixedHeight(int(rowHeight));
    layout->addWidget(sourceRow);
    layout->addWidget(targetRow);
    BrowserTabDragSource source(sourceRow, &state, [] { return std::optional(BrowserTabMoveSource::chrome(dragTab("1", "a", 1))); });
    auto* target = new BrowserTabDropTarget(targetRow);
    target->setDelegate(BrowserTabMoveDropDelegate("chrome-browser-tab:2:x", BrowserTabDropPositionRule::row(rowHeight),
                                                   chromeDestination("2", 0), &state, recorder.performMove()));
    source.setDragRunner([&](QDrag&) {
        sendDrag(targetRow, QEvent::DragEnter, {4, 3});
        EXPECT_EQ(state.browserTabDropIndicator(), (BrowserTabDropIndicator{"chrome-browser-tab:2:x", "chrome:2", 0}));
        return sendDrag(targetRow, QEvent::Drop, {4, 3}) ? Qt::MoveAction : Qt::IgnoreAction;
    });
    sendMouse(sourceRow, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(sourceRow, QEvent::MouseMove, {5, 40}, Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(state.draggedBrowserTab());
    QCoreApplication::processEvents();
    ASSERT_EQ(recorder.moves.size(), 1);
    EXPECT_EQ(recorder.moves[0].position, Position::before);
    EXPECT_EQ(recorder.moves[0].destinationIndex(), 0);
}

TEST(BrowserTabDropSlot, TheLineShowsOnTheSlotsEdgeOnlyForItsWindowAndSlot)
{
    BrowserTabDragState state;
    Recorder recorder;
    QWidget list;
    list.resize(300, 200);
    BrowserTabDropSlot slot(BrowserTabDropTargetID::chromeSlot("2", 2), chromeDestination("2", std::nullopt), Position::end,
                            2, 0, &state, recorder.performMove(), &list);
    slot.setGeometry(20, 80, 200, 0);
    list.show();
    ASSERT_NE(slot.indicator(), nullptr);
    ASSERT_NE(slot.dropTarget(), nullptr);
    EXPECT_EQ(slot.indicator()->parentWidget(), &list);
    EXPECT_FALSE(slot.indicator()->isShowing());

    const int inset = int(RunningAppsMetrics::rowHoverInset);
    const QRect line = slot.indicator()->geometry();
    EXPECT_LT(line.left(), 20 - inset + 1);
    EXPECT_GT(line.right(), 220 + inset - 2);
    EXPECT_LE(line.top(), 80);
    EXPECT_GE(line.bottom(), 79);
    EXPECT_TRUE(slot.indicator()->testAttribute(Qt::WA_TransparentForMouseEvents));

    struct Case {
        std::optional<BrowserTabDropIndicator> indicator;
        bool shows;
    };
    const Case cases[] = {
        {BrowserTabDropIndicator{"row", "chrome:2", 2}, true},
        {BrowserTabDropIndicator{"row", "chrome:2", 1}, false},
        {BrowserTabDropIndicator{"row", "chrome:1", 2}, false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        state.setBrowserTabDropIndicator(c.indicator);
        EXPECT_EQ(slot.indicator()->isShowing(), c.shows);
        EXPECT_EQ(slot.indicator()->isVisibleTo(&list), c.shows);
    }

    // A slot of a browser that cannot move tabs takes no drops and shows no line.
    BrowserTabDropSlot closed("generic-tab-slot:7:8:0", std::nullopt, Position::before, 0, 7, &state, recorder.performMove(), &list);
    EXPECT_EQ(closed.dropTarget(), nullptr);
    EXPECT_EQ(closed.indicator(), nullptr);
    EXPECT_FALSE(closed.acceptDrops());
    EXPECT_EQ(closed.height(), 7);
}

TEST(BrowserTabDropTargetID, NamesSlotsAndRowsOfBothFamilies)
{
    EXPECT_EQ(BrowserTabDropTargetID::chromeSlot("12", 3), "chrome-tab-slot:12:3");
    EXPECT_EQ(BrowserTabDropTargetID::chromeRow("12:5"), "chrome-browser-tab:12:5");
    EXPECT_EQ(BrowserTabDropTargetID::genericSlot(733, 3101, 0), "generic-tab-slot:733:3101:0");
    EXPECT_EQ(BrowserTabDropTargetID::genericRow("733:3101:0:News"), "generic-browser-tab:733:3101:0:News");
}

} // namespace browser_tab_drag_tests
