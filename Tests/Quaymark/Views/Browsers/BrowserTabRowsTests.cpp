#include "Views/Browsers/BrowserTabListView.hpp"

#include "Quaymark/Views/RecordingTabRowActions.hpp"
#include "Quaymark/Views/Apps/RunningAppsFixtures.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/Browsers/BrowserTabDrag.hpp"
#include "Views/Browsers/BrowserTabRowsController.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/PanelPageTransition.hpp"
#include "Views/Panel/List/PanelRowRemovalTransition.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <QAccessible>

using namespace quaymark;
using namespace quaymark::testing;
using namespace std::chrono_literals;
using Item = BrowserTabTrailingItem;

namespace {

constexpr qint32 chromePID = 500;
constexpr quint32 chromeWindowNumber = 70;
constexpr qint32 safariPID = 600;
constexpr quint32 safariWindowNumber = 90;

// The central state with one Chrome window and one Safari window and their tabs, recording what
// the rows ask of it.
class TabRowsState : public RecordingRunningAppsState {
public:
    QHash<quint32, ChromeWindowTabsInfo> chrome;
    QHash<quint32, GenericWindowTabsInfo> generic;
    QSet<QString> loading;
    QSet<QString> audible;
    mutable RecordingTabRowActions tabActions;
    QStringList* log = nullptr;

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
    void select(const ChromeTabInfo& tab) override { log->append(QStringLiteral("select ") + tab.id); }
    void select(const GenericTabInfo& tab) override { log->append(QStringLiteral("select ") + tab.id); }
    BrowserTabActions* browserTabActions() const override { return &tabActions; }
    QSet<QString> visibleLoadingBrowserTabIDs() const override { return loading; }
    QSet<QString> audibleGenericTabIDs() const override { return audible; }
};

ChromeTabInfo chromeTab(int n, bool active = false)
{
    ChromeTabInfo tab;
    tab.chromeWindowID = QStringLiteral("7");
    tab.chromeTabID = QString::number(n);
    tab.id = QStringLiteral("7:%1").arg(n);
    tab.index = n;
    tab.title = QStringLiteral("Page %1").arg(n);
    tab.url = QStringLiteral("https://example.com/%1").arg(n);
    tab.isActive = active;
    return tab;
}

GenericTabInfo safariTab(int index, const QString& title)
{
    GenericTabInfo tab;
    tab.ownerPID = safariPID;
    tab.windowID = safariWindowNumber;
    tab.index = index;
    tab.title = title;
    tab.bundleIdentifier = QStringLiteral("com.example.Browser");
    tab.id = GenericTabInfo::makeID(safariPID, safariWindowNumber, index, title);
    return tab;
}

class BrowserTabRowsTest : public ::testing::Test {
protected:
    // These look at the application list, which the "app" mode shows.
    AppModeListScope appMode;
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        store = std::make_unique<QuaymarkConfigurationStore>(folder.filePath(QStringLiteral("configuration.json")));
        QuaymarkConfigurationStoreEnvironment::install(&root, store.get());
        root.resize(320, 600);
        state.log = &log;
        state.apps = {makeApp(QStringLiteral("com.google.Chrome"), QStringLiteral("Chrome"), chromePID,
                              {makeWindow(chromeWindowNumber, chromePID, QStringLiteral("Pages"))}),
                      makeApp(QStringLiteral("com.example.Browser"), QStringLiteral("Browser"), safariPID,
                              {makeWindow(safariWindowNumber, safariPID, QStringLiteral("Reading"))})};
        setChromeTabs({chromeTab(1, true), chromeTab(2), chromeTab(3)});
        GenericWindowTabsInfo reading;
        reading.id = safariWindowNumber;
        reading.ownerPID = safariPID;
        reading.singleTab = safariTab(0, QStringLiteral("Article"));
        state.generic.insert(safariWindowNumber, reading);

        RunningAppsListContent content;
        content.chromeTabs = [this](const WindowInfo& window) { return state.chromeTabs(window); };
        content.genericTabs = [this](const WindowInfo& window) { return state.genericTabs(window); };
        content.hasVisibleGenericTabs = [this](const WindowInfo& window) { return state.generic.contains(window.id); };
        model.setContent(content);
        feed();

