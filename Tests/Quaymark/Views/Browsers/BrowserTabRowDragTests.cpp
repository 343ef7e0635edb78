#include "Views/Browsers/BrowserTabDragInstall.hpp"
#include "Views/Browsers/BrowserTabListView.hpp"

#include "Quaymark/Views/RecordingTabRowActions.hpp"
#include "Quaymark/Views/Apps/RunningAppsFixtures.hpp"
#include "Views/Browsers/BrowserTabRowsController.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/PanelPageTransition.hpp"
#include "Views/Panel/List/PanelRowRemovalTransition.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::testing;

namespace browser_tab_row_drag_tests {

constexpr qint32 chromePID = 500;
constexpr quint32 firstWindow = 70;  // Chrome window "7": tabs 1 2 3
constexpr quint32 secondWindow = 71; // Chrome window "8": tabs 4 5
constexpr qint32 otherPID = 600;
constexpr quint32 otherWindow = 90; // a browser that cannot move tabs: tabs p q

class DragRowsState : public RecordingRunningAppsState {
public:
    QHash<quint32, ChromeWindowTabsInfo> chrome;
    QHash<quint32, GenericWindowTabsInfo> generic;
    mutable RecordingTabRowActions tabActions;

    std::optional<ChromeWindowTabsInfo> chromeTabs(const WindowInfo& window) const override
    {
        const auto it = chrome.constFind(window.id);
        return it == chrome.cend() ? std::nullopt : std::optional(*it);
    }
    std::optional<GenericWindowTabsInfo> genericTabs(const WindowInfo& window) const override
    {
        const auto it = generic.constFind(window.id);
        return it == generic.cend() ? std::nullopt : std::optional(*it);
    }
    BrowserTabActions* browserTabActions() const override { return &tabActions; }
};

ChromeWindowTabsInfo rowDragChromeWindow(const QString& id, quint32 number, QList<int> tabs)
{
    ChromeWindowTabsInfo window;
    window.id = window.chromeWindowID = id;
    window.systemWindowID = number;
    for (int i = 0; i < tabs.size(); ++i) {
        ChromeTabInfo tab;
        tab.chromeWindowID = id;
        tab.chromeTabID = QString::number(tabs[i]);
        tab.id = id + ":" + tab.chromeTabID;
        tab.index = i + 1;
        tab.title = QStringLiteral("Page %1").arg(tabs[i]);
        tab.url = QStringLiteral("https://example.com/%1").arg(tabs[i]);
        window.tabs << tab;
    }
    return window;
}

GenericTabInfo readerTab(int index, const QString& title)
{
    GenericTabInfo tab;
    tab.ownerPID = otherPID;
    tab.windowID = otherWindow;
    tab.index = index;
    tab.title = title;
    tab.bundleIdentifier = QStringLiteral("org.example.Reader");
    tab.id = GenericTabInfo::makeID(otherPID, otherWindow, index, title);
    return tab;
}

bool sendRowDrag(QWidget* target, QEvent::Type type, QPointF position, const QString& text)
{
    QMimeData data;
    data.setText(text);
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
    if (type == QEvent::DragLeave) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
        return true;
    }
    QDropEvent drop(position, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// What the toolkit answers the drag's window when the pointer enters `target` from outside the
// window: the event goes through the window's own dispatch to the widget under the point.
std::pair<bool, Qt::DropAction> windowDragEnter(QWidget* target, QPoint position, const QString& text)
{
    QMimeData data;
    data.setText(text);
    QWindow* window = target->window()->windowHandle();
    const QPoint atWindow = target->mapTo(target->window(), position);
    QDragEnterEvent enter(atWindow, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    const std::pair answer{enter.isAccepted(), enter.dropAction()};
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(window, &leave);
    return answer;
}

class BrowserTabRowDragTest : public ::testing::Test {
protected:
    // These look at the application list, which the "app" mode shows.
    AppModeListScope appMode;
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        store = std::make_unique<QuaymarkConfigurationStore>(folder.filePath(QStringLiteral("configuration.json")));
        QuaymarkConfigurationStoreEnvironment::install(&root, store.get());
        root.resize(320, 700);
        state.apps = {makeApp(QStringLiteral("com.google.Chrome"), QStringLiteral("Chrome"), chromePID,
                              {makeWindow(firstWindow, chromePID, QStringLiteral("First")),
                               makeWindow(secondWindow, chromePID, QStringLiteral("Second"))}),
                      makeApp(QStringLiteral("org.example.Reader"), QStringLiteral("Reader"), otherPID,
                              {makeWindow(otherWindow, otherPID, QStringLiteral("Reading"), QStringLiteral("org.example.Reader"))})};
        state.chrome.insert(firstWindow, rowDragChromeWindow("7", firstWindow, {1, 2, 3}));
        state.chrome.insert(secondWindow, rowDragChromeWindow("8", secondWindow, {4, 5}));
        GenericWindowTabsInfo reading;
        reading.id = otherWindow;
        reading.ownerPID = otherPID;
        reading.tabs = {readerTab(0, "p"), readerTab(1, "q")};
        state.generic.insert(otherWindow, reading);

        RunningAppsListContent content;
        content.chromeTabs = [this](const WindowInfo& window) { return state.chromeTabs(window); };
        content.genericTabs = [this](const WindowInfo& window) { return state.genericTabs(window); };
        content.hasVisibleGenericTabs = [this](const WindowInfo& window) { return state.generic.contains(window.id); };
        model.setContent(content);
        RunningAppsListInputs inputs;
        inputs.runningApps = state.apps;
        model.setInputs(inputs);

        scroll = new QScrollArea(&root);
        scroll->setGeometry(0, 0, 320, 700);
        scroll->setWidgetResizable(true);
        view = new RunningAppsView(RunningAppsContentScope::verticalOnly, &model, &state, callbacks);
        scroll->setWidget(view);
        root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
        pages.setScrollView(scroll);
        // The transition every tab list uses, as the panel's wiring installs its own.
        PanelRowRemovalTransition::installShared(&transition);
        QCoreApplication::processEvents();
        ASSERT_NE(list(chromePID, 0), nullptr);
        ASSERT_NE(list(chromePID, 1), nullptr);
    }
    void TearDown() override { PanelRowRemovalTransition::installShared(nullptr); }

    BrowserTabRowsController* controller() const { return view->verticalList()->tabRows(); }
    BrowserTabDragState* dragState() const { return BrowserTabDragInstall::dragState(controller()); }
    BrowserTabListView* list(qint32 pid, int index) const
    {
        for (const auto& app : state.apps)
            if (app.pid == pid)
                if (auto* row = view->verticalList()->row(app.id))
                    return row->tabLists().value(index);
        return nullptr;
    }
    static BrowserTabRow* rowOf(BrowserTabListView* list, const QString& tabID)
    {
        for (BrowserTabRow* row : list->rows())
            if (row->tabID() == tabID)
                return row;
        return nullptr;
    }
    // The slot whose line shows, in any list; none when no line shows.
    std::optional<std::pair<BrowserTabListView*, int>> shownLine() const
    {
        std::optional<std::pair<BrowserTabListView*, int>> found;
        for (auto* candidate : {list(chromePID, 0), list(chromePID, 1), list(otherPID, 0)})
            for (auto* line : candidate->findChildren<BrowserTabInsertionIndicator*>())
                if (line->isShowing() && line->isVisible())
                    found = std::pair{candidate, line->slotIndex()};
        return found;
    }
    // Drags `row` with a press and a move past the start distance; `during` runs while it is dragged.
    void drag(BrowserTabRow* row, const std::function<bool()>& during)
    {
        auto* source = row->findChild<BrowserTabDragSource*>();
        ASSERT_NE(source, nullptr);
        source->setDragRunner([&](QDrag& drag) {
            EXPECT_EQ(drag.mimeData()->text(), row->tabID());
            return during() ? Qt::MoveAction : Qt::IgnoreAction;
        });
        const QPoint start = row->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(start), row->mapToGlobal(QPointF(start)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row, &press);
        const QPoint far = start + QPoint(0, QApplication::startDragDistance() + 2);
        QMouseEvent move(QEvent::MouseMove, QPointF(far), row->mapToGlobal(QPointF(far)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(row, &move);
    }

    QTemporaryDir folder;
    std::unique_ptr<QuaymarkConfigurationStore> store;
    DragRowsState state;
    RunningAppsListModel model;
    QWidget root;
    RunningAppsViewCallbacks callbacks;
    QScrollArea* scroll = nullptr;
    RunningAppsView* view = nullptr;
    PanelPageTransition pages{state.timers};
    PanelRowRemovalTransition transition{{&state.timers, nullptr, &pages, [] { return true; }}};
};


// A click that brings the browser to the front hides the panel before its release comes, so the
// release goes to the browser and the toolkit still counts the button as held when the panel shows
// again: the next move over the row starts no drag.
TEST_F(BrowserTabRowDragTest, APressWhoseReleaseWentElsewhereStartsNoDragWhenThePanelShowsAgain)
{
    BrowserTabRow* row = rowOf(list(chromePID, 0), QStringLiteral("7:1"));
    ASSERT_NE(row, nullptr);
    auto* source = row->findChild<BrowserTabDragSource*>();
    ASSERT_NE(source, nullptr);
    int drags = 0;
    source->setDragRunner([&](QDrag&) {
        ++drags;
        return Qt::IgnoreAction;
    });
    const QPoint start = row->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(start), row->mapToGlobal(QPointF(start)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(row, &press);
    root.hide();
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    const QPoint far = start + QPoint(0, QApplication::startDragDistance() + 2);
    QMouseEvent staleMove(QEvent::MouseMove, QPointF(far), row->mapToGlobal(QPointF(far)), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(row, &staleMove);
    EXPECT_EQ(drags, 0) << "a hover after the panel came back dragged the tab";

    // A press while the panel shows still drags.
    QCoreApplication::sendEvent(row, &press);
    QCoreApplication::sendEvent(row, &staleMove);
    EXPECT_EQ(drags, 1);
}

TEST_F(BrowserTabRowDragTest, ATabDraggedOntoAnotherWindowsRowLandsWhereTheLineShowed)
{
    BrowserTabListView* second = list(chromePID, 1);
    BrowserTabRow* source = rowOf(list(chromePID, 0), "7:1");
    BrowserTabRow* target = rowOf(second, "8:4");
    ASSERT_TRUE(source && target);
    const double half = target->rowHeight() / 2.0;
    std::optional<std::pair<BrowserTabListView*, int>> upperLine;
    std::optional<std::pair<BrowserTabListView*, int>> lowerLine;
    drag(source, [&] {
        EXPECT_EQ(dragState()->draggedBrowserTab(), BrowserTabDragInstall::source(*source));
        EXPECT_TRUE(sendRowDrag(target, QEvent::DragEnter, {6, half - 2}, "7:1"));
        upperLine = shownLine();
        EXPECT_TRUE(sendRowDrag(target, QEvent::DragMove, {6, half + 2}, "7:1"));
        lowerLine = shownLine();
        return sendRowDrag(target, QEvent::Drop, {6, half + 2}, "7:1");
    });
    // Above the first row, then below it: one line at a time, in the other window's list.
    ASSERT_TRUE(upperLine);
    EXPECT_EQ(*upperLine, std::pair(second, 0));
    ASSERT_TRUE(lowerLine);
    EXPECT_EQ(*lowerLine, std::pair(second, 1));
    EXPECT_FALSE(dragState()->draggedBrowserTab());
    EXPECT_FALSE(shownLine());

    EXPECT_TRUE(state.tabActions.moves.isEmpty()) << "the move starts after the drop returned";
    QCoreApplication::processEvents();
    ASSERT_EQ(state.tabActions.moves.size(), 1);
    const BrowserTabMoveRequest& move = state.tabActions.moves.front();
    EXPECT_EQ(move.source.tabID(), "7:1");
    EXPECT_EQ(move.destination.id(), "chrome:8");
    EXPECT_EQ(move.position, BrowserTabDropPosition::after);
    EXPECT_EQ(move.destinationIndex(), lowerLine->second);
}

TEST_F(BrowserTabRowDragTest, SlotsBetweenRowsTakeDropsButNotWhereTheTabWouldStay)
{
    BrowserTabListView* first = list(chromePID, 0);
    BrowserTabListView* second = list(chromePID, 1);
    EXPECT_TRUE(second->slotWidgets().isEmpty()) << "plain spacing while nothing is dragged";
    BrowserTabRow* source = rowOf(first, "7:2");
    drag(source, [&] {
        // The drag made the slots drop targets.
        EXPECT_EQ(second->slotWidgets().size(), 3);
        EXPECT_EQ(first->slotWidgets().size(), 4);
        if (second->slotWidgets().size() != 3 || first->slotWidgets().size() != 4)
            return false;
        QWidget* between = second->slotWidgets()[1];
        EXPECT_GT(between->height(), 0);
        // Between tabs 4 and 5 of the other window.
        EXPECT_TRUE(sendRowDrag(between, QEvent::DragEnter, {6, 1}, "7:2"));
        EXPECT_EQ(shownLine(), std::pair(second, 1));
        sendRowDrag(between, QEvent::DragLeave, {}, "7:2");
        EXPECT_FALSE(shownLine());
        // The gaps just above and just below itself: rejected, no line.
        for (QWidget* gap : {first->slotWidgets()[1], first->slotWidgets()[2]}) {
            sendRowDrag(gap, QEvent::DragEnter, {6, 1}, "7:2");
            EXPECT_FALSE(sendRowDrag(gap, QEvent::DragMove, {6, 1}, "7:2"));
            EXPECT_FALSE(shownLine());
            sendRowDrag(gap, QEvent::DragLeave, {}, "7:2");
        }
        EXPECT_TRUE(sendRowDrag(between, QEvent::DragEnter, {6, 1}, "7:2"));
        return sendRowDrag(between, QEvent::Drop, {6, 1}, "7:2");
    });
    QCoreApplication::processEvents();
    EXPECT_TRUE(second->slotWidgets().isEmpty()) << "the slots went with the drag";
    ASSERT_EQ(state.tabActions.moves.size(), 1);
    EXPECT_EQ(state.tabActions.moves[0].position, BrowserTabDropPosition::before);
    EXPECT_EQ(state.tabActions.moves[0].destinationIndex(), 1);
}

TEST_F(BrowserTabRowDragTest, NothingIsDroppedOnABrowserThatCannotMoveTabsOrOnAnotherFamily)
{
    BrowserTabListView* reader = list(otherPID, 0);
    ASSERT_NE(reader, nullptr);
    BrowserTabRow* readerRow = rowOf(reader, readerTab(1, "q").id);
    ASSERT_NE(readerRow, nullptr);
    EXPECT_FALSE(BrowserTabDragInstall::rowDestination(*readerRow));
    EXPECT_TRUE(reader->findChildren<BrowserTabInsertionIndicator*>().isEmpty());

    // A Chrome tab onto the other browser's row; the other browser's tab onto a Chrome row.
    drag(rowOf(list(chromePID, 0), "7:1"), [&] {
        sendRowDrag(readerRow, QEvent::DragEnter, {6, 2}, "7:1");
        EXPECT_FALSE(sendRowDrag(readerRow, QEvent::DragMove, {6, 2}, "7:1"));
        return sendRowDrag(readerRow, QEvent::Drop, {6, 2}, "7:1");
    });
    BrowserTabRow* chromeRow = rowOf(list(chromePID, 1), "8:5");
    drag(rowOf(reader, readerTab(0, "p").id), [&] {
        sendRowDrag(chromeRow, QEvent::DragEnter, {6, 2}, "p");
        EXPECT_FALSE(sendRowDrag(chromeRow, QEvent::DragMove, {6, 2}, "p"));
        EXPECT_FALSE(shownLine());
        return sendRowDrag(chromeRow, QEvent::Drop, {6, 2}, "p");
    });
    QCoreApplication::processEvents();
    EXPECT_TRUE(state.tabActions.moves.isEmpty());
    EXPECT_FALSE(dragState()->draggedBrowserTab()) << "a rejected drop still ends the drag";
}

TEST_F(BrowserTabRowDragTest, TheWindowIsToldARefusedTargetRefusesFromTheFirstContact)
{
    BrowserTabRow* readerRow = rowOf(list(otherPID, 0), readerTab(1, "q").id);
    BrowserTabRow* ownRow = rowOf(list(chromePID, 0), "7:1");
    BrowserTabRow* otherWindowRow = rowOf(list(chromePID, 1), "8:4");
    ASSERT_NE(readerRow, nullptr);
    ASSERT_NE(ownRow, nullptr);
    ASSERT_NE(otherWindowRow, nullptr);
    struct Case {
        const char* what;
        BrowserTabRow* target;
        QPoint at;
        bool accepted;
    };
    const Case cases[] = {
        {"a browser that cannot move tabs", readerRow, {6, 2}, false},
        {"the dragged tab's own row", ownRow, {6, 2}, false},
        {"another window of the same browser", otherWindowRow, {6, 2}, true},
    };
    for (const Case& c : cases) {
        std::pair<bool, Qt::DropAction> answer{};
        drag(ownRow, [&] {
            answer = windowDragEnter(c.target, c.at, "7:1");
            return false;
        });
        EXPECT_EQ(answer.first, c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_EQ(answer.second, Qt::MoveAction) << c.what;
        }
    }

    // Refused on the upper half of the next row (the tab would stay), taken on its lower half.
    BrowserTabRow* next = rowOf(list(chromePID, 0), "7:2");
    ASSERT_NE(next, nullptr);
    bool movedOnAccepted = false;
    drag(ownRow, [&] {
        QMimeData data;
        data.setText("7:1");
        QWindow* window = next->window()->windowHandle();
        QDragEnterEvent enter(next->mapTo(next->window(), QPoint(6, 2)), Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction);
        QDragMoveEvent move(next->mapTo(next->window(), QPoint(6, next->height() - 2)), Qt::MoveAction, &data,
                            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        movedOnAccepted = move.isAccepted() && move.dropAction() == Qt::MoveAction;
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
        return false;
    });
    EXPECT_TRUE(movedOnAccepted) << "moving on within a target that refused at first is still followed";
    QCoreApplication::processEvents();
    EXPECT_TRUE(state.tabActions.moves.isEmpty());
}

} // namespace browser_tab_row_drag_tests
