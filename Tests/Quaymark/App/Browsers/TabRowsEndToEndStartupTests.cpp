#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupMenu.hpp"
#include "Quaymark/App/X11StartupUser.hpp"
#include "Support/ServerPointerMoves.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Models/Browsers/BrowserTabQuickLinkPolicy.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"
#include "Views/Browsers/BrowserTabDrag.hpp"
#include "Views/Browsers/BrowserTabListView.hpp"
#include "Views/Browsers/BrowserTabRow.hpp"
#include "Views/Browsers/Chromium/ChromeTabActionRetainingMenu.hpp"
#include "Views/Conversations/DivedSidebarRowsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QCursor>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollArea>
#include <QThread>
#include <QTimer>

// The tab rows of the started program on the demo desktop, driven as a user drives them: the close
// button, a drag onto another window's rows, the context menus and their quick-link entries; and
// the closing of tabs behind preview targets. Each check looks at the simulated browser and at the
// panel's rows afterwards.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

const QString chromeBundle = QStringLiteral("com.google.Chrome");

class TabRowsEndToEnd : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
        QuaymarkRuntimeStore::shared().setData(std::nullopt, QStringLiteral("Quaymark.browserWindowRegistry.v1"));
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        // Full Disk Access as the demo desktop ships it (granted): the browsers' rows show at once.
        desktop->setAutomationPermission(edgeBundle, platform::PermissionStatus::Allowed);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = top->findChild<PanelView*>())
                panel = found;
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->verticalListView(), nullptr);
        list = panel->verticalListView()->verticalList();
        for (const QString& bundle : {chromeBundle, edgeBundle, diaBundle}) {
            SCOPED_TRACE(bundle.toStdString());
            ASSERT_TRUE(ticksUntil([&] { return rowsMatchBrowser(bundle); }, 30))
                << "rows " << rowTitles(bundle).join(", ").toStdString() << " / browser "
                << browserTitlesOf(bundle).join(", ").toStdString();
        }
    }
    // What the program's main adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}
    void TearDown() override
    {
        closeMenus();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
    }

    // A step of the program's clock with the reads it started brought back to the main thread.
    void tick(Duration by = Duration(std::chrono::milliseconds(250)))
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        // A tab move by Accessibility polls the browser on its own executor, between real pauses.
        if (waitsForBrowserExecutor)
            QThread::msleep(20);
        QCoreApplication::processEvents();
    }
    template <typename Condition>
    bool ticksUntil(Condition condition, int ticks = 40)
    {
        for (int i = 0; i < ticks && !condition(); ++i)
            tick();
        return condition();
    }

    const RunningAppInfo* app(const QString& bundle) const
    {
        for (const RunningAppInfo& a : state->runningApps())
            if (a.bundleIdentifier == bundle && a.isRunning)
                return &a;
        return nullptr;
    }
    QList<BrowserTabRow*> rowsOf(const QString& bundle) const
    {
        QList<BrowserTabRow*> rows;
        const RunningAppInfo* a = app(bundle);
        RunningAppListRow* row = a ? list->row(a->id) : nullptr;
        if (!row)
            return rows;
        for (QWidget* widget : bundle == chromeBundle ? row->chromeTabRows() : row->genericTabRows())
            if (auto* tabRow = qobject_cast<BrowserTabRow*>(widget))
                rows << tabRow;
        return rows;
    }
    // The row of the tab titled `title` (Dia may add a suffix to a private window's tab).
    BrowserTabRow* rowTitled(const QString& bundle, const QString& title) const
    {
        for (BrowserTabRow* row : rowsOf(bundle))
            if (row->drawn().title.startsWith(title))
                return row;
        return nullptr;
    }
    QStringList rowTitles(const QString& bundle) const
    {
        QStringList titles;
        for (BrowserTabRow* row : rowsOf(bundle))
            titles << row->drawn().title;
        return titles;
    }
    // The rows of one system window, in order.
    QStringList rowTitlesIn(const QString& bundle, quint32 window) const
    {
        QStringList titles;
        for (BrowserTabRow* row : rowsOf(bundle)) {
            const quint32 in = row->chromeIdentity() ? row->chromeIdentity()->systemWindow.id : row->genericIdentity()->systemWindow.id;
            if (in == window)
                titles << row->drawn().title;
        }
        return titles;
    }
    QStringList browserTitles(quint32 window) const
    {
        QStringList titles;
        if (const auto* w = desktop->browserWindowFor(window))
            for (const auto& tab : w->tabs)
                titles << tab.title;
        return titles;
    }
    QStringList browserURLs(quint32 window) const
    {
        QStringList urls;
        if (const auto* w = desktop->browserWindowFor(window))
            for (const auto& tab : w->tabs)
                urls << tab.url;
        return urls;
    }
    QStringList browserTitlesOf(const QString& bundle) const
    {
        QStringList titles;
        if (const RunningAppInfo* a = app(bundle))
            for (const WindowInfo& window : a->windows)
                titles << browserTitles(window.id);
        return titles;
    }
    // Every row stands for a tab of the browser and the other way round, in the browser's order.
    bool rowsMatchBrowser(const QString& bundle) const
    {
        const QStringList rows = rowTitles(bundle);
        const QStringList listed = browserTitlesOf(bundle);
        if (rows.isEmpty() || rows.size() != listed.size())
            return false;
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (!rows[i].startsWith(listed[i]))
                return false;
        return true;
    }
    bool windowRowsMatchBrowser(const QString& bundle, quint32 window) const
    {
        const QStringList rows = rowTitlesIn(bundle, window);
        const QStringList listed = browserTitles(window);
        if (rows.size() != listed.size())
            return false;
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (!rows[i].startsWith(listed[i]))
                return false;
        return true;
    }

    void closeMenus()
    {
        for (const QPointer<QMenu>& menu : std::as_const(menus))
            if (menu)
                menu->close();
        menus.clear();
        QCoreApplication::processEvents();
    }
    static QStringList entryTitles(const QMenu* menu)
    {
        QStringList titles;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                titles << action->text();
        return titles;
    }
    static QAction* entry(const QMenu* menu, const QString& title)
    {
        for (QAction* action : menu->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }

    // Whether a move runs, and the scripts sent to Edge, for failure messages.
    QString edgeScripts() const
    {
        QStringList parts{QStringLiteral("in progress %1").arg(state->isBrowserTabMoveInProgress())};
        for (const auto& request : desktop->scriptRunner().requests())
            if (request.targetBundleIdentifier == edgeBundle)
            {
                QStringList ps;
                for (auto p = request.parameters.cbegin(); p != request.parameters.cend(); ++p)
                    ps << p.key() + "=" + p.value().toString() + p.value().toStringList().join(",");
                parts << request.operation + "(" + ps.join(" ") + ")";
            }
        return parts.join(" | ");
    }
    bool waitsForBrowserExecutor = false;
    AppState* state = nullptr;
    PanelView* panel = nullptr;
    RunningAppsVerticalList* list = nullptr;
    QList<QPointer<QMenu>> menus;
};