        callbacks.onBrowserTabClick = [this] { log.append(QStringLiteral("panel click")); };
        callbacks.onBrowserTabContextMenu = [this](const BrowserTabMenuRequest& request) { menus.append(request); };
        callbacks.onBrowserTabHover = [this](const BrowserTabPreviewTarget& target, bool hovering,
                                             const std::optional<QRectF>& frame) {
            hovers.append({target.id, hovering});
            lastHoverFrame = frame;
        };
        scroll = new QScrollArea(&root);
        scroll->setGeometry(0, 0, 320, 600);
        scroll->setWidgetResizable(true);
        view = new RunningAppsView(RunningAppsContentScope::verticalOnly, &model, &state, callbacks);
        scroll->setWidget(view);
        root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
        pages.setScrollView(scroll);
        // The transition every tab list uses, as the panel's wiring installs its own.
        PanelRowRemovalTransition::installShared(&transition);
        QCoreApplication::processEvents();
    }

    // The view goes while what its callbacks record into and its transition are still there: a
    // hovered row, hidden with the window, reports its hover's end.
    void TearDown() override
    {
        delete scroll;
        scroll = nullptr;
        view = nullptr;
        PanelRowRemovalTransition::installShared(nullptr);
    }

    void setChromeTabs(QList<ChromeTabInfo> tabs)
    {
        ChromeWindowTabsInfo window;
        window.id = QStringLiteral("7");
        window.chromeWindowID = QStringLiteral("7");
        window.systemWindowID = chromeWindowNumber;
        window.tabs = std::move(tabs);
        state.chrome.insert(chromeWindowNumber, window);
    }
    void feed()
    {
        RunningAppsListInputs inputs;
        inputs.runningApps = state.apps;
        model.setInputs(inputs);
    }
    void publish()
    {
        feed();
        QCoreApplication::processEvents();
    }

    BrowserTabRowsController* controller() const { return view->verticalList()->tabRows(); }
    RunningAppListRow* appRow(qint32 pid) const
    {
        for (const auto& app : state.apps)
            if (app.pid == pid)
                return view->verticalList()->row(app.id);
        return nullptr;
    }
    BrowserTabListView* chromeList() const { return appRow(chromePID)->tabLists().value(0); }
    BrowserTabRow* chromeRow(int n) const
    {
        return chromeList() ? chromeList()->row(QStringLiteral("chrome:7:%1").arg(n)) : nullptr;
    }
    static void hover(QWidget* row, bool entering)
    {
        if (entering) {
            QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
            QApplication::sendEvent(row, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(row, &leave);
        }
    }
    static void click(QWidget* row, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(row, button, modifiers, row->rect().center());
    }

    QTemporaryDir folder;
    std::unique_ptr<QuaymarkConfigurationStore> store;
    // The state (its timers) outlives the widgets that run on them.
    TabRowsState state;
    RunningAppsListModel model;
    QWidget root;
    QStringList log;
    QList<BrowserTabMenuRequest> menus;
    QList<std::pair<QString, bool>> hovers;
    std::optional<QRectF> lastHoverFrame;
    RunningAppsViewCallbacks callbacks;
    QScrollArea* scroll = nullptr;
    RunningAppsView* view = nullptr;
    PanelPageTransition pages{state.timers};
    PanelRowRemovalTransition transition{{&state.timers, nullptr, &pages, [] { return true; }}};
};

} // namespace

