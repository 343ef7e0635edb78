#include "Views/MainPanel/PanelView.hpp"

#include "Stores/Browsers/Generic/AccessibilityTreelessWindows.hpp"

#include "Views/Browsers/BrowserTabListView.hpp"
#include "Views/Browsers/BrowserTabRow.hpp"
#include "Views/RunningAppsList/NewItemFloatingButton.hpp"

#include "Quaymark/Views/Apps/RunningAppsFixtures.hpp"
#include "Support/Style/QuaymarkFont.hpp"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

// The central state with a browser tab in the windows the test names: the list shows rows only
// for windows with content.
class TabbedRunningAppsState : public RecordingRunningAppsState {
public:
    QSet<quint32> tabbedWindows;

    std::optional<GenericWindowTabsInfo> genericTabs(const WindowInfo& window) const override
    {
        if (!tabbedWindows.contains(window.id))
            return std::nullopt;
        GenericWindowTabsInfo tabs;
        tabs.id = window.id;
        tabs.ownerPID = window.ownerPID;
        GenericTabInfo tab;
        tab.ownerPID = window.ownerPID;
        tab.windowID = window.id;
        tab.title = window.title;
        tab.id = GenericTabInfo::makeID(window.ownerPID, window.id, 0, window.title);
        tabs.singleTab = tab;
        return tabs;
    }
    // Windows whose Chrome tab map is known and empty, and the programs' access snapshots.
    QSet<quint32> emptyChromeWindows;
    QHash<QString, BrowserProgramAccessSnapshot> access;
    std::optional<ChromeWindowTabsInfo> chromeTabs(const WindowInfo& window) const override
    {
        if (!emptyChromeWindows.contains(window.id))
            return std::nullopt;
        ChromeWindowTabsInfo tabs;
        tabs.chromeWindowID = QStringLiteral("c%1").arg(window.id);
        tabs.systemWindowID = window.id;
        return tabs;
    }
    QHash<QString, BrowserProgramAccessSnapshot> browserProgramAccessByID() const override { return access; }

    // A window with one tab for the application.
    void addTabbedWindow(RunningAppInfo& app, quint32 id, const QString& title)
    {
        app.windows.append(makeWindow(id, app.pid, title, app.bundleIdentifier));
        tabbedWindows.insert(id);
    }
};

class PanelViewTest : public ::testing::Test {
protected:
    // These look at the application list, which the "app" mode shows.
    AppModeListScope appMode;
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        store = std::make_unique<QuaymarkConfigurationStore>(folder.filePath(QStringLiteral("configuration.json")));
        QuaymarkConfigurationStoreEnvironment::install(&window, store.get());
        state.apps = {makeApp(QStringLiteral("com.apple.finder"), QStringLiteral("Finder"), 1,
                              {makeWindow(11, 1, QStringLiteral("Documents"))}),
                      makeApp(QStringLiteral("com.apple.Safari"), QStringLiteral("Safari"), 2, {}, 4)};
        state.addTabbedWindow(state.apps[1], 21, QStringLiteral("Start"));
        window.resize(320, 700);
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
    }
    // The panels run their timers on the state's scheduler: they go first.
    void TearDown() override { qDeleteAll(window.findChildren<PanelView*>(Qt::FindDirectChildrenOnly)); }

    PanelView* make()
    {
        auto* panel = new PanelView(&state, false, &window);
        window.layout()->addWidget(panel);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return panel;
    }

    void configure(const std::function<void(QuaymarkConfiguration&)>& change) { store->updateConfiguration(change); }

    QTemporaryDir folder;
    std::unique_ptr<QuaymarkConfigurationStore> store;
    QWidget window;
    TabbedRunningAppsState state;
};

int topPadding(QWidget* section)
{
    return section->layout()->contentsMargins().top();
}

} // namespace