// Right-clicks on the started program's panel, sent to its window as the system sends them (a
// press, the context-menu event Qt makes of it, a release): each opens exactly one menu.


// Counts the menus that come on screen.
class ShownMenuCounter : public QObject {
public:
    ShownMenuCounter() { qApp->installEventFilter(this); }
    ~ShownMenuCounter() override { qApp->removeEventFilter(this); }
    QList<QPointer<QMenu>> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* menu = qobject_cast<QMenu*>(watched); menu && menu->isWindow())
                shown.append(menu);
        return QObject::eventFilter(watched, event);
    }
};

class PanelMenusStartup : public TabRowsEndToEnd {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TabRowsEndToEnd::SetUp());
        // The app mode, where the rows stand under their applications.
        PanelListNavigator::shared().switchMode(PanelListNavigator::appMode, 0);
        ASSERT_TRUE(ticksUntil([&] {
            return firstRow<BrowserTabRow>() && firstRow<BrowserTabRow>()->isVisible() && conversationRow()
                && conversationRow()->isVisible() && panel->window()->isVisible();
        }));
    }
    void TearDown() override
    {
        closeAllMenus();
        TabRowsEndToEnd::TearDown();
    }
    template <typename Row>
    Row* firstRow() const
    {
        for (const QString& id : list->rowIDs())
            if (RunningAppListRow* row = list->row(id))
                for (QWidget* widget : row->chromeTabRows() + row->genericTabRows())
                    if (auto* found = qobject_cast<Row*>(widget))
                        return found;
        return nullptr;
    }
    QWidget* windowRow() const
    {
        for (const QString& id : list->rowIDs())
            if (RunningAppListRow* row = list->row(id); row && !row->windowRows().isEmpty())
                return row->windowRows().first();
        return nullptr;
    }
    QWidget* conversationRow() const
    {
        for (const QString& id : list->rowIDs())
            if (RunningAppListRow* row = list->row(id))
                if (DivedSidebarRowsView* rows = row->conversationRows(); rows && !rows->rowViews().isEmpty())
                    return rows->rowViews().first();
        return nullptr;
    }
    void closeAllMenus()
    {
        while (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            menu->close();
        QCoreApplication::processEvents();
    }
    // The centre of `widget` in the panel window, after scrolling the list to it.
    QPoint inWindow(QWidget* widget, QPoint local = {}) const
    {
        if (panel->listSection() && panel->listSection()->widget()->isAncestorOf(widget))
            panel->listSection()->ensureWidgetVisible(widget, 0, 40);
        QCoreApplication::processEvents();
        return widget->mapTo(panel->window(), local.isNull() ? widget->rect().center() : local);
    }
};

// On a real X server: the screens and the pointer are the server's; the pointer, the buttons and
// the keys go through XTest, the keys to where the server sends them (an open menu grabs them).
// Runs as TabRowsStartupOnX11 under Xvfb (skipped elsewhere).
class PanelMenusOnX11 : public PanelMenusStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as TabRowsStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        PanelMenusStartup::SetUp();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    // The right click through the server; the menus it showed once the program had its release.
    int menusOfRightClick(QPoint at)
    {
        closeAllMenus();
        ShownMenuCounter counter;
        user.moveAlong(panel->window()->mapToGlobal(at));
        quaymark::testing::ServerButtonReleases releases;
        user.click(3);
        EXPECT_TRUE(user.stepUntil([&] { return releases.count > 0 && !counter.shown.isEmpty(); }))
            << "the right click reached the program and showed a menu";
        int open = 0;
        for (const QPointer<QMenu>& menu : std::as_const(counter.shown))
            open += menu && menu->isVisible() ? 1 : 0;
        EXPECT_EQ(open, counter.shown.size()) << "every menu shown is still open";
        return int(counter.shown.size());
    }

    quaymark::testing::X11StartupUser user{[this] { tick(Duration(std::chrono::milliseconds(20))); }};
};