TEST_F(BrowserTabRowsTest, EachWindowShowsItsTabsWithASlotAboveEveryRowAndOneBelowTheLast)
{
    BrowserTabListView* list = chromeList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rows().size(), 3);
    const int spacing = int(RunningAppsListModel::windowItemSpacing(RunningChildListDensity::comfortable));
    // Plain spacing at first; the same places once the slots are asked for as widgets.
    EXPECT_TRUE(list->slotWidgets().isEmpty());
    for (const bool widgets : {false, true}) {
        controller()->setSlotWidgetsEnabled(widgets);
        QCoreApplication::processEvents();
        ASSERT_EQ(list->slotModels().size(), 4);
        ASSERT_EQ(list->slotWidgets().size(), widgets ? 4 : 0);
        for (int i = 0; i < 3; ++i) {
            BrowserTabRow* row = list->rows()[i];
            EXPECT_EQ(row->tabID(), QStringLiteral("7:%1").arg(i + 1));
            EXPECT_EQ(row->chromeIdentity()->window.chromeWindowID, QStringLiteral("7"));
            EXPECT_EQ(row->chromeIdentity()->systemWindow.id, chromeWindowNumber);
            EXPECT_EQ(row->dropOwnerID(), QStringLiteral("chrome-browser-tab:7:%1").arg(i + 1));
            EXPECT_EQ(BrowserTabListView::containing(row), list);
            // The slot above the row ends where the row starts; the gaps between rows are the slots.
            const QRect above = list->slotGeometry(i);
            EXPECT_EQ(above.bottom() + 1, row->geometry().top()) << widgets << i;
            EXPECT_EQ(above.height(), i == 0 ? 0 : spacing) << widgets << i;
            EXPECT_EQ(list->slotModels()[i].ownerID, QStringLiteral("chrome-tab-slot:7:%1").arg(i));
            if (widgets) {
                EXPECT_EQ(list->slotWidgets()[i]->geometry(), above);
                EXPECT_EQ(list->slotWidgets()[i]->property("slotOwnerID").toString(), list->slotModels()[i].ownerID);
            }
        }
        EXPECT_EQ(list->slotGeometry(3).height(), 0);
        EXPECT_EQ(list->slotGeometry(3).top(), list->rows()[2]->geometry().bottom() + 1);
    }

    // The other browser's window without a tab strip shows its single tab; without tab moves its
    // slots take no drops.
    RunningAppListRow* browser = appRow(safariPID);
    ASSERT_EQ(browser->genericTabRows().size(), 1);
    auto* generic = qobject_cast<BrowserTabRow*>(browser->genericTabRows().first());
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->drawn().title, QStringLiteral("Article"));
    EXPECT_EQ(generic->drawn().tooltip, QStringLiteral("Article"));
    ASSERT_EQ(browser->tabLists().first()->slotWidgets().size(), 2);
    for (QWidget* slot : browser->tabLists().first()->slotWidgets()) {
        EXPECT_FALSE(slot->property("acceptsDrops").toBool());
        EXPECT_TRUE(slot->property("slotOwnerID").toString().startsWith(QStringLiteral("generic-tab-slot:600:90:")));
    }
}

TEST_F(BrowserTabRowsTest, APlainClickTellsThePanelThenStartsANewSelectionAndSelectsTheTab)
{
    // A selection in another window is replaced too.
    controller()->setSelection({BrowserTabSelectionGroup::chrome(QStringLiteral("8")), {QStringLiteral("8:1")}, {}});
    state.frontmost = QStringLiteral("com.google.Chrome");
    const qsizetype queriesBefore = state.windowQueries.size();
    click(chromeRow(2), Qt::AltModifier); // Option alone is a plain click
    EXPECT_EQ(log, (QStringList{"panel click", "select 7:2"}));
    const BrowserTabSelectionState expected{BrowserTabSelectionGroup::chrome(QStringLiteral("7")), {}, QStringLiteral("7:2")};
    EXPECT_EQ(controller()->listState().selection, expected);
    EXPECT_TRUE(menus.isEmpty());

    // The list looks up its active window again 350 ms later (250 ms for other browsers' tabs).
    state.timers.advance(349ms);
    EXPECT_EQ(state.windowQueries.size(), queriesBefore);
    state.timers.advance(1ms);
    EXPECT_EQ(state.windowQueries.size(), queriesBefore + 1);

    // Another browser's tab: selected through its own route, looked up again after 250 ms; the
    // new selection belongs to its window.
    log.clear();
    auto* generic = qobject_cast<BrowserTabRow*>(appRow(safariPID)->genericTabRows().first());
    click(generic);
    EXPECT_EQ(log, (QStringList{"panel click", "select " + generic->tabID()}));
    const BrowserTabSelectionState there{BrowserTabSelectionGroup::accessibility(safariPID, safariWindowNumber), {},
                                         generic->tabID()};
    EXPECT_EQ(controller()->listState().selection, there);
    state.timers.advance(249ms);
    EXPECT_EQ(state.windowQueries.size(), queriesBefore + 1);
    state.timers.advance(1ms);
    EXPECT_EQ(state.windowQueries.size(), queriesBefore + 2);
}