TEST_F(PanelViewTest, ColumnHoldsTilesThenToolbarThenListWithTheirPaddings)
{
    configure([](QuaymarkConfiguration& c) { c.appSettings.showShortcuts = false; });
    auto* panel = make();
    ASSERT_NE(panel->pinnedSection(), nullptr);
    ASSERT_NE(panel->toolbarSection(), nullptr);
    ASSERT_NE(panel->listSection(), nullptr);
    EXPECT_LT(panel->pinnedSection()->geometry().top(), panel->toolbarSection()->geometry().top());
    EXPECT_LE(panel->toolbarSection()->geometry().bottom(), panel->listSection()->geometry().top());
    EXPECT_EQ(panel->listSection()->geometry().bottom(), panel->height() - 16 - 1);

    // The first tile stands 16 points below the top and 10 from the leading edge.
    auto* strip = panel->tilesView()->tileStrip();
    const QPoint tile = strip->mapTo(panel, strip->tileFrame(0).topLeft());
    EXPECT_EQ(tile, QPoint(10, 16));
    // Without shortcuts the pinned section keeps 11 points below it; the toolbar sits right under it.
    EXPECT_EQ(panel->pinnedSection()->layout()->contentsMargins().bottom() + strip->overhang(), 11);
    EXPECT_EQ(topPadding(panel->toolbarSection()), 0);
    const QMargins list = panel->listContent()->layout()->contentsMargins();
    EXPECT_EQ(list.top(), 0);
    // The rows end above the new-item button, 58 points above the list's bottom edge in all.
    QScrollArea* scroll = panel->listSection();
    const QRect rowsArea(scroll->viewport()->mapTo(panel, QPoint(0, 0)), scroll->viewport()->size());
    const int inset = scroll->mapTo(panel, QPoint(0, scroll->height())).y() - (rowsArea.bottom() + 1);
    EXPECT_EQ(list.bottom() + inset, 58);
    ASSERT_NE(panel->newItemButton(), nullptr);
    EXPECT_FALSE(panel->newItemButton()->geometry().intersects(rowsArea))
        << "the new-item button covers no row's trailing controls";
    EXPECT_TRUE(scroll->geometry().contains(panel->newItemButton()->geometry())) << "it stays in the list's corner";
    // The rows' content stands 10 points in from both edges; the list itself reaches 5 further.
    auto* rows = panel->verticalListView()->verticalList();
    // The tab row starts with its icon.
    const QList<QWidget*> tabRows = rows->row(state.apps[1].id)->genericTabRows();
    ASSERT_EQ(tabRows.size(), 1);
    EXPECT_EQ(tabRows.first()->mapTo(panel, QPoint(0, 0)).x(), 10);
    EXPECT_EQ(rows->mapTo(panel, QPoint(0, 0)).x(), 5);
    EXPECT_EQ(panel->width() - (rows->mapTo(panel, QPoint(0, 0)).x() + rows->width()), 5);
    // The list lets the panel's surface show through.
    EXPECT_FALSE(panel->listContent()->autoFillBackground());
}

TEST_F(PanelViewTest, NothingPinnedGivesTheToolbarTheTopPadding)
{
    configure([](QuaymarkConfiguration& c) {
        c.appSettings.showShortcuts = false;
        c.appSettings.showRunningApps = false;
    });
    auto* panel = make();
    EXPECT_EQ(panel->pinnedSection(), nullptr);
    EXPECT_FALSE(panel->hasPinnedContent());
    EXPECT_EQ(topPadding(panel->toolbarSection()), 16);
    EXPECT_EQ(panel->listContent()->layout()->contentsMargins().top(), 0);
}

TEST_F(PanelViewTest, BrowserModuleOffLeavesAnEmptyScrollAreaWithItsOwnPaddings)
{
    configure([](QuaymarkConfiguration& c) {
        c.appearance.browserModuleEnabled = false;
        c.appSettings.showShortcuts = false;
        c.appSettings.showRunningApps = false;
    });
    auto* panel = make();
    EXPECT_EQ(panel->toolbarSection(), nullptr);
    EXPECT_EQ(panel->verticalListView(), nullptr);
    ASSERT_NE(panel->listSection(), nullptr);
    EXPECT_EQ(panel->listContent()->layout()->contentsMargins(), QMargins(10, 16, 10, 18));

    // Switching the module on adds the toolbar and the list at once.
    configure([](QuaymarkConfiguration& c) { c.appearance.browserModuleEnabled = true; });
    ASSERT_NE(panel->verticalListView(), nullptr);
    EXPECT_NE(panel->toolbarSection(), nullptr);
}

TEST_F(PanelViewTest, FollowsTheCentralStateAsApplicationsLaunchAndQuit)
{
    auto* panel = make();
    auto* list = panel->verticalListView()->verticalList();
    EXPECT_EQ(list->rowIDs().size(), 2);

    auto apps = state.apps;
    apps.append(makeApp(QStringLiteral("com.example.Editor"), QStringLiteral("Editor"), 3));
    state.publish(apps);
    EXPECT_EQ(list->rowIDs().size(), 3);
    EXPECT_EQ(panel->tilesView()->tileStrip()->tileIDs().size(), 3);

    apps.removeFirst();
    state.publish(apps);
    EXPECT_EQ(list->rowIDs(), (QStringList{apps[0].id, apps[1].id}));

    // Safari's window row brings its window forward.
    ASSERT_EQ(list->row(apps[0].id)->windowRows().size(), 1);
    QWidget* start = list->row(apps[0].id)->windowRows().first();
    QTest::mouseClick(start, Qt::LeftButton, {}, start->rect().center());
    EXPECT_EQ(state.activatedWindows, (QList<quint32>{21}));
}