// The tab rows' cases on the X server: the hover, the clicks and the menus' entries through XTest.
class TabRowsOnX11 : public PanelMenusOnX11 {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PanelMenusOnX11::SetUp());
        if (IsSkipped())
            return;
        // The rows made again for the app mode, every tab's row back.
        for (const QString& bundle : {chromeBundle, edgeBundle, diaBundle})
            ASSERT_TRUE(ticksUntil([&] { return rowsMatchBrowser(bundle); }, 30))
                << bundle.toStdString() << ": rows " << rowTitles(bundle).join(", ").toStdString();
    }
    void TearDown() override
    {
        user.keyboard().release(quaymark::testing::X11StartupUser::keysymControl);
        user.keyboard().release(quaymark::testing::X11StartupUser::keysymShift);
        user.releaseButtonsAndMenus();
        PanelMenusOnX11::TearDown();
    }
    // The pointer onto the row where the server shows it; whether the row then showed its close button.
    bool hover(BrowserTabRow* row)
    {
        const QPointer<BrowserTabRow> guarded(row);
        inWindow(row);
        const auto at = user.onScreen(row, row->rect().center());
        if (!at || !user.moveOnto(*at))
            return false;
        return user.stepUntil([&] { return guarded && guarded->isHovering() && guarded->closeButton() && guarded->closeButton()->isVisible(); });
    }
    // A left click on the widget through the server, with that modifier key held.
    bool clickWith(QWidget* widget, quint32 modifier)
    {
        inWindow(widget);
        user.keyboard().press(modifier);
        const bool clicked = user.clickOn(widget, widget->rect().center());
        user.keyboard().release(modifier);
        tick(Duration(std::chrono::milliseconds(20)));
        return clicked;
    }
    // Right-clicks the row through the server, scrolled clear of the list's group headers; the menu
    // the panel popped up.
    ChromeTabActionRetainingMenu* openMenu(BrowserTabRow* row)
    {
        closeMenus();
        inWindow(row);
        auto* menu = qobject_cast<ChromeTabActionRetainingMenu*>(quaymark::testing::rightClickForMenu(user, row, row->rect().center()).data());
        if (menu)
            menus << menu;
        return menu;
    }
    // The entry chosen with the pointer in the open menu or its submenu; whether the menus closed.
    bool choose(QMenu* menu, QAction* chosen) { return quaymark::testing::chooseInOpenMenu(user, menu, chosen); }
};

struct RowCloseCase {
    const char* name;
    QString bundle;
    quint32 window;
    QString title;
};

} // namespace

TEST_F(TabRowsOnX11, TheCloseButtonOfARowClosesItsTabInTheBrowserAndTheRowGoes)
{
    const QList<RowCloseCase> cases = {
        {"chrome", chromeBundle, 2102, QStringLiteral("Lo-fi beats to code to")},
        {"edge", edgeBundle, 3102, QStringLiteral("Recipes: Shakshuka")},
        {"dia", diaBundle, 10101, QStringLiteral("Design review notes")},
    };
    for (const RowCloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList expected = browserTitles(c.window);
        ASSERT_TRUE(expected.removeOne(c.title));
        BrowserTabRow* row = rowTitled(c.bundle, c.title);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->closeButton(), nullptr) << "the close button shows only while hovered";
        ASSERT_TRUE(hover(row)) << "the pointer on the row shows its close button";
        ASSERT_TRUE(user.clickOn(row->closeButton(), row->closeButton()->rect().center()));

        EXPECT_TRUE(ticksUntil([&] { return browserTitles(c.window) == expected; }))
            << browserTitles(c.window).join(", ").toStdString();
        EXPECT_TRUE(ticksUntil([&] { return rowTitled(c.bundle, c.title) == nullptr && windowRowsMatchBrowser(c.bundle, c.window); }))
            << rowTitlesIn(c.bundle, c.window).join(", ").toStdString();
        EXPECT_TRUE(rowsMatchBrowser(c.bundle)) << "the other windows' rows stay";
    }
}