TEST_F(BrowserTabRowsTest, CommandAndShiftClicksBuildTheSelectionAndMakeItTheKeysTarget)
{
    struct Step {
        int tab;
        Qt::KeyboardModifiers modifiers;
        QSet<QString> selected;
        QString targetCall;
    };
    const QList<Step> steps{
        {1, Qt::ControlModifier, {"7:1"}, "target 7:1 focus 7:1"},
        {3, Qt::ShiftModifier, {"7:1", "7:2", "7:3"}, "target 7:1,7:2,7:3 focus 7:3"},
        {2, Qt::ControlModifier, {"7:1", "7:3"}, "target 7:1,7:3 focus 7:2"},
    };
    for (const auto& step : steps) {
        click(chromeRow(step.tab), step.modifiers);
        EXPECT_EQ(controller()->listState().selection.selectedIDs, step.selected) << step.tab;
        EXPECT_EQ(state.tabActions.calls.value(state.tabActions.calls.size() - 1), step.targetCall) << step.tab;
        for (int n = 1; n <= 3; ++n) {
            const bool selected = step.selected.contains(QStringLiteral("7:%1").arg(n));
            EXPECT_EQ(chromeRow(n)->drawn().background == BrowserTabRowBackground::multiSelected, selected) << n;
        }
    }
    EXPECT_TRUE(log.isEmpty()) << "a modified click selects no tab in the browser";
    EXPECT_TRUE(menus.isEmpty());
}

TEST_F(BrowserTabRowsTest, ARightOrControlClickAsksForTheMenuOfTheSelectionItLiesIn)
{
    click(chromeRow(1), Qt::ControlModifier);
    click(chromeRow(2), Qt::ControlModifier);
    struct Case {
        const char* name;
        int tab;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        QStringList tabs;
    };
    const QList<Case> cases{
        {"right click inside the selection", 2, Qt::RightButton, {}, {"7:1", "7:2"}},
        {"Control (Meta) click inside it", 1, Qt::LeftButton, Qt::MetaModifier, {"7:1", "7:2"}},
        {"right click outside it", 3, Qt::RightButton, {}, {"7:3"}},
    };
    for (const auto& c : cases) {
        menus.clear();
        click(chromeRow(c.tab), c.modifiers, c.button);
        ASSERT_EQ(menus.size(), 1) << c.name;
        const BrowserTabMenuRequest& request = menus.first();
        EXPECT_TRUE(request.isChrome()) << c.name;
        EXPECT_EQ(RecordingTabRowActions::ids(request.chromeTabs), c.tabs.join(QLatin1Char(','))) << c.name;
        EXPECT_EQ(request.app.pid, chromePID) << c.name;
        ASSERT_TRUE(request.chromeWindow && request.window) << c.name;
        EXPECT_EQ(request.chromeWindow->chromeWindowID, QStringLiteral("7")) << c.name;
        EXPECT_EQ(request.window->id, chromeWindowNumber) << c.name;
        BrowserTabRow* row = chromeRow(c.tab);
        EXPECT_EQ(request.globalPosition, row->mapToGlobal(row->rect().center())) << c.name;
    }
    // The click outside made that tab the only selected one and the anchor.
    const BrowserTabSelectionState expected{BrowserTabSelectionGroup::chrome(QStringLiteral("7")), {QStringLiteral("7:3")},
                                            QStringLiteral("7:3")};
    EXPECT_EQ(controller()->listState().selection, expected);
    EXPECT_TRUE(log.isEmpty()) << "menus select nothing";

    // Another browser's row hands its own tab and window.
    menus.clear();
    click(appRow(safariPID)->genericTabRows().first(), {}, Qt::RightButton);
    ASSERT_EQ(menus.size(), 1);
    EXPECT_FALSE(menus.first().isChrome());
    ASSERT_EQ(menus.first().genericTabs.size(), 1);
    EXPECT_EQ(menus.first().genericTabs.first().title, QStringLiteral("Article"));
    EXPECT_EQ(menus.first().window->id, safariWindowNumber);
}