TEST_F(PanelViewTest, ADensityChangeRestylesEveryRow)
{
    state.apps.append(makeApp(QStringLiteral("com.example.Browser"), QStringLiteral("Browser"), 3));
    state.addTabbedWindow(state.apps[2], 31, QStringLiteral("Reading"));
    configure([](QuaymarkConfiguration& c) { c.appearance.runningChildListDensity = RunningChildListDensity::compact; });
    auto* panel = make();
    auto* list = panel->verticalListView()->verticalList();

    struct Case {
        RunningChildListDensity density;
        int minimumRowHeight;
    };
    for (const Case& c : {Case{RunningChildListDensity::compact, 18}, Case{RunningChildListDensity::comfortable, 25},
                          Case{RunningChildListDensity::spacious, 32}, Case{RunningChildListDensity::compact, 18}}) {
        configure([&](QuaymarkConfiguration& configuration) { configuration.appearance.runningChildListDensity = c.density; });
        QCoreApplication::processEvents();
        for (const auto& app : {state.apps[1], state.apps[2]}) {
            RunningAppListRow* row = list->row(app.id);
            ASSERT_NE(row, nullptr);
            ASSERT_EQ(row->windowRows().size(), 1);
            EXPECT_EQ(row->windowRows().first()->minimumHeight(), c.minimumRowHeight) << app.name.toStdString();
            ASSERT_EQ(row->genericTabRows().size(), 1);
            EXPECT_EQ(row->genericTabRows().first()->height(), c.minimumRowHeight) << app.name.toStdString();
        }
    }
}

TEST_F(PanelViewTest, TheListFollowsTheFontSizeOfItsWindowsStore)
{
    auto* panel = make();
    auto* list = panel->verticalListView()->verticalList();
    configure([](QuaymarkConfiguration& c) { c.appearance.panelFontSize = 18; });
    QCoreApplication::processEvents();
    const QList<QWidget*> tabRows = list->row(state.apps[1].id)->genericTabRows();
    ASSERT_EQ(tabRows.size(), 1);
    auto* tab = qobject_cast<BrowserTabRow*>(tabRows.first());
    ASSERT_NE(tab, nullptr);
    EXPECT_DOUBLE_EQ(tab->titleFont().pointSizeF(), QuaymarkFont::system(18).pointSizeF());
}

TEST_F(PanelViewTest, TheListFadesAtTheBottomAndAtTheTopOnlyWhileScrolled)
{
    for (int i = 0; i < 30; ++i) {
        state.apps.append(makeApp(QStringLiteral("com.example.app%1").arg(i), QStringLiteral("App %1").arg(i), 100 + i));
        state.addTabbedWindow(state.apps.last(), quint32(1000 + i), QStringLiteral("Page %1").arg(i));
    }
    window.resize(320, 400);
    auto* panel = make();
    QScrollArea* scroll = panel->listSection();
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);

    // The list's content, opaque, as the scroll area draws it through its mask.
    QPalette palette = panel->listContent()->palette();
    palette.setColor(QPalette::Window, Qt::red);
    panel->listContent()->setPalette(palette);
    panel->listContent()->setAutoFillBackground(true);
    auto alphaAt = [&](int y) { return scroll->grab().toImage().pixelColor(scroll->width() / 2, y).alpha(); };
    // The rows, and their fade, end above the new-item button's corner, which stays clear.
    const int bottom = scroll->viewport()->geometry().bottom();
    ASSERT_LT(bottom, scroll->height() - 1);
    EXPECT_FALSE(panel->showsVerticalTopFade());
    EXPECT_EQ(alphaAt(0), 255);
    EXPECT_EQ(alphaAt(scroll->height() / 2), 255);
    EXPECT_LT(alphaAt(bottom), 20);
    EXPECT_GT(alphaAt(bottom - 12), alphaAt(bottom));
    EXPECT_EQ(alphaAt(bottom - 25), 255);
    EXPECT_EQ(alphaAt(scroll->height() - 1), 0);

    scroll->verticalScrollBar()->setValue(1);
    EXPECT_TRUE(panel->showsVerticalTopFade());
    EXPECT_LT(alphaAt(0), 20);
    EXPECT_GT(alphaAt(12), alphaAt(0));
    EXPECT_EQ(alphaAt(25), 255);
    EXPECT_LT(alphaAt(bottom), 20);

    scroll->verticalScrollBar()->setValue(0);
    EXPECT_FALSE(panel->showsVerticalTopFade());
    EXPECT_EQ(alphaAt(0), 255);
}