namespace {

BrowserTabListView* listOf(QWidget* row)
{
    for (QWidget* parent = row ? row->parentWidget() : nullptr; parent; parent = parent->parentWidget())
        if (auto* found = qobject_cast<BrowserTabListView*>(parent))
            return found;
    return nullptr;
}

// The slot whose line shows in `list`; none when no line shows there.
std::optional<int> shownSlot(BrowserTabListView* list)
{
    std::optional<int> found;
    for (auto* line : list->findChildren<BrowserTabInsertionIndicator*>())
        if (line->isShowing())
            found = line->slotIndex();
    return found;
}

struct RowDragCase {
    const char* name;
    QString bundle;
    quint32 from;
    QString dragged;
    quint32 to;
    QString target; // dropped on the upper half of this tab's row
    int slot;       // the line above that row
};

void PrintTo(const RowDragCase& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

class TabRowDragsOnX11 : public TabRowsOnX11, public ::testing::WithParamInterface<RowDragCase> {
protected:
    void SetUp() override
    {
        waitsForBrowserExecutor = GetParam().bundle == edgeBundle;
        TabRowsOnX11::SetUp();
    }
};

INSTANTIATE_TEST_SUITE_P(
    Browsers, TabRowDragsOnX11,
    ::testing::Values(
        RowDragCase{"chrome", chromeBundle, 2101, QStringLiteral("Qt 6.4 — QWidget Class"), 2102, QStringLiteral("Lo-fi beats to code to"), 1},
        RowDragCase{"edge", edgeBundle, 3102, QStringLiteral("News — Technology"), 3101, QStringLiteral("Quarterly planning — Docs"), 1}),
    [](const ::testing::TestParamInfo<RowDragCase>& info) { return std::string(info.param.name); });

TEST_P(TabRowDragsOnX11, ATabDraggedOntoAnotherWindowsRowsLandsWhereTheLineShowed)
{
    const RowDragCase& c = GetParam();
    {
        BrowserTabRow* source = rowTitled(c.bundle, c.dragged);
        BrowserTabRow* target = rowTitled(c.bundle, c.target);
        ASSERT_TRUE(source && target);
        // The list may be made anew once the move shows; it is read only during the drag.
        QPointer<BrowserTabListView> destination = listOf(target);
        ASSERT_NE(destination, nullptr);
        ASSERT_NE(destination, listOf(source));
        auto* dragSource = source->findChild<BrowserTabDragSource*>();
        ASSERT_NE(dragSource, nullptr);
        QStringList fromAfter = browserTitles(c.from);
        ASSERT_TRUE(fromAfter.removeOne(c.dragged));
        const QStringList toBefore = browserTitles(c.to);

        QString payload;
        dragSource->setDragRunner([&](QDrag& drag) {
            payload = drag.mimeData()->text();
            return drag.exec(Qt::MoveAction);
        });
        // Both rows where the server shows them: the dragged one's centre, the upper half of the other.
        inWindow(source);
        inWindow(target);
        const auto from = user.onScreen(source, source->rect().center());
        const auto to = user.onScreen(target, QPoint(6, int(target->rowHeight() / 2.0 - 3)));
        ASSERT_TRUE(from && to);
        QWidget* under = QApplication::widgetAt(*from);
        ASSERT_TRUE(under && (under == source || source->isAncestorOf(under)));
        const QPointer<BrowserTabDragSource> guardedSource(dragSource);
        ASSERT_TRUE(user.moveOnto(*from));
        user.keyboard().pressButton(1, true);
        // The drag's own loop runs once the pointer moves: a timer moves it on to the other row,
        // holds it there until the line shows (or some 200 moves went by), then lets go.
        std::optional<int> line;
        constexpr int steps = 16;
        int step = 0;
        bool released = false;
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (released)
                return;
            if (step < steps) {
                ++step;
                const QPoint at = *from + (*to - *from) * step / steps;
                user.keyboard().movePointer(at.x(), at.y());
                return;
            }
            if (destination && !line)
                line = shownSlot(destination);
            if (line || ++step > steps + 200) {
                user.keyboard().pressButton(1, false);
                released = true;
            }
        });
        driver.start();
        EXPECT_TRUE(user.stepUntil([&] { return released && !(guardedSource && guardedSource->isDragging()); })) << "the drag ended with the release";
        driver.stop();

        EXPECT_FALSE(payload.isEmpty()) << "the drag ran";
        ASSERT_TRUE(line.has_value()) << "a line showed while the tab hovered the row";
        EXPECT_EQ(*line, c.slot);
        QStringList toAfter = toBefore;
        toAfter.insert(*line, c.dragged);
        EXPECT_TRUE(ticksUntil([&] { return browserTitles(c.to) == toAfter && !state->isBrowserTabMoveInProgress(); }, 60))
            << browserTitles(c.to).join(", ").toStdString() << edgeScripts().toStdString();
        EXPECT_EQ(browserTitles(c.from), fromAfter);
        EXPECT_TRUE(ticksUntil([&] { return windowRowsMatchBrowser(c.bundle, c.to) && windowRowsMatchBrowser(c.bundle, c.from); }, 60))
            << rowTitlesIn(c.bundle, c.to).join(", ").toStdString();
        EXPECT_EQ(rowTitlesIn(c.bundle, c.to).size(), toAfter.size());
        // The moved tab's row sits in the destination's list, where no line shows any more.
        BrowserTabRow* moved = rowTitled(c.bundle, c.dragged);
        ASSERT_NE(moved, nullptr);
        ASSERT_NE(moved->chromeIdentity() ? moved->chromeIdentity()->systemWindow.id : moved->genericIdentity()->systemWindow.id, c.from);
        BrowserTabListView* landed = listOf(moved);
        ASSERT_NE(landed, nullptr);
        EXPECT_EQ(landed->rows().indexOf(moved), *line);
        EXPECT_FALSE(shownSlot(landed).has_value()) << "the line goes with the drop";
    }
}

namespace {

const QString back = QStringLiteral("Back");
const QString forward = QStringLiteral("Forward");
const QString reopen = QStringLiteral("Reopen Closed Tab");
const QString closeTab = QStringLiteral("Close Tab");

struct MenuCase {
    const char* name;
    QString bundle;
    QString title;
    QStringList entries;
};

struct DuplicateCase {
    const char* name;
    QString bundle;
    quint32 window;
    QString title;
};

struct BatchCase {
    const char* name;
    QString bundle;
    quint32 window;
    QStringList titles; // Control-click the first, Shift-click the last, right-click the middle one
};

} // namespace