TEST_F(BrowserTabRowsTest, HoverShowsTheCloseButtonWhichClosesTheTabWhileTheRowAnimatesAway)
{
    BrowserTabRow* row = chromeRow(2);
    EXPECT_EQ(row->drawn().trailing, QList<Item>{});
    EXPECT_EQ(row->closeButton(), nullptr);
    hover(row, true);
    ASSERT_EQ(hovers.size(), 1);
    EXPECT_EQ(hovers.first(), std::make_pair(QStringLiteral("chrome:7:2"), true));
    ASSERT_TRUE(lastHoverFrame.has_value());
    EXPECT_EQ(lastHoverFrame->topLeft(), QPointF(row->mapToGlobal(QPoint(0, 0))));
    EXPECT_EQ(row->drawn().background, BrowserTabRowBackground::hover);
    EXPECT_DOUBLE_EQ(row->drawn().trailingReserve, 22);
    ASSERT_NE(row->closeButton(), nullptr);
    EXPECT_EQ(row->closeButton()->geometry().size(), QSize(18, 18));
    EXPECT_EQ(row->closeButton()->mapTo(row, QPoint(18, 0)).x(), row->width()) << "at the row's trailing end";

    click(row->closeButton());
    EXPECT_EQ(log, QStringList{"panel click"});
    EXPECT_EQ(state.tabActions.calls, QStringList{"close 7:2"});
    EXPECT_TRUE(transition.isRunning()) << "the list is covered while the row goes";

    // The central state drops the tab: only its row goes; the transition then slides the rest up.
    setChromeTabs({chromeTab(1, true), chromeTab(3)});
    publish();
    EXPECT_EQ(chromeRow(2), nullptr);
    for (int i = 0; i < 60 && transition.isRunning(); ++i) {
        state.timers.advance(16ms);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(transition.isRunning());
    EXPECT_EQ(chromeList()->rows().size(), 2);
}

// The pointer reaches the close button as a real one does: through the window, which finds the
// widget under it. The press there closes the tab and never selects it.
TEST_F(BrowserTabRowsTest, APointerClickOnTheCloseButtonClosesTheTabWithoutSelectingIt)
{
    BrowserTabRow* row = chromeRow(2);
    ASSERT_NE(row, nullptr);
    QWindow* window = root.windowHandle();
    ASSERT_NE(window, nullptr);
    const auto inWindow = [&](QWidget* widget, QPoint point) { return widget->mapTo(&root, point); };
    QTest::mouseMove(window, inWindow(row, QPoint(20, row->height() / 2)));
    QCoreApplication::processEvents();
    ASSERT_TRUE(row->isHovering());
    QWidget* button = row->closeButton();
    ASSERT_NE(button, nullptr);
    const QPoint onButton = inWindow(button, button->rect().center());
    QTest::mouseMove(window, onButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::widgetAt(root.mapToGlobal(onButton)), button);

    QTest::mouseClick(window, Qt::LeftButton, {}, onButton);
    QCoreApplication::processEvents();

    EXPECT_EQ(state.tabActions.calls, QStringList{"close 7:2"});
}

TEST_F(BrowserTabRowsTest, OnlyRowsWhoseTabChangedAreRedrawnAndOnlyNewTabsGetNewRows)
{
    BrowserTabListView* list = chromeList();
    const int built = list->rowBuildCount();
    const QList<BrowserTabRow*> before = list->rows();
    QList<int> redraws;
    for (BrowserTabRow* row : before)
        redraws.append(row->redrawCount());

    ChromeTabInfo renamed = chromeTab(2);
    renamed.title = QStringLiteral("Renamed");
    setChromeTabs({chromeTab(1, true), renamed, chromeTab(4)});
    publish();
    ASSERT_EQ(chromeList(), list) << "the window's tab list stays";
    const QList<BrowserTabRow*> after = list->rows();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(list->rowBuildCount(), built + 1) << "only the new tab's row is made";
    EXPECT_EQ(after[0]->redrawCount(), redraws[0]) << "an unchanged tab is not redrawn";
    EXPECT_EQ(after[1]->redrawCount(), redraws[1] + 1);
    EXPECT_EQ(after[1]->drawn().title, QStringLiteral("Renamed"));
    // A screen reader reads the row's title as its name, the new one once it changed.
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(after[1]);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->text(QAccessible::Name), QStringLiteral("Renamed"));
    EXPECT_EQ(named->role(), QAccessible::ListItem);
    EXPECT_EQ(after[2]->tabID(), QStringLiteral("7:4"));
    EXPECT_EQ(list->slotModels().size(), 4);

    // A change of the list's shared state redraws only the rows it concerns.
    controller()->setActiveWindowID(chromeWindowNumber);
    EXPECT_EQ(after[0]->drawn().background, BrowserTabRowBackground::current);
    EXPECT_EQ(after[0]->redrawCount(), redraws[0] + 1);
    EXPECT_EQ(after[2]->drawn().background, BrowserTabRowBackground::none);
    EXPECT_EQ(after[2]->redrawCount(), 1);
}