TEST_F(PanelViewTest, ThePanelIsLeftOutOfTheAccessibilityTree)
{
    auto* panel = make();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(panel);
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().invisible);
    EXPECT_EQ(accessible->childCount(), 0);
    EXPECT_EQ(accessible->child(0), nullptr);
    EXPECT_EQ(accessible->childAt(panel->mapToGlobal(QPoint(20, 20)).x(), panel->mapToGlobal(QPoint(20, 20)).y()),
              nullptr);
}

TEST_F(PanelViewTest, ADroppedTileOrderIsSavedAndTheStripFollowsIt)
{
    configure([](QuaymarkConfiguration& c) { c.appSettings.showShortcuts = false; });
    auto* panel = make();
    auto* strip = panel->tilesView()->tileStrip();
    const QStringList before = strip->tileIDs();
    ASSERT_EQ(before.size(), 2);

    // A drop where the drag began saves nothing.
    ASSERT_TRUE(strip->tileApp(0));
    strip->beginDrag(*strip->tileApp(0));
    EXPECT_TRUE(strip->commitDrop());
    EXPECT_TRUE(store->configuration().runningApps.horizontalOrder.isEmpty());

    strip->beginDrag(*strip->tileApp(0));
    strip->moveDraggedApp(2);
    EXPECT_TRUE(strip->commitDrop());
    const QStringList swapped{before[1], before[0]};
    EXPECT_EQ(store->configuration().runningApps.horizontalOrder, swapped);
    EXPECT_EQ(strip->tileIDs(), swapped);
    // The list keeps its own order.
    EXPECT_EQ(panel->verticalListView()->verticalList()->rowIDs(), before);
}

TEST_F(PanelViewTest, WithDefaultSettingsATileDraggedWithThePointerIsSavedAndKeptAfterARestart)
{
    state.apps.append(makeApp(QStringLiteral("com.apple.Terminal"), QStringLiteral("Terminal"), 3));
    const QString finder = state.apps[0].id, safari = state.apps[1].id, terminal = state.apps[2].id;
    auto* panel = make();
    ASSERT_TRUE(store->configuration().appSettings.showShortcuts) << "shortcuts are shown by default";
    ASSERT_EQ(panel->tilesView()->scope(), RunningAppsContentScope::horizontalTiles);
    auto* strip = panel->tilesView()->tileStrip();
    ASSERT_EQ(strip->tileIDs(), (QStringList{finder, safari, terminal}));

    auto send = [&](QEvent::Type type, QPoint point) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(point), QPointF(strip->mapToGlobal(point)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(strip, &event);
    };
    // Finder goes past Terminal's centre, its icon under the pointer all the way.
    const QPoint start = strip->tileFrame(0).center();
    send(QEvent::MouseButtonPress, start);
    send(QEvent::MouseMove, start + QPoint(QApplication::startDragDistance() + 1, 0));
    ASSERT_TRUE(strip->isDragging());
    const QPoint past = strip->tileFrame(2).center() + QPoint(2, 0);
    send(QEvent::MouseMove, past);
    ASSERT_TRUE(strip->dragImageFrame().has_value());
    EXPECT_TRUE(strip->dragImageFrame()->contains(QPointF(strip->mapToGlobal(past))));
    send(QEvent::MouseButtonRelease, past);

    const QStringList dropped{safari, terminal, finder};
    EXPECT_EQ(store->configuration().runningApps.horizontalOrder, dropped);
    EXPECT_EQ(strip->tileIDs(), dropped);
    EXPECT_TRUE(state.activatedApps.isEmpty());

    // A restart: the configuration is read from its file again by a new store and a new panel.
    ASSERT_TRUE(store->flush().has_value());
    delete panel;
    store.reset();
    store = std::make_unique<QuaymarkConfigurationStore>(folder.filePath(QStringLiteral("configuration.json")));
    QuaymarkConfigurationStoreEnvironment::install(&window, store.get());
    auto* restarted = make();
    EXPECT_EQ(restarted->tilesView()->tileStrip()->tileIDs(), dropped);
}

