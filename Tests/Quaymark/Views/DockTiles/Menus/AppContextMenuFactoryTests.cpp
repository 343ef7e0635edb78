#include "Quaymark/Views/DockTiles/Menus/AppContextMenuFixture.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/Apps/AppMenuService.hpp"
#include "Support/Menus/ActionMenuView.hpp"
#include "WindowManager/WindowManagerAccessibility.hpp"

#include <QAction>
#include <QMenu>

#include <atomic>

// The application context menu built over the central state on the demo desktop: its rows per
// kind of application, its separators, and each chosen item reaching the state after the edge
// protection was armed.

using namespace quaymark;
using namespace quaymark::testing;
using namespace std::chrono_literals;

namespace {

// The Terminal's menu bar with a Preferences command in its application menu.
QList<platform::SimulatedMenuItem> terminalMenuBarWithPreferences()
{
    platform::SimulatedMenuItem preferences;
    preferences.title = QStringLiteral("Preferences…");
    platform::SimulatedMenuItem appMenu;
    appMenu.title = QStringLiteral("Terminal");
    appMenu.items = {preferences};
    return {appMenu};
}

QString tr(const char* key, const char* english)
{
    return QuaymarkL10n::string(QString::fromLatin1(key), QString::fromUtf8(english));
}

// No menu starts or ends with a separator, none has two in a row, and every submenu holds the same.
void expectWellFormed(const ActionMenu& menu, const std::string& where)
{
    ASSERT_FALSE(menu.items.isEmpty()) << where;
    EXPECT_FALSE(menu.items.first().isSeparator) << where;
    EXPECT_FALSE(menu.items.last().isSeparator) << where;
    for (qsizetype i = 1; i < menu.items.size(); ++i)
        EXPECT_FALSE(menu.items[i].isSeparator && menu.items[i - 1].isSeparator) << where << " row " << i;
    for (const ActionMenuItem& item : menu.items)
        if (item.submenu)
            expectWellFormed(*item.submenu, where + " > " + item.title.toStdString());
}

class AppContextMenuFactoryTest : public AppContextMenuFixture {
protected:
    void unlock(const RunningAppInfo& browser, BrowserProgramAccessState access)
    {
        BrowserProgramAccessSnapshot snapshot;
        snapshot.programID = browser.id;
        snapshot.processID = browser.pid;
        snapshot.kind = BrowserProgramKind::chrome;
        snapshot.state = access;
        snapshot.accessGeneration = 7;
        state->applyBrowserProgramAccessSnapshots({{browser.id, snapshot}});
    }
};

TEST_F(AppContextMenuFactoryTest, RowsFollowTheKindOfApplication)
{
    const QString newWindow = tr("appMenu.newWindow", "New Window");
    const QString options = tr("appMenu.options", "Options") + ">";
    const QString relaunch = tr("appMenu.relaunch", "Quit and Reopen");
    const QString quit = tr("appMenu.quit", "Quit");
    const QString close = tr("window.close", "Close Window");
    const QString privateWindow = tr("appMenu.newPrivateWindow", "New Private Window");
    const QString history = QStringLiteral("[loading menu]>");

    struct Case {
        const char* name;
        QString bundle;
        bool windowRow = false;
        std::optional<BrowserProgramAccessState> access;
        bool includesHistory = true;
        std::function<void(RunningAppInfo&)> adjust;
        QStringList rows;
    };
    const Case cases[] = {
        {"a running application", "com.apple.Terminal", false, std::nullopt, true, {}, {newWindow, "|", options, "|", relaunch, quit}},
        {"a non-browser's window row: no new window", "com.apple.Terminal", true, std::nullopt, true, {}, {close, "|", options, "|", relaunch, quit}},
        {"a browser's window row with its access granted", "com.google.Chrome", true, BrowserProgramAccessState::unlocked, true, {},
         {newWindow, privateWindow, close, history, "|", options, "|", relaunch, quit}},
        {"a browser whose access is locked", "com.google.Chrome", false, BrowserProgramAccessState::locked, true, {},
         {newWindow, "|", options, "|", relaunch, quit}},
        {"a browser's menu without history", "com.google.Chrome", false, BrowserProgramAccessState::unlocked, false, {},
         {newWindow, "|", options, "|", relaunch, quit}},
        {"a browser that stopped running", "com.google.Chrome", false, BrowserProgramAccessState::unlocked, true,
         [](RunningAppInfo& app) { app.isRunning = false; }, {newWindow, privateWindow + "(off)", history, "|", options}},
        {"the VPN client", "com.liguangming.Shadowrocket", false, std::nullopt, true, {},
         {newWindow, tr("appMenu.connectVPN", "Connect VPN"), "|", options, "|", relaunch, quit}},
        {"an application without a bundle", "com.apple.Terminal", false, std::nullopt, true,
         [](RunningAppInfo& app) { app.bundleURL.reset(); }, {newWindow, "|", options, "|", relaunch + "(off)", quit}},
        {"a kept application that does not run", "com.apple.Terminal", false, std::nullopt, true,
         [](RunningAppInfo& app) {
             app.isRunning = false;
             app.isKeptInDock = true;
         },
         {newWindow, "|", options}},
        {"an application that makes no windows", "com.apple.Terminal", false, std::nullopt, true,
         [](RunningAppInfo& app) {
             app.bundleIdentifier = QStringLiteral("com.apple.calculator");
             app.isRunning = false;
         },
         {options}},
    };
    const AppContextMenuFactory factory(environment());
    for (const Case& c : cases) {
        std::optional<RunningAppInfo> app = this->app(c.bundle);
        ASSERT_TRUE(app) << c.name;
        state->applyBrowserProgramAccessSnapshots({});
        if (c.access)
            unlock(*app, *c.access);
        if (c.adjust)
            c.adjust(*app);
        std::optional<WindowInfo> window;
        if (c.windowRow) {
            // The row's window; the menu only asks whether there is one.
            window = WindowInfo{};
            window->ownerPID = app->pid;
        }
        const ActionMenu menu = factory.menu(*app, window, {}, c.includesHistory);
        EXPECT_EQ(menu.title, app->name) << c.name;
        EXPECT_EQ(shape(menu), c.rows) << c.name;
        expectWellFormed(menu, c.name);
    }
}

TEST_F(AppContextMenuFactoryTest, OptionsFollowTheApplication)
{
    const QString keep = tr("placement.mainPanel", "Keep in Dock");
    const QString pin = tr("placement.pinned", "Pin in Quick Apps");
    const QString reveal = tr("appMenu.revealInFinder", "Show in Finder");
    const QString lock = tr("appLock.menu.lock", "Verify When Opening");
    struct Case {
        const char* name;
        QString bundle;
        std::function<void(RunningAppInfo&)> adjust;
        bool copyPath = false;
        QStringList rows;
    };
    const Case cases[] = {
        {"a plain application", "com.apple.Terminal", {}, false, {keep, pin, "|", reveal, "|", lock}},
        {"a browser lists its tabs", "com.google.Chrome", {}, false,
         {keep, pin, "|", reveal, "|", lock, "|", tr("appMenu.showTabs", "Show Tab List") + "*"}},
        {"an assistant lists its conversations", "com.openai.dived", {}, false,
         {keep, pin, "|", reveal, "|", lock, "|", tr("appMenu.showConversations", "Show Conversation List") + "*"}},
        {"a notes application lists its notes", "com.apple.Terminal",
         [](RunningAppInfo& app) { app.bundleIdentifier = QStringLiteral("notion.id"); }, false,
         {keep, pin, "|", reveal, "|", lock, "|", tr("notion.showList", "Show Note List") + "*"}},
        {"the program itself is never locked", "com.apple.Terminal",
         [](RunningAppInfo& app) { app.bundleIdentifier = QStringLiteral("com.quaymark.Quaymark"); }, false, {keep, pin, "|", reveal}},
        {"no bundle: placements and reveal are off", "com.apple.Terminal",
         [](RunningAppInfo& app) {
             app.bundleURL.reset();
             app.bundleIdentifier.reset();
         },
         false, {keep + "(off)", pin + "(off)", "|", reveal + "(off)"}},
        {"the settings program gets its panes", "com.apple.Terminal",
         [](RunningAppInfo& app) { app.bundleIdentifier = QStringLiteral("com.apple.systempreferences"); }, false,
         {keep, pin, "|", reveal, "|", lock, "|", tr("systemSettings.loginItems", "Login Items & Extensions"),
          tr("systemSettings.privacySecurity", "Privacy & Security")}},
        {"a row that copies a path", "com.apple.Terminal", {}, true, {keep, pin, "|", reveal, "|", lock, "|", tr("common.copyPath", "Copy Path")}},
    };
    const AppContextMenuFactory factory(environment());
    for (const Case& c : cases) {
        std::optional<RunningAppInfo> app = this->app(c.bundle);
        ASSERT_TRUE(app) << c.name;
        if (c.adjust)
            c.adjust(*app);
        const ActionMenu menu = factory.menu(*app, std::nullopt, c.copyPath ? std::function<void()>([] {}) : std::function<void()>());
        const ActionMenu* optionsMenu = submenu(menu, tr("appMenu.options", "Options"));
        ASSERT_NE(optionsMenu, nullptr) << c.name;
        EXPECT_EQ(shape(*optionsMenu), c.rows) << c.name;
        expectWellFormed(menu, c.name);
    }
}

TEST_F(AppContextMenuFactoryTest, AnotherApplicationsSettingsOnlyWhereItsMenusCanBePressed)
{
    const std::optional<RunningAppInfo> terminal = app(QStringLiteral("com.apple.Terminal"));
    ASSERT_TRUE(terminal);
    AppContextMenuEnvironment env = environment();
    const QString settings = tr("appMenu.settings", "App Settings");
    const ActionMenu without = AppContextMenuFactory(env).menu(*terminal);
    EXPECT_EQ(item(*submenu(without, tr("appMenu.options", "Options")), settings), nullptr);
    env.appMenus = std::make_shared<AppMenuService>(desktop->platform().accessibility);
    const ActionMenu with = AppContextMenuFactory(env).menu(*terminal);
    const ActionMenu* options = submenu(with, tr("appMenu.options", "Options"));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(shape(*options).mid(shape(*options).size() - 2), (QStringList{"|", settings}));
    RunningAppInfo stopped = *terminal;
    stopped.isRunning = false;
    const ActionMenu ofStopped = AppContextMenuFactory(env).menu(stopped);
    EXPECT_EQ(item(*submenu(ofStopped, tr("appMenu.options", "Options")), settings), nullptr)
        << "an application that does not run has no settings to open";
}

// An application still starting shows no menu bar for a while: however often it was read empty,
// once its menu bar holds Preferences the menu offers App Settings; reads of an empty bar wait
// longer each time.
TEST_F(AppContextMenuFactoryTest, AMenuBarReadEmptyWhileItsApplicationStartsIsReadAgainLater)
{
    const std::optional<RunningAppInfo> terminal = app(QStringLiteral("com.apple.Terminal"));
    ASSERT_TRUE(terminal);
    ASSERT_TRUE(desktop->setMenuBar(terminal->pid, {}));
    AppContextMenuEnvironment env = environment();
    env.appMenus = std::make_shared<AppMenuService>(desktop->platform().accessibility);
    env.appSettingsNeedsMenuItem = true;
    const AppContextMenuFactory factory(env);
    const QString settings = tr("appMenu.settings", "App Settings");
    const auto offered = [&] {
        const ActionMenu menu = factory.menu(*terminal);
        const ActionMenu* options = submenu(menu, tr("appMenu.options", "Options"));
        return options && item(*options, settings) != nullptr;
    };
    const auto emptyReads = [&] { return factory.appSettingsKnowledge().emptyReads.value(terminal->pid).count; };
    // The read lands on a worker thread; the test's clock stands still meanwhile.
    const auto landed = [&](int reads) {
        const QDeadlineTimer deadline(std::chrono::minutes(1));
        while (!(factory.appSettingsKnowledge().reading.isEmpty() && emptyReads() >= reads) && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return factory.appSettingsKnowledge().reading.isEmpty() && emptyReads() >= reads;
    };

    for (int read = 1; read <= 5; ++read) {
        EXPECT_FALSE(offered());
        ASSERT_TRUE(landed(read)) << "read " << read;
        EXPECT_FALSE(offered()) << "asked again before its wait ran out";
        EXPECT_EQ(emptyReads(), read) << "an empty bar is read once per wait";
        scheduler.advance(AppContextMenuFactory::AppSettingsKnowledge::firstRetryAfterEmptyRead * (1 << (read - 1)));
    }
    EXPECT_FALSE(factory.appSettingsKnowledge().hasSettingsByPid.contains(terminal->pid)) << "an empty bar never counts as none";

    ASSERT_TRUE(desktop->setMenuBar(terminal->pid, terminalMenuBarWithPreferences()));
    EXPECT_TRUE(settleUntil([&]() -> bool { return offered(); })) << "App Settings once the menu bar holds Preferences";
}

// A window manager's windows as its events last told them, pictured on the thread that made it
// (as the desktop's connection keeps them on the main thread): every live ask is counted.
class PicturedWindowActions final : public platform::WindowManagerActions {
public:
    explicit PicturedWindowActions(platform::ManagedWindowsMoment picture)
        : m_picture(std::make_shared<const platform::ManagedWindowsMoment>(std::move(picture))), m_thread(QThread::currentThread())
    {
    }
    QList<quint32> windowsOf(qint32 pid) const override
    {
        ++asks;
        QList<quint32> windows;
        for (const platform::ManagedWindowFacts& window : m_picture->windows)
            if (window.pid == pid)
                windows.append(window.id);
        return windows;
    }
    std::optional<platform::ManagedWindowFacts> facts(quint32 window) const override
    {
        ++asks;
        for (const platform::ManagedWindowFacts& facts : m_picture->windows)
            if (facts.id == window)
                return facts;
        return std::nullopt;
    }
    quint32 activeWindow() const override
    {
        ++asks;
        return m_picture->activeWindow;
    }
    std::shared_ptr<const platform::ManagedWindowsMoment> moment() const override
    {
        return QThread::currentThread() == m_thread ? m_picture : nullptr;
    }
    bool close(quint32) override { return false; }
    bool setMinimized(quint32, bool) override { return false; }
    bool activate(quint32) override { return false; }
    bool setFullScreen(quint32, bool) override { return false; }
    bool setMaximized(quint32, bool) override { return false; }
    bool moveResize(quint32, std::optional<QPoint>, std::optional<QSize>) override { return false; }
    std::optional<QRect> waitForFrame(quint32, const QRect&, const std::function<bool(const QRect&)>&, std::chrono::milliseconds,
                                      bool*) const override
    {
        return std::nullopt;
    }

    mutable std::atomic<int> asks{0};

private:
    std::shared_ptr<const platform::ManagedWindowsMoment> m_picture;
    QThread* m_thread;
};

// The content of one process's windows: the simulated application's own element, whose menu bar
// it is; remembers which window was asked for.
class OneProcessContents final : public platform::WindowContents {
public:
    OneProcessContents(std::shared_ptr<platform::Accessibility> simulated, qint32 pid) : m_simulated(std::move(simulated)), m_pid(pid) {}
    std::optional<platform::AccessibilityElement> windowContent(qint32 pid, quint32 windowNumber, const QString&, const QRect&) const override
    {
        askedWindow = windowNumber;
        if (pid != m_pid)
            return std::nullopt;
        return m_simulated->applicationElement(pid);
    }
    void setWindowElementResolver(WindowElementResolver) override {}

    mutable std::atomic<quint32> askedWindow{0};

private:
    std::shared_ptr<platform::Accessibility> m_simulated;
    qint32 m_pid;
};

// A new application's menu bar is read off the main thread from what the main thread's picture
// of the windows says of its process: however many other windows there are, the read asks the
// window manager nothing, and takes the menu bar of the same window (the active one where it is
// the application's, else its topmost).
TEST_F(AppContextMenuFactoryTest, AMenuBarReadOfOneApplicationAsksNothingOfTheOtherWindows)
{
    const std::optional<RunningAppInfo> terminal = app(QStringLiteral("com.apple.Terminal"));
    ASSERT_TRUE(terminal);
    ASSERT_TRUE(desktop->setMenuBar(terminal->pid, terminalMenuBarWithPreferences()));
    constexpr quint32 lower = 500, upper = 501;
    struct Case {
        int otherWindows;
        bool terminalActive;
        quint32 read; // the window whose menu bar is read
    };
    for (const Case& test : {Case{10, true, lower}, Case{300, true, lower}, Case{300, false, upper}}) {
        SCOPED_TRACE(::testing::Message() << test.otherWindows << " other windows, Terminal active " << test.terminalActive);
        platform::ManagedWindowsMoment picture;
        for (quint32 i = 0; i < quint32(test.otherWindows); ++i)
            picture.windows.append({.id = 1000 + i, .pid = 9000 + qint32(i % 7), .title = QStringLiteral("Other %1").arg(i)});
        // Bottom to top, among the others.
        picture.windows.insert(test.otherWindows / 3, {.id = lower, .pid = terminal->pid, .title = QStringLiteral("Lower")});
        picture.windows.insert(2 * test.otherWindows / 3, {.id = upper, .pid = terminal->pid, .title = QStringLiteral("Upper")});
        picture.activeWindow = test.terminalActive ? lower : 1000;
        const auto actions = std::make_shared<PicturedWindowActions>(std::move(picture));
        const auto contents = std::make_shared<OneProcessContents>(desktop->platform().accessibility, terminal->pid);
        const auto accessibility = std::make_shared<platform::WindowManagerAccessibility>(actions, desktop->platform().accessibility,
                                                                                          platform::X11PointScale{}, contents);
        AppContextMenuEnvironment env = environment();
        env.appMenus = std::make_shared<AppMenuService>(accessibility);
        env.appSettingsNeedsMenuItem = true;
        const AppContextMenuFactory factory(env);
        factory.prepare({*terminal});
        const auto& knowledge = factory.appSettingsKnowledge();
        const QDeadlineTimer deadline(std::chrono::minutes(1));
        while (!knowledge.hasSettingsByPid.contains(terminal->pid) && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        ASSERT_TRUE(knowledge.hasSettingsByPid.contains(terminal->pid)) << "the read found the menu bar";
        EXPECT_TRUE(knowledge.hasSettingsByPid.value(terminal->pid));
        EXPECT_EQ(contents->askedWindow.load(), test.read);
        EXPECT_EQ(actions->asks.load(), 0) << "the read asked the window manager again";
    }
}

// A menu bar's answer still queued when the factory goes holds nothing of its environment: at the
// program's end such an answer is destroyed with the event queue locked, where ending the
// platform's backends (a QObject among them) would wait on that lock for ever.
TEST_F(AppContextMenuFactoryTest, AMenuBarAnswerQueuedAfterTheFactoryWentHoldsNoneOfItsEnvironment)
{
    const std::optional<RunningAppInfo> terminal = app(QStringLiteral("com.apple.Terminal"));
    ASSERT_TRUE(terminal);
    ASSERT_TRUE(desktop->setMenuBar(terminal->pid, {}));
    // Held by the environment alone: it ends when the environment does.
    auto backend = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = backend;
    {
        AppContextMenuEnvironment env = environment();
        env.appMenus = std::make_shared<AppMenuService>(desktop->platform().accessibility);
        env.appSettingsNeedsMenuItem = true;
        env.armPanelProtection = [backend = std::move(backend)] {};
        const AppContextMenuFactory factory(std::move(env));
        factory.prepare({*terminal});
        EXPECT_TRUE(factory.appSettingsKnowledge().reading.contains(terminal->pid));
    }
    // The read ends on its worker, its answer queued for the main thread and not yet delivered.
    ASSERT_TRUE(SerialQueue::waitForSharedPoolWork(std::chrono::minutes(1)));
    EXPECT_TRUE(watched.expired()) << "the queued answer keeps the environment alive";
    QCoreApplication::processEvents(); // the answer lands on knowledge nobody asks any more
}

TEST_F(AppContextMenuFactoryTest, ListTogglesShareOneHiddenValueAndLockFollowsTheService)
{
    std::optional<RunningAppInfo> chrome = app(QStringLiteral("com.google.Chrome"));
    ASSERT_TRUE(chrome);
    hidden.insert(chrome->id);
    locked.insert(*chrome->bundleIdentifier);
    const ActionMenu menu = AppContextMenuFactory(environment()).menu(*chrome);
    const ActionMenu* options = submenu(menu, tr("appMenu.options", "Options"));
    ASSERT_NE(options, nullptr);
    const ActionMenuItem* tabs = item(*options, tr("appMenu.showTabs", "Show Tab List"));
    const ActionMenuItem* lock = item(*options, tr("appLock.menu.lock", "Verify When Opening"));
    ASSERT_TRUE(tabs && lock);
    EXPECT_FALSE(tabs->checked) << "a hidden list shows no checkmark";
    EXPECT_TRUE(lock->checked);
    tabs->run();
    lock->run();
    ASSERT_EQ(hiddenChanges.size(), 1);
    EXPECT_EQ(hiddenChanges.first(), std::make_pair(false, chrome->id)) << "choosing it shows the list again";
    EXPECT_EQ(lockToggles, QStringList{*chrome->bundleIdentifier});
    item(*options, tr("appMenu.revealInFinder", "Show in Finder"))->run();
    EXPECT_EQ(revealed, QList<QUrl>{*chrome->bundleURL});
}

TEST_F(AppContextMenuFactoryTest, PlacementItemsShowAndChangeWhereTheApplicationStands)
{
    using P = AppContextMenuFactory::Placement;
    struct Case {
        const char* name;
        bool kept;
        std::optional<bool> selection;
        P chosen;
        bool keptAfter;
        QStringList toggles; // "dock" or "pinned" toggles of the path
        QStringList marks;   // the checkmarks the menu showed
    };
    const Case cases[] = {
        {"keep a placed-nowhere application", false, std::nullopt, P::mainPanel, true, {}, {}},
        {"keep again: no longer kept", true, std::nullopt, P::mainPanel, false, {}, {"main"}},
        {"keep with a dock shortcut: both go", true, false, P::mainPanel, false, {"dock"}, {"main"}},
        {"keep a pinned application: its shortcut moves", false, true, P::mainPanel, false, {"dock"}, {"pinned"}},
        {"pin a kept application", true, std::nullopt, P::pinned, false, {"pinned"}, {"main"}},
        {"pin a kept and pinned application: the shortcut wins", true, true, P::pinned, false, {"pinned"}, {"pinned"}},
    };
    for (const Case& c : cases) {
        std::optional<RunningAppInfo> terminal = app(QStringLiteral("com.apple.Terminal"));
        ASSERT_TRUE(terminal);
        state->setKeptInDock(c.kept, *terminal);
        terminal->isKeptInDock = c.kept;
        const QString path = standardizedPath(*terminal->bundleURL);
        shortcutSelections.clear();
        shortcutSelections.insert(path, c.selection);
        toggles.clear();
        const ActionMenu menu = AppContextMenuFactory(environment()).menu(*terminal);
        const ActionMenu* options = submenu(menu, tr("appMenu.options", "Options"));
        ASSERT_NE(options, nullptr) << c.name;
        const ActionMenuItem& main = options->items.at(0);
        const ActionMenuItem& pinned = options->items.at(1);
        QStringList marks;
        if (main.checked)
            marks.append("main");
        if (pinned.checked)
            marks.append("pinned");
        EXPECT_EQ(marks, c.marks) << c.name;
        (c.chosen == P::mainPanel ? main : pinned).run();
        const bool keptAfter = std::any_of(state->keptApps().begin(), state->keptApps().end(),
                                           [&](const KeptDockApp& kept) { return kept.bundleIdentifier == terminal->bundleIdentifier; });
        EXPECT_EQ(keptAfter, c.keptAfter) << c.name;
        QStringList expected;
        for (const QString& kind : c.toggles)
            expected.append(path + " " + kind);
        EXPECT_EQ(toggles, expected) << c.name;
    }
}

TEST_F(AppContextMenuFactoryTest, ChoosingAnItemArmsTheEdgeProtectionBeforeTheStateQuits)
{
    const std::optional<RunningAppInfo> terminal = app(QStringLiteral("com.apple.Terminal"));
    ASSERT_TRUE(terminal);
    ASSERT_TRUE(runs(QStringLiteral("com.apple.Terminal")));
    std::optional<bool> runningWhenArmed;
    onArm = [&] { runningWhenArmed = runs(QStringLiteral("com.apple.Terminal")); };
    std::unique_ptr<QMenu> menu(AppContextMenuFactory(environment()).make(*terminal));
    ASSERT_TRUE(menu);
    QAction* quit = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == tr("appMenu.quit", "Quit"))
            quit = action;
    ASSERT_NE(quit, nullptr);
    quit->trigger();
    EXPECT_EQ(armed, 1);
    EXPECT_EQ(runningWhenArmed, std::optional<bool>(true)) << "armed first, then the action";
    EXPECT_TRUE(settleUntil([&] { return !runs(QStringLiteral("com.apple.Terminal")); })) << "the quit reached the simulated desktop";
}

TEST_F(AppContextMenuFactoryTest, CloseWindowAndNewWindowReachTheDesktop)
{
    const std::optional<RunningAppInfo> terminal = app(QStringLiteral("com.apple.Terminal"));
    ASSERT_TRUE(terminal && !terminal->windows.isEmpty());
    const qsizetype before = desktop->windowsOf(terminal->pid).size();
    const AppContextMenuFactory factory(environment());
    const ActionMenu rowMenu = factory.menu(*terminal, terminal->windows.first());
    item(rowMenu, tr("window.close", "Close Window"))->run();
    EXPECT_TRUE(settleUntil([&] { return desktop->windowsOf(terminal->pid).size() == before - 1; })) << "the window closed";

    const qsizetype afterClose = desktop->windowsOf(terminal->pid).size();
    const ActionMenu appMenu = factory.menu(*terminal);
    item(appMenu, tr("appMenu.newWindow", "New Window"))->run();
    EXPECT_TRUE(settleUntil([&] { return desktop->windowsOf(terminal->pid).size() == afterClose + 1; })) << "a new window opened";
    EXPECT_EQ(armed, 0) << "a model's item run directly skips the view's arming";
}

TEST_F(AppContextMenuFactoryTest, AutoQuitSubmenuAndItsCountdownLine)
{
    const std::optional<RunningAppInfo> terminal = app(QStringLiteral("com.apple.Terminal"));
    ASSERT_TRUE(terminal);
    const AppContextMenuFactory factory(environment());
    EXPECT_FALSE(shape(factory.menu(*terminal)).join(',').contains(QStringLiteral("Quits in"))) << "auto-quit off: no submenu";
    state->setAutoQuitEnabled(true);
    state->setAutoQuitChoice(AutoQuitChoice::tenMinutes, terminal->bundleIdentifier, terminal->bundleURL);
    const std::optional<AutoQuitMenu> description = state->autoQuitMenu(terminal->bundleIdentifier, terminal->bundleURL);
    ASSERT_TRUE(description);
    const ActionMenu menu = factory.menu(*terminal);
    const ActionMenu* autoQuit = submenu(menu, description->title);
    ASSERT_NE(autoQuit, nullptr);
    // One row per option, a separator before each that starts a section, the own rule checked.
    int options = 0;
    for (qsizetype i = 0; i < autoQuit->items.size(); ++i) {
        if (autoQuit->items[i].isSeparator)
            continue;
        const AutoQuitMenuOption& option = description->options.at(options++);
        EXPECT_EQ(autoQuit->items[i].title, option.title);
        EXPECT_EQ(autoQuit->items[i].checked, option.isOn) << option.title.toStdString();
        EXPECT_EQ(i > 0 && autoQuit->items[i - 1].isSeparator, option.startsSection) << option.title.toStdString();
    }
    EXPECT_EQ(options, description->options.size());
    const QStringList rows = shape(menu);
    const qsizetype at = rows.indexOf(description->title + ">");
    ASSERT_GE(at, 0);
    EXPECT_TRUE(rows.at(at + 1).startsWith(QStringLiteral("Quits in 10:00")) || rows.at(at + 1).startsWith(QStringLiteral("Quits in 9:")))
        << rows.at(at + 1).toStdString();
    EXPECT_TRUE(rows.at(at + 1).endsWith(QStringLiteral("(off)")));
    EXPECT_EQ(rows.at(at + 2), tr("appMenu.options", "Options") + ">");
}

class AppContextMenuRefusedQuitTest : public AppContextMenuFactoryTest {
protected:
    AppContextMenuRefusedQuitTest() { refusesToQuit = QStringLiteral("com.apple.Terminal"); }
};

TEST_F(AppContextMenuRefusedQuitTest, QuitTitleFollowsAForceQuitRequestWhileTheMenuIsOpen)
{
    std::optional<RunningAppInfo> terminal = app(QStringLiteral("com.apple.Terminal"));
    ASSERT_TRUE(terminal);
    std::unique_ptr<QMenu> menu(AppContextMenuFactory(environment()).make(*terminal));
    ASSERT_TRUE(menu);
    QAction* quit = menu->actions().last();
    EXPECT_EQ(quit->text(), tr("appMenu.quit", "Quit"));
    // A quit asked elsewhere that the application refuses makes the next quit a force quit.
    state->quit(*terminal);
    ASSERT_TRUE(settleUntil([&] { return state->forceQuitRequestedAppIDs().contains(terminal->id); }));
    EXPECT_EQ(quit->text(), ActionMenuView::plainTitle(tr("appMenu.forceQuit", "Force Quit"))) << "the open menu's title follows";
    quit->trigger();
    EXPECT_TRUE(settleUntil([&] { return !runs(QStringLiteral("com.apple.Terminal")); })) << "a refused quit ends by force";
}

} // namespace