TEST_F(BrowserTabRowsTest, LoadingAndAudibleTabsShowTheirIndicatorsUntilHovered)
{
    state.loading = {QStringLiteral("7:2")};
    GenericTabInfo article = state.generic[safariWindowNumber].singleTab.value();
    state.audible = {article.id};
    Q_EMIT state.browserTabActivityChanged();
    BrowserTabRow* loading = chromeRow(2);
    EXPECT_EQ(loading->drawn().trailing, QList<Item>{Item::loading});
    EXPECT_NE(loading->trailingItem(Item::loading), nullptr);
    hover(loading, true);
    EXPECT_EQ(loading->drawn().trailing, QList<Item>{Item::close});
    EXPECT_EQ(loading->trailingItem(Item::loading), nullptr);
    hover(loading, false);
    EXPECT_EQ(loading->drawn().trailing, QList<Item>{Item::loading});

    auto* generic = qobject_cast<BrowserTabRow*>(appRow(safariPID)->genericTabRows().first());
    EXPECT_EQ(generic->drawn().trailing, QList<Item>{Item::audio});
    hover(generic, true);
    EXPECT_EQ(generic->drawn().trailing, (QList<Item>{Item::audio, Item::close}));
    EXPECT_DOUBLE_EQ(generic->drawn().trailingReserve, 40);
    click(generic->closeButton());
    EXPECT_EQ(state.tabActions.calls, QStringList{QStringLiteral("close ") + article.id});
}

TEST_F(BrowserTabRowsTest, WhenSelectedTabsCloseTheSelectionAndTheKeysTargetFollowAndAGoneListReleasesIt)
{
    click(chromeRow(1), Qt::ControlModifier);
    click(chromeRow(2), Qt::ControlModifier);
    state.tabActions.calls.clear();
    state.tabActions.shortcutSelection = true;

    setChromeTabs({chromeTab(1, true), chromeTab(3)});
    publish();
    const BrowserTabSelectionState kept{BrowserTabSelectionGroup::chrome(QStringLiteral("7")), {QStringLiteral("7:1")}, {}};
    EXPECT_EQ(controller()->listState().selection, kept) << "the anchor went with its tab";
    EXPECT_EQ(state.tabActions.calls, QStringList{"target 7:1 focus 7:1"});

    // Nothing selected is left while a batch is the target: the target is dropped.
    state.tabActions.calls.clear();
    state.tabActions.batchSelection = true;
    setChromeTabs({chromeTab(3, true)});
    publish();
    EXPECT_TRUE(controller()->listState().selection.selectedIDs.isEmpty());
    EXPECT_EQ(state.tabActions.calls, QStringList{"clearTarget"});

    // The window goes: its list goes and releases the selection of its window.
    click(chromeRow(3), Qt::ControlModifier);
    ASSERT_FALSE(controller()->listState().selection.selectedIDs.isEmpty());
    state.chrome.clear();
    state.apps[0].windows.clear();
    publish();
    EXPECT_EQ(controller()->listState().selection, BrowserTabSelectionState{});
}