TEST_F(PanelViewTest, ReportsWheelEventsOverItsWindowOnlyAndEveryTileDrag)
{
    configure([](QuaymarkConfiguration& c) { c.appSettings.showShortcuts = false; });
    auto* panel = make();
    int scrolls = 0;
    QList<bool> drags;
    QObject::connect(panel, &PanelView::scrollActivity, [&] { ++scrolls; });
    QObject::connect(panel, &PanelView::tileDragActiveChanged, [&](bool dragging) { drags << dragging; });

    const auto wheelOver = [](QWidget* widget) {
        const QPoint centre = widget->rect().center();
        QWheelEvent wheel(centre, widget->mapToGlobal(centre), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
    };
    wheelOver(panel->listSection()->viewport());
    EXPECT_GE(scrolls, 1);
    const int overPanel = scrolls;
    wheelOver(panel->tilesView()->tileStrip());
    EXPECT_GT(scrolls, overPanel) << "the tiles are in the panel's window too";

    QWidget other;
    other.resize(100, 100);
    const int before = scrolls;
    wheelOver(&other);
    EXPECT_EQ(scrolls, before) << "another window of the program";

    auto* strip = panel->tilesView()->tileStrip();
    strip->beginDrag(*strip->tileApp(0));
    strip->finishDrag();
    strip->finishDrag(); // no drag runs: nothing more
    strip->beginDrag(*strip->tileApp(0));
    EXPECT_EQ(drags, (QList<bool>{true, false, true}));
    // The sections are made again (the tiles strip with them) in the middle of a drag.
    configure([](QuaymarkConfiguration& c) { c.appSettings.showShortcuts = true; });
    EXPECT_EQ(drags, (QList<bool>{true, false, true, false}));
}

TEST_F(PanelViewTest, AWindowWithAnEmptyTabMapShowsRowsUnlessItsProgramIsABrowser)
{
    struct Case {
        std::optional<BrowserProgramKind> kind;
        bool showsRows;
    };
    for (const Case& c : {Case{std::nullopt, true}, Case{BrowserProgramKind::dived, true},
                          Case{BrowserProgramKind::chrome, false}, Case{BrowserProgramKind::otherBrowser, false}}) {
        SCOPED_TRACE(c.kind ? int(*c.kind) : -1);
        state.apps = {makeApp(QStringLiteral("com.example.Program"), QStringLiteral("Program"), 7,
                              {makeWindow(71, 7, QStringLiteral("Main"))})};
        state.emptyChromeWindows = {71};
        state.access.clear();
        if (c.kind) {
            BrowserProgramAccessSnapshot snapshot;
            snapshot.programID = state.apps[0].id;
            snapshot.processID = 7;
            snapshot.kind = *c.kind;
            snapshot.state = BrowserProgramAccessState::unlocked;
            state.access.insert(state.apps[0].id, snapshot);
        }
        auto* panel = make();
        RunningAppListRow* row = panel->verticalListView()->verticalList()->row(state.apps[0].id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->windowRows().size(), c.showsRows ? 1 : 0);
        // Rows shown: the empty tab list with only its end slot.
        EXPECT_EQ(row->tabLists().size(), c.showsRows ? 1 : 0);
        if (c.showsRows) {
            EXPECT_TRUE(row->tabLists().first()->rows().isEmpty());
            EXPECT_EQ(row->tabLists().first()->slotModels().size(), 1);
        }
        delete panel;
    }
}

TEST_F(PanelViewTest, ARowsTipGoesWhenTheListScrollsUnderIt)
{
    ManualTooltipEnvironment tooltip;
    for (int i = 0; i < 30; ++i) {
        state.apps.append(makeApp(QStringLiteral("com.example.app%1").arg(i), QStringLiteral("App %1").arg(i), 100 + i));
        state.addTabbedWindow(state.apps.last(), quint32(1000 + i), QStringLiteral("Page %1").arg(i));
    }
    window.resize(320, 400);
    auto* panel = make();
    QScrollArea* scroll = panel->listSection();
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    BrowserTabRow* row = nullptr;
    for (BrowserTabRow* candidate : panel->listContent()->findChildren<BrowserTabRow*>()) {
        if (candidate->isVisible() && candidate->drawn().tooltip) {
            row = candidate;
            break;
        }
    }
    ASSERT_NE(row, nullptr);
    const QString title = *row->drawn().tooltip;
    auto hover = [&] {
        tooltip.pointer = row->mapToGlobal(QPointF(row->rect().center()));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(row, &enter);
        tooltip.scheduler.advance(seconds(QuaymarkTipAnchor::kDelaySeconds + 0.01));
    };
    hover();
    ASSERT_EQ(AppNameTooltipWindowService::shared().visibleText(), title);

    // The pointer stands still while the list moves: the tip goes at the first step.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() + 40);
    EXPECT_FALSE(AppNameTooltipWindowService::shared().isVisible());
    // A tip whose delay ends while the list still scrolls shows nothing; once the list rests, tips
    // come back.
    tooltip.pointer = row->mapToGlobal(QPointF(row->rect().center()));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(row, &enter);
    tooltip.scheduler.advance(seconds(QuaymarkTipAnchor::kDelaySeconds / 2));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() - 20);
    tooltip.pointer = row->mapToGlobal(QPointF(row->rect().center()));
    tooltip.scheduler.advance(seconds(QuaymarkTipAnchor::kDelaySeconds / 2 + 0.01));
    EXPECT_FALSE(AppNameTooltipWindowService::shared().isVisible());
    tooltip.scheduler.advance(seconds(1));
    hover();
    EXPECT_EQ(AppNameTooltipWindowService::shared().visibleText(), title);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
}