TEST_F(TabRowsOnX11, ARightClickOpensTheMenuOfTheTabsKind)
{
    const QStringList single = {QStringLiteral("New Tab Below"), QStringLiteral("Duplicate"), QStringLiteral("Share"),
                                QStringLiteral("Add to"), QStringLiteral("Open in Private Window"),
                                QStringLiteral("Open with Another Browser"), QStringLiteral("Reload"), back, forward, reopen, closeTab};
    QStringList privateTab = single;
    privateTab.removeOne(QStringLiteral("Open in Private Window"));
    const QList<MenuCase> cases = {
        {"chrome", chromeBundle, QStringLiteral("QCoro — Coroutines for Qt"), single},
        {"chrome incognito", chromeBundle, QStringLiteral("Gift ideas"), privateTab},
        {"edge", edgeBundle, QStringLiteral("Team Calendar"), single},
        {"dia", diaBundle, QStringLiteral("Inbox — Harbour Mail"), single},
        {"dia private", diaBundle, QStringLiteral("Gift ideas for Sam"), privateTab},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserTabRow* row = rowTitled(c.bundle, c.title);
        ASSERT_NE(row, nullptr);
        ChromeTabActionRetainingMenu* menu = openMenu(row);
        ASSERT_NE(menu, nullptr) << "the menu popped up";
        EXPECT_EQ(entryTitles(menu), c.entries);
        EXPECT_TRUE(menu->title().startsWith(c.title));
        for (const QString& submenu : {QStringLiteral("Share"), QStringLiteral("Add to"), QStringLiteral("Open with Another Browser")}) {
            QAction* item = entry(menu, submenu);
            ASSERT_NE(item, nullptr);
            EXPECT_NE(item->menu(), nullptr) << submenu.toStdString();
        }
        closeMenus();
    }
}

TEST_F(TabRowsOnX11, DuplicateInATabsMenuOpensACopyInTheBrowserAndItsRowShows)
{
    const QList<DuplicateCase> cases = {
        {"chrome", chromeBundle, 2102, QStringLiteral("Weather — Hamburg")},
        {"edge", edgeBundle, 3102, QStringLiteral("Maps — Harbour")},
        {"dia", diaBundle, 10102, QStringLiteral("Ferry timetable")},
    };
    for (const DuplicateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList titles = browserTitles(c.window);
        const QStringList urls = browserURLs(c.window);
        const qsizetype at = titles.indexOf(c.title);
        ASSERT_GE(at, 0);
        const QString url = urls[at];
        BrowserTabRow* row = rowTitled(c.bundle, c.title);
        ASSERT_NE(row, nullptr);
        ChromeTabActionRetainingMenu* menu = openMenu(row);
        ASSERT_NE(menu, nullptr);
        QAction* duplicate = entry(menu, QStringLiteral("Duplicate"));
        ASSERT_NE(duplicate, nullptr);
        EXPECT_TRUE(choose(menu, duplicate));
        closeMenus();

        EXPECT_TRUE(ticksUntil([&] { return browserURLs(c.window).count(url) == 2; }))
            << browserURLs(c.window).join(", ").toStdString();
        EXPECT_EQ(browserURLs(c.window).size(), urls.size() + 1) << "one copy, nothing else";
        EXPECT_TRUE(ticksUntil([&] { return windowRowsMatchBrowser(c.bundle, c.window); }))
            << rowTitlesIn(c.bundle, c.window).join(", ").toStdString();
        EXPECT_EQ(rowTitlesIn(c.bundle, c.window).size(), urls.size() + 1);
    }
}

TEST_F(TabRowsOnX11, ASelectionOfRowsGetsTheMenuForSeveralTabsWhoseCloseClosesThemAll)
{
    const QList<BatchCase> cases = {
        {"chrome", chromeBundle, 2104,
         {QStringLiteral("Release notes — Quaymark 0.9"), QStringLiteral("Pull request #214 · Tab snapshot"), QStringLiteral("CI — build #1893")}},
        {"edge", edgeBundle, 3103,
         {QStringLiteral("Expenses — November"), QStringLiteral("Travel policy"), QStringLiteral("Train tickets Hamburg–Berlin")}},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList remaining = browserTitles(c.window);
        for (const QString& title : c.titles)
            ASSERT_TRUE(remaining.removeOne(title));
        QList<BrowserTabRow*> rows;
        for (const QString& title : c.titles) {
            rows << rowTitled(c.bundle, title);
            ASSERT_NE(rows.back(), nullptr);
        }
        ASSERT_TRUE(clickWith(rows.front(), quaymark::testing::X11StartupUser::keysymControl));
        ASSERT_TRUE(clickWith(rows.back(), quaymark::testing::X11StartupUser::keysymShift));
        ChromeTabActionRetainingMenu* menu = openMenu(rows[1]);
        ASSERT_NE(menu, nullptr);
        const QString count = QString::number(c.titles.size());
        EXPECT_EQ(entryTitles(menu), QStringList({QStringLiteral("Close %1 Tabs").arg(count), QStringLiteral("Duplicate %1 Tabs").arg(count),
                                                  QStringLiteral("Open with Another Browser"), QStringLiteral("Reload %1 Tabs").arg(count)}));
        QAction* closeAll = entry(menu, QStringLiteral("Close %1 Tabs").arg(count));
        ASSERT_NE(closeAll, nullptr);
        EXPECT_EQ(closeAll->shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_W)) << "Command-W, Control here";
        EXPECT_TRUE(choose(menu, closeAll));
        closeMenus();

        EXPECT_TRUE(ticksUntil([&] { return browserTitles(c.window) == remaining; }))
            << browserTitles(c.window).join(", ").toStdString();
        EXPECT_TRUE(ticksUntil([&] { return windowRowsMatchBrowser(c.bundle, c.window); }))
            << rowTitlesIn(c.bundle, c.window).join(", ").toStdString();
        for (const QString& title : c.titles)
            EXPECT_EQ(rowTitled(c.bundle, title), nullptr) << title.toStdString();
    }
}