TEST_F(BrowserTabRowsTest, ATabListChangeAnimatesOnlyWhenMotionIsAllowed)
{
    struct Case {
        bool panelAnimation;
        bool reduceMotion;
        bool animates;
    };
    const QList<Case> cases{{true, false, true}, {false, false, false}, {true, true, false}};
    int next = 10;
    for (const auto& c : cases) {
        QuaymarkMotion::setPanelAnimationEnabledProvider([&] { return c.panelAnimation; });
        quaymark::testing::forceReduceMotion(c.reduceMotion);
        QList<ChromeTabInfo> tabs = state.chrome[chromeWindowNumber].tabs;
        tabs.append(chromeTab(next++));
        setChromeTabs(tabs);
        publish();
        EXPECT_EQ(chromeList()->isAnimating(), c.animates) << c.panelAnimation << c.reduceMotion;
    }
    QuaymarkMotion::setPanelAnimationEnabledProvider({});
    quaymark::testing::forceReduceMotion(std::nullopt);
}

TEST_F(BrowserTabRowsTest, AWindowOfManyTabsGetsItsRowsAFewATurnWithTheListsPlacesRightFromTheStart)
{
    BrowserTabListView* list = chromeList();
    ASSERT_NE(list, nullptr);
    const int rowHeight = list->rows().first()->rowHeight();
    const int built = list->rowBuildCount();
    // The slots stand one row apart, from the top to the list's full height, and each row made so
    // far right below its slot, shown; rows are in the tabs' order.
    const auto expectPlaces = [list, rowHeight](const QStringList& ids, const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(list->slotModels().size(), ids.size() + 1);
        for (qsizetype i = 0; i < list->slotModels().size(); ++i) {
            const QRect slot = list->slotGeometry(i);
            EXPECT_EQ(slot.height(), int(list->slotModels()[i].height)) << i;
            EXPECT_EQ(slot.width(), list->width()) << i;
            EXPECT_EQ(slot.top(), i == 0 ? 0 : list->slotGeometry(i - 1).bottom() + 1 + rowHeight) << i;
            if (i < list->slotWidgets().size()) {
                EXPECT_EQ(list->slotWidgets()[i]->geometry(), slot) << i;
            }
        }
        EXPECT_EQ(list->sizeHint().height(), list->slotGeometry(ids.size()).bottom() + 1);
        const QList<BrowserTabRow*> rows = list->rows();
        EXPECT_EQ(rows.size() + list->pendingRowCount(), ids.size());
        qsizetype at = 0;
        for (BrowserTabRow* row : rows) {
            while (at < ids.size() && ids[at] != row->tabID())
                ++at;
            ASSERT_LT(at, ids.size()) << "a row out of order or of no shown tab: " << row->tabID().toStdString();
            EXPECT_EQ(row->geometry(), QRect(0, list->slotGeometry(at).bottom() + 1, list->width(), rowHeight))
                << row->tabID().toStdString();
            EXPECT_TRUE(row->isVisible()) << row->tabID().toStdString();
            ++at;
        }
    };
    // Turns until every row is made; no turn makes more than its share.
    const auto finish = [list] {
        for (int turn = 0; turn < 100 && list->pendingRowCount() > 0; ++turn) {
            const qsizetype before = list->rows().size();
            QCoreApplication::processEvents();
            EXPECT_LE(list->rows().size() - before, BrowserTabListView::rowsPerTurn);
        }
        EXPECT_EQ(list->pendingRowCount(), 0);
    };

    const int count = BrowserTabListView::rowsPerTurn * 3 + 5;
    QList<ChromeTabInfo> tabs;
    QStringList ids;
    for (int n = 1; n <= count; ++n) {
        tabs.append(chromeTab(n, n == 1));
        ids.append(QStringLiteral("7:%1").arg(n));
    }
    setChromeTabs(tabs);
    feed();
    ASSERT_EQ(chromeList(), list);
    EXPECT_GT(list->pendingRowCount(), 0) << "not all rows are made in the turn the records came in";
    expectPlaces(ids, "in the records' turn");
    QCoreApplication::processEvents();
    ASSERT_GT(list->pendingRowCount(), 0);
    expectPlaces(ids, "after one more turn");

    // Records that change while rows are still to be made: a tab goes, two swap places, slots
    // become widgets for a drag.
    tabs.removeAt(count - 2);
    ids.removeAt(count - 2);
    tabs.swapItemsAt(0, count - 3);
    ids.swapItemsAt(0, count - 3);
    setChromeTabs(tabs);
    controller()->setSlotWidgetsEnabled(true);
    feed();
    expectPlaces(ids, "after the change");
    finish();
    expectPlaces(ids, "once all are made");
    ASSERT_EQ(list->rows().size(), ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(list->rows()[i]->tabID(), ids[i]);
        // Rows made in later turns take drags and drops as the first ones do.
        EXPECT_NE(list->rows()[i]->findChild<BrowserTabDropTarget*>(), nullptr) << i;
    }
    EXPECT_EQ(list->rowBuildCount(), built + ids.size() - 3)
        << "the three first tabs kept their rows, the others' are made once, the gone tab's never";
    controller()->setSlotWidgetsEnabled(false);

    // The window goes while its rows are still being made: its list goes with what is left.
    setChromeTabs(tabs.mid(0, 3));
    publish();
    setChromeTabs(tabs);
    feed();
    ASSERT_GT(chromeList()->pendingRowCount(), 0);
    const QPointer<BrowserTabListView> going = chromeList();
    state.chrome.clear();
    state.apps[0].windows.clear();
    publish();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(going.isNull());
}