// A browser's window whose tree stays empty keeps its row, which says how to make its tabs show;
// the same window before its tree counts as empty, or a program that is no browser, shows no hint.
TEST_F(PanelViewTest, ABrowserWindowWhoseTreeStaysEmptySaysWhatBringsItsTabs)
{
    struct Case {
        const char* bundle;
        const char* name;
        std::optional<BrowserProgramKind> kind;
        bool treeless;
        const char* hintHas; // empty: no hint, and no row
    };
    const Case cases[] = {
        {"chromium", "Chromium", BrowserProgramKind::otherBrowser, true, "--force-renderer-accessibility (copy its desktop entry to ~/.local/share/applications"},
        {"chromium", "Chromium", BrowserProgramKind::otherBrowser, false, ""},
        {"firefox-esr", "Firefox ESR", BrowserProgramKind::otherBrowser, true, "start it again while Accessibility is on"},
        {"com.example.Program", "Program", std::nullopt, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.bundle)).arg(c.treeless).toStdString());
        AccessibilityTreelessWindows::shared().noteRead({}, {}); // a read that sees no window forgets all
        state.apps = {makeApp(QLatin1String(c.bundle), QLatin1String(c.name), 7, {makeWindow(71, 7, QStringLiteral("New Tab"))})};
        state.tabbedWindows.clear();
        state.emptyChromeWindows.clear();
        state.access.clear();
        if (c.kind) {
            BrowserProgramAccessSnapshot snapshot;
            snapshot.programID = state.apps[0].id;
            snapshot.processID = 7;
            snapshot.kind = *c.kind;
            snapshot.state = BrowserProgramAccessState::unlocked;
            state.access.insert(state.apps[0].id, snapshot);
        }
        if (c.treeless) {
            for (int read = 0; read < AccessibilityTreelessWindows::emptyReadsToCount; ++read)
                AccessibilityTreelessWindows::shared().noteRead({71}, {});
        }
        auto* panel = make();
        RunningAppListRow* row = panel->verticalListView()->verticalList()->row(state.apps[0].id);
        ASSERT_NE(row, nullptr);
        // The hints on show (a rebuilt section's old widgets may wait hidden for their deletion).
        QList<QLabel*> hints = panel->listContent()->findChildren<QLabel*>(QStringLiteral("treelessWindowHint"));
        hints.removeIf([&](QLabel* label) { return !label->isVisibleTo(panel); });
        const bool wantsHint = *c.hintHas != '\0';
        ASSERT_EQ(hints.size(), wantsHint ? 1 : 0);
        if (wantsHint) {
            EXPECT_TRUE(hints[0]->text().contains(QLatin1String(c.hintHas))) << hints[0]->text().toStdString();
            EXPECT_TRUE(hints[0]->text().contains(QLatin1String(c.name)));
            EXPECT_EQ(row->windowRows().size(), 1);
        }
        if (c.kind && !wantsHint) {
            EXPECT_EQ(row->windowRows().size(), 0);
        }
        delete panel;
    }
    AccessibilityTreelessWindows::shared().noteRead({}, {}); // a read that sees no window forgets all
}