namespace {

struct QuickLinkCase {
    const char* name;
    QString bundle;
    quint32 window;
    QString title;
    QString option;
    bool isUncommon;
};

bool sameAddress(const QString& stored, const QString& url)
{
    return QUrl(stored).adjusted(QUrl::StripTrailingSlash) == QUrl(url).adjusted(QUrl::StripTrailingSlash);
}

std::optional<ShortcutItem> shortcutFor(const QList<ShortcutItem>& shortcuts, const QString& url)
{
    for (const ShortcutItem& item : shortcuts)
        if (sameAddress(item.value, url))
            return item;
    return std::nullopt;
}

} // namespace

TEST_F(TabRowsOnX11, TheQuickLinkEntriesPinTheTabsAddressAndPickingItAgainRemovesIt)
{
    const QString common = QStringLiteral("Common Shortcuts");
    const QString pinned = QStringLiteral("Quick Apps-Pinned");
    const QList<QuickLinkCase> cases = {
        {"chrome common", chromeBundle, 2101, QStringLiteral("QCoro — Coroutines for Qt"), common, false},
        {"chrome pinned", chromeBundle, 2101, QStringLiteral("GoogleTest Primer"), pinned, true},
        {"edge common", edgeBundle, 3101, QStringLiteral("Team Calendar"), common, false},
        {"dia pinned", diaBundle, 10102, QStringLiteral("Harbour webcam"), pinned, true},
    };
    for (const QuickLinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList titles = browserTitles(c.window);
        const qsizetype at = titles.indexOf(c.title);
        ASSERT_GE(at, 0);
        const QString url = browserURLs(c.window)[at];
        const qsizetype before = state->settings().shortcuts.size();
        ASSERT_FALSE(shortcutFor(state->settings().shortcuts, url));
        // The menu toggles an existing shortcut only for an address it knows; another browser's
        // tab read without one has its address read when an entry is chosen. Edge's selected tab
        // carries the address of its window.
        ASSERT_TRUE(ticksUntil([&] {
            const BrowserTabRow* row = rowTitled(c.bundle, c.title);
            const auto* generic = row ? row->genericIdentity() : nullptr;
            return row && (!generic || (generic->tab.url && sameAddress(*generic->tab.url, url)));
        })) << "the tab's address was read";

        const auto pick = [&](bool expectChecked) {
            BrowserTabRow* row = rowTitled(c.bundle, c.title);
            EXPECT_NE(row, nullptr);
            ChromeTabActionRetainingMenu* menu = row ? openMenu(row) : nullptr;
            EXPECT_NE(menu, nullptr);
            QAction* addTo = menu ? entry(menu, QStringLiteral("Add to")) : nullptr;
            QMenu* submenu = addTo ? addTo->menu() : nullptr;
            EXPECT_NE(submenu, nullptr);
            if (!submenu)
                return;
            EXPECT_EQ(entryTitles(submenu), QStringList({common, pinned}));
            for (QAction* option : submenu->actions())
                EXPECT_EQ(option->isChecked(), expectChecked && option->text() == c.option) << option->text().toStdString();
            QAction* chosen = entry(submenu, c.option);
            EXPECT_NE(chosen, nullptr);
            if (chosen) {
                EXPECT_TRUE(choose(menu, chosen));
            }
            closeMenus();
        };
        const auto saved = [&] {
            EXPECT_TRUE(configuration->flush().has_value());
            return QuaymarkConfigurationStore(configuration->filePath()).configuration();
        };

        ASSERT_NO_FATAL_FAILURE(pick(false));
        ASSERT_TRUE(ticksUntil([&] { return shortcutFor(state->settings().shortcuts, url).has_value(); }));
        const ShortcutItem added = *shortcutFor(state->settings().shortcuts, url);
        EXPECT_EQ(state->settings().shortcuts.size(), before + 1);
        EXPECT_EQ(state->uncommonShortcutIDs().contains(added.id), c.isUncommon);
        {
            const QuaymarkConfiguration stored = saved();
            const auto storedItem = shortcutFor(stored.appSettings.shortcuts, url);
            ASSERT_TRUE(storedItem.has_value()) << "the shortcut is saved in the configuration";
            EXPECT_EQ(storedItem->id, added.id);
            EXPECT_EQ(stored.uncommonShortcutIDs.contains(added.id), c.isUncommon);
        }

        // The entry shows the address as pinned there; picking it again takes the shortcut away.
        ASSERT_NO_FATAL_FAILURE(pick(true));
        EXPECT_TRUE(ticksUntil([&] { return !shortcutFor(state->settings().shortcuts, url).has_value(); }));
        EXPECT_EQ(state->settings().shortcuts.size(), before);
        EXPECT_FALSE(state->uncommonShortcutIDs().contains(added.id));
        const QuaymarkConfiguration stored = saved();
        EXPECT_FALSE(shortcutFor(stored.appSettings.shortcuts, url).has_value());
        EXPECT_FALSE(stored.uncommonShortcutIDs.contains(added.id));
        EXPECT_EQ(stored.appSettings.shortcuts.size(), before);
    }
}