TEST_F(BrowserTabRowsTest, TwoWindowsOfManyTabsShareTheRowsEachTurnMakes)
{
    // A second Chrome window; both windows' tabs arrive at once.
    constexpr quint32 secondWindowNumber = 71;
    state.apps[0].windows.append(makeWindow(secondWindowNumber, chromePID, QStringLiteral("More pages")));
    const int count = BrowserTabListView::rowsPerTurn * 2;
    QList<ChromeTabInfo> first;
    ChromeWindowTabsInfo second;
    second.id = second.chromeWindowID = QStringLiteral("8");
    second.systemWindowID = secondWindowNumber;
    for (int n = 1; n <= count; ++n) {
        first.append(chromeTab(n, n == 1));
        ChromeTabInfo tab = chromeTab(n, n == 1);
        tab.chromeWindowID = second.chromeWindowID;
        tab.id = QStringLiteral("8:%1").arg(n);
        second.tabs.append(tab);
    }
    setChromeTabs(first);
    state.chrome.insert(secondWindowNumber, second);
    publish();
    const QList<BrowserTabListView*> lists = appRow(chromePID)->tabLists();
    ASSERT_EQ(lists.size(), 2);
    const auto made = [&lists] { return lists[0]->rows().size() + lists[1]->rows().size(); };
    const auto pending = [&lists] { return lists[0]->pendingRowCount() + lists[1]->pendingRowCount(); };
    ASSERT_GT(pending(), 0);
    for (int turn = 0; turn < 100 && pending() > 0; ++turn) {
        const qsizetype before = made();
        QCoreApplication::processEvents();
        EXPECT_LE(made() - before, BrowserTabListView::rowsPerTurn) << "a turn makes no more rows for two lists than for one";
    }
    EXPECT_EQ(pending(), 0);
    ASSERT_EQ(lists[1]->rows().size(), count);
    EXPECT_EQ(lists[1]->rows().last()->tabID(), QStringLiteral("8:%1").arg(count));
}