TEST_F(TabRowsEndToEnd, ClosingThePreviewTargetsClosesTheirTabsOneAfterAnotherAndSkipsAGoneOne)
{
    constexpr quint32 chromeWindow = 2102;
    constexpr quint32 travelWindow = 3103;
    constexpr quint32 harbourWindow = 10102;
    const QList<BrowserTabPreviewTarget> all = state->browserTabPreviewTargets();
    const auto target = [&](const QString& title) -> std::optional<BrowserTabPreviewTarget> {
        for (const BrowserTabPreviewTarget& t : all)
            if (t.title == title)
                return t;
        return std::nullopt;
    };
    // Two tabs of one Edge window: the second is found again only once the first has gone.
    const QStringList closed = {QStringLiteral("Weather — Hamburg"), QStringLiteral("Travel policy"),
                                QStringLiteral("Hotel booking"), QStringLiteral("Harbour webcam")};
    const QString gone = QStringLiteral("Weather — Berlin");
    QList<BrowserTabPreviewTarget> targets;
    for (const QString& title : QStringList{gone} + closed) {
        const auto found = target(title);
        ASSERT_TRUE(found.has_value()) << title.toStdString();
        targets << *found;
    }
    ASSERT_EQ(targets[1].key.browserKind, BrowserTabPreviewBrowserKind::chrome);
    for (qsizetype i = 2; i < targets.size(); ++i)
        ASSERT_EQ(targets[i].key.browserKind, BrowserTabPreviewBrowserKind::accessibility);

    // One tab closed in the browser itself, and the lists read again without it.
    ASSERT_TRUE(desktop->closeTab(app(edgeBundle)->pid, QStringLiteral("305")));
    ASSERT_TRUE(ticksUntil([&] { return !rowTitlesIn(edgeBundle, travelWindow).contains(gone); }));
    ASSERT_FALSE(state->resolveBrowserTabPreviewTarget(targets[0]).has_value());

    const auto remaining = [&](quint32 window) {
        QStringList titles = browserTitles(window);
        for (const QString& title : closed)
            titles.removeOne(title);
        return titles;
    };
    const QStringList chromeLeft = remaining(chromeWindow);
    const QStringList travelLeft = remaining(travelWindow);
    const QStringList harbourLeft = remaining(harbourWindow);
    ASSERT_EQ(chromeLeft.size() + travelLeft.size() + harbourLeft.size() + closed.size(),
              browserTitles(chromeWindow).size() + browserTitles(travelWindow).size() + browserTitles(harbourWindow).size());
    const int beeps = desktop->beepCount();

    state->close(targets);
    EXPECT_TRUE(ticksUntil([&] {
        return browserTitles(chromeWindow) == chromeLeft && browserTitles(travelWindow) == travelLeft
            && browserTitles(harbourWindow) == harbourLeft;
    })) << browserTitles(travelWindow).join(", ").toStdString();
    EXPECT_TRUE(ticksUntil([&] {
        return windowRowsMatchBrowser(chromeBundle, chromeWindow) && windowRowsMatchBrowser(edgeBundle, travelWindow)
            && windowRowsMatchBrowser(diaBundle, harbourWindow);
    })) << rowTitlesIn(edgeBundle, travelWindow).join(", ").toStdString();
    for (const QString& title : closed)
        for (const QString& bundle : {chromeBundle, edgeBundle, diaBundle})
            EXPECT_EQ(rowTitled(bundle, title), nullptr) << title.toStdString();
    EXPECT_EQ(desktop->beepCount(), beeps) << "the gone tab is skipped silently";
}

// Chrome's row knows its tab's address when the menu opens; Edge's unselected tab has it read
// when the entry is chosen. Either way the pick keeps one of the address's stored shortcuts.
TEST_F(TabRowsOnX11, PickingTheOtherGroupMovesThePinnedShortcutInsteadOfAddingASecond)
{
    const QList<QuickLinkCase> cases = {
        {"chrome", chromeBundle, 2101, QStringLiteral("SQLite: The WAL file"), {}, false},
        {"edge, read on the pick", edgeBundle, 3101, QStringLiteral("Quarterly planning — Docs"), {}, false},
    };
    for (const QuickLinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype at = browserTitles(c.window).indexOf(c.title);
        ASSERT_GE(at, 0);
        const QString url = browserURLs(c.window)[at];
        const qsizetype before = state->settings().shortcuts.size();
        const auto choose = [&](const QString& option) {
            BrowserTabRow* row = rowTitled(c.bundle, c.title);
            ASSERT_NE(row, nullptr);
            ChromeTabActionRetainingMenu* menu = openMenu(row);
            ASSERT_NE(menu, nullptr);
            QAction* addTo = entry(menu, QStringLiteral("Add to"));
            ASSERT_TRUE(addTo && addTo->menu());
            QAction* chosen = entry(addTo->menu(), option);
            ASSERT_NE(chosen, nullptr);
            EXPECT_TRUE(this->choose(menu, chosen));
            closeMenus();
        };
        const auto stored = [&] {
            EXPECT_TRUE(configuration->flush().has_value());
            return QuaymarkConfigurationStore(configuration->filePath()).configuration();
        };
        const auto ofAddress = [&](const QList<ShortcutItem>& shortcuts) {
            QList<ShortcutItem> found;
            for (const ShortcutItem& item : shortcuts)
                if (sameAddress(item.value, url))
                    found.append(item);
            return found;
        };

        // Two common shortcuts of the address, as an older configuration may hold.
        AppSettings settings = state->settings();
        QSet<QUuid> storedIDs;
        for (int i = 0; i < 2; ++i) {
            const auto made = BrowserTabQuickLinkPolicy::makeShortcut(c.title, QUrl(url));
            ASSERT_TRUE(made.has_value());
            settings.shortcuts.append(*made);
            storedIDs.insert(made->id);
        }
        state->setSettings(settings);
        ASSERT_EQ(ofAddress(stored().appSettings.shortcuts).size(), 2);
        if (const auto* generic = rowTitled(c.bundle, c.title)->genericIdentity()) {
            EXPECT_FALSE(generic->tab.url.has_value()) << "the row reads the address on the pick";
        }

        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Quick Apps-Pinned")));
        EXPECT_TRUE(ticksUntil([&] {
            const QList<ShortcutItem> left = ofAddress(state->settings().shortcuts);
            return left.size() == 1 && state->uncommonShortcutIDs().contains(left.first().id);
        })) << ofAddress(state->settings().shortcuts).size() << " shortcuts of the address";
        EXPECT_EQ(state->settings().shortcuts.size(), before + 1) << "one shortcut for the address";
        const QuaymarkConfiguration saved = stored();
        const QList<ShortcutItem> kept = ofAddress(saved.appSettings.shortcuts);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_TRUE(storedIDs.contains(kept.first().id)) << "one of the stored shortcuts moved, none made";
        EXPECT_TRUE(saved.uncommonShortcutIDs.contains(kept.first().id));
        EXPECT_EQ(saved.appSettings.shortcuts.size(), before + 1);
    }
}

TEST_F(PanelMenusOnX11, ARightClickAnywhereInThePanelOpensOneMenu)
{
    HorizontalTileStrip* strip = panel->tilesView() ? panel->tilesView()->tileStrip() : nullptr;
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(windowRow(), nullptr);
    struct Case {
        const char* name;
        std::function<QWidget*()> view;
        std::function<QPoint()> at;
    };
    const Case cases[] = {
        {"a tile", [&] { return strip; }, [&] { return inWindow(strip, strip->tileFrame(0).center()); }},
        {"a window row", [&] { return windowRow(); }, [&] { return inWindow(windowRow()); }},
        {"a tab row", [&] { return firstRow<BrowserTabRow>(); }, [&] { return inWindow(firstRow<BrowserTabRow>()); }},
        {"a conversation row", [&] { return conversationRow(); }, [&] { return inWindow(conversationRow()); }},
        {"empty space under the list", [&] { return panel->listSection(); },
         [&] {
             QScrollArea* scroll = panel->listSection();
             return scroll->mapTo(panel->window(), QPoint(scroll->width() / 2, scroll->height() - 8));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = c.at();
        ASSERT_TRUE(panel->window()->rect().contains(at));
        QWidget* under = panel->window()->childAt(at);
        ASSERT_TRUE(under && (under == c.view() || c.view()->isAncestorOf(under)))
            << (under ? under->metaObject()->className() : "nothing");
        EXPECT_EQ(menusOfRightClick(at), 1);
        closeAllMenus();
    }
}

// The pointer leaves a tab row while the row's menu holds it and the menu then closes: the row
// leaves too, its hover highlight and its tooltip go.
TEST_F(PanelMenusOnX11, ATabRowLeftWhileItsMenuWasOpenDropsItsHover)
{
    BrowserTabRow* row = firstRow<BrowserTabRow>();
    ASSERT_NE(row, nullptr);
    user.moveAlong(panel->window()->mapToGlobal(inWindow(row)));
    ASSERT_TRUE(user.stepUntil([&] { return row->isHovering(); })) << "the pointer on the row hovers it";
    user.click(3);
    QMenu* menu = nullptr;
    ASSERT_TRUE(user.stepUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    })) << "the right click opened the row's menu";
    // Away from the panel, then Escape typed to the menu dismisses it.
    user.moveAlong(panel->window()->geometry().topRight() + QPoint(400, 300));
    user.key(quaymark::testing::X11StartupUser::keysymEscape);
    ASSERT_TRUE(user.stepUntil([&] { return QApplication::activePopupWidget() == nullptr; })) << "Escape closed the menu";
    EXPECT_TRUE(user.stepUntil([&] { return !row->isHovering(); })) << "the row left with the menu";
    EXPECT_FALSE(row->closeButton() && row->closeButton()->isVisible()) << "the close button goes with the hover";
}

