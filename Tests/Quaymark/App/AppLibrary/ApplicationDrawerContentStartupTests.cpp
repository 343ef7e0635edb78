// The application drawer as a user meets it on the demo desktop: it opens with the library's
// applications and their icons shimmer until the loader brings them. On a real X server, in the
// drawer the panel's shortcut opened, an icon's right-click menu locks the application (and offers
// no lock where nobody can be asked) and holds the drawer while it is up, the blank area's menu
// sets the icons' size, typed initials put the application first and a click on its
// icon opens it and records the launch; the keys move the selection, open it and clear the search,
// then close the drawer; a search wins over the running toggle until Escape clears it; a typed
// search with no result offers the store's search; an alias finds its application; a hover over
// the shortcut while typing keeps every letter; and a closed drawer keeps its typed search five
// seconds or until a result was opened.
#include "Quaymark/App/AppLibrary/ApplicationDrawerFromThePanel.hpp"
#include "Quaymark/App/AppLibrary/ApplicationDrawerContentStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Qt/QtDisplays.hpp"
#include "Support/UnchangedFor.hpp"

#include <QCursor>
#include <QKeyEvent>
#include <QScreen>

#include <utility>

namespace quaymark {
namespace {

TEST_F(ApplicationDrawerContentStartupTest, ItShowsTheLibraryWithTheApplicationsOwnIcons)
{
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ASSERT_NE(library, nullptr);
    ApplicationDrawerView* view = openDrawer();
    ASSERT_NE(view, nullptr) << "the drawer's content is the application drawer's view";

    // Opened before the first scan: the view asks the library, which lists the demo's entries.
    ASSERT_TRUE(runUntil([&] { return library->apps().size() == 17; }));
    ASSERT_TRUE(runUntil([&] { return grid(*view, ApplicationDrawerView::allSectionID) != nullptr; }));
    ApplicationDrawerAppGridView* all = grid(*view, ApplicationDrawerView::allSectionID);
    ASSERT_TRUE(runUntil([&] { return all->apps().size() == 17; }));
    EXPECT_TRUE(names(all->apps()).contains(QStringLiteral("Visual Studio Code")));

    // Icons come from the loader in the background; until then their slots shimmer.
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(all->apps().cbegin(), all->apps().cend(), [](const ApplicationDrawerGridApp& cell) { return cell.app.hasIcon(); });
    })) << "every demo application gets an icon";
    for (const ApplicationDrawerGridApp& cell : all->apps()) {
        if (IconSlotView* slot = all->slot(cell.app.id)) {
            EXPECT_FALSE(slot->isShimmering()) << cell.app.name.toStdString() << " still loading once its icon came";
        }
    }
    // Their own pictures, shipped beside their entries, not the generic stand-in: Firefox's square is orange.
    const auto firefoxCell = std::find_if(all->apps().cbegin(), all->apps().cend(),
                                      [](const ApplicationDrawerGridApp& cell) { return cell.app.name == QStringLiteral("Firefox"); });
    ASSERT_NE(firefoxCell, all->apps().cend());
    const QImage& picture = firefoxCell->app.icon;
    EXPECT_EQ(picture.pixelColor(picture.width() / 5, picture.height() / 2).name(), QStringLiteral("#ff7139"));
}

QList<ApplicationDrawerGridApp> drawerPinnedCells(ApplicationDrawerView& view)
{
    for (auto* candidate : view.findChildren<ApplicationDrawerAppGridView*>())
        if (candidate->groupID == ApplicationDrawerView::pinnedSectionID && candidate->isVisible())
            return candidate->apps();
    return {};
}

std::optional<LaunchpadAppInfo> drawerLibraryApp(const ApplicationLibraryService& library, const QString& bundleIdentifier)
{
    for (const LaunchpadAppInfo& app : library.apps())
        if (app.bundleIdentifier == bundleIdentifier)
            return app;
    return std::nullopt;
}

// Pinning as the running program does it: an application pinned from the drawer appears in its
// pinned section, reusing the dock row's shortcut to it; the choice is saved in the configuration,
// and an application that quits becomes recently used.
TEST_F(ApplicationDrawerContentStartupTest, APinReusesTheDockShortcutShowsInThePinnedSectionAndIsSaved)
{
    AppState* state = delegate->appState();
    ASSERT_NE(state, nullptr);
    ApplicationDrawerView* view = openDrawer();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(runUntil([&] { return delegate->applicationLibrary()->apps().size() == 17; }));
    const std::optional<LaunchpadAppInfo> calculator = drawerLibraryApp(*delegate->applicationLibrary(), QStringLiteral("com.apple.calculator"));
    ASSERT_TRUE(calculator);

    // The dock row has a shortcut to the calculator's entry already.
    AppSettings settings = state->settings();
    ShortcutItem dock;
    dock.id = QUuid::createUuid();
    dock.title = QStringLiteral("Sums");
    dock.value = calculator->appURL.toLocalFile();
    dock.kind = ShortcutKind::app;
    dock.symbolName = QStringLiteral("app.fill");
    settings.shortcuts.append(dock);
    state->setSettings(settings);
    const qsizetype shortcutCount = state->settings().shortcuts.size();
    EXPECT_TRUE(names(drawerPinnedCells(*view)).isEmpty());

    // The drawer's drop into its pinned section.
    ASSERT_TRUE(view->value().pinApp);
    view->value().pinApp(*calculator, std::nullopt);

    EXPECT_EQ(state->settings().shortcuts.size(), shortcutCount) << "the dock row's shortcut moved; none was added";
    EXPECT_TRUE(state->uncommonShortcutIDs().contains(dock.id));
    ASSERT_TRUE(runUntil([&] { return names(drawerPinnedCells(*view)) == QStringList{QStringLiteral("Sums")}; }))
        << "the pinned section shows the link";
    const QList<ApplicationDrawerSection>& sections = view->sections();
    ASSERT_FALSE(sections.isEmpty());
    EXPECT_EQ(sections.first().role, ApplicationDrawerSection::Role::pinned);
    EXPECT_EQ(sections.first().apps.first().id, DrawerLinkApp::linkID(dock.id));
    EXPECT_EQ(sections.first().apps.first().bundleIdentifier, calculator->bundleIdentifier) << "matched to its library entry";
    EXPECT_TRUE(configuration->configuration().uncommonShortcutIDs.contains(dock.id)) << "the placement is saved";
    const LaunchpadAppInfo link = sections.first().apps.first();

    // A second pin of the same application changes nothing.
    view->value().pinApp(*calculator, std::nullopt);
    EXPECT_EQ(state->settings().shortcuts.size(), shortcutCount);

    // A click on the link opens its application.
    ASSERT_TRUE(view->value().openApp);
    EXPECT_TRUE(view->value().openApp(link));
    ASSERT_TRUE(runUntil([&] {
        for (const platform::RunningApplication& running : platform.workspace->runningApplications())
            if (running.bundleIdentifier == QStringLiteral("com.apple.calculator"))
                return true;
        return false;
    })) << "the calculator runs";

    // A reorder that names a link twice is refused; an all-apps order is saved in the preferences.
    view->value().commitPinnedOrder({DrawerLinkApp::linkID(dock.id), DrawerLinkApp::linkID(dock.id)});
    EXPECT_EQ(state->settings().shortcuts.size(), shortcutCount);
    ASSERT_TRUE(view->value().commitAllOrder);
    view->value().commitAllOrder({calculator->id});
    EXPECT_EQ(configuration->configuration().preferences.value(QStringLiteral("Quaymark.launchpadAllAppsOrder.v2")),
              QByteArray("[\"") + calculator->id.toUtf8() + "\"]");
    ASSERT_TRUE(runUntil([&] {
        for (const ApplicationDrawerSection& section : view->sections())
            if (section.role == ApplicationDrawerSection::Role::all)
                return !section.apps.isEmpty() && section.apps.first().id == calculator->id;
        return false;
    })) << "the all-apps section follows the saved order";

    // The link's own menu; its Delete removes the shortcut and the section empties.
    const ActionMenu menu = view->value().makeMenu(link, ApplicationDrawerView::pinnedSectionID);
    QStringList titles;
    const ActionMenuItem* remove = nullptr;
    for (const ActionMenuItem& item : menu.items) {
        if (item.isSeparator)
            continue;
        titles << item.title;
        if (item.title == QStringLiteral("Delete"))
            remove = &item;
    }
    // The one shortcut editor edits the link and makes new ones.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Edit"), QStringLiteral("Delete"), QStringLiteral("Options"),
                                   QStringLiteral("New Shortcut")}));
    ASSERT_NE(remove, nullptr);
    remove->run();
    EXPECT_EQ(state->settings().shortcuts.size(), shortcutCount - 1);
    EXPECT_FALSE(state->uncommonShortcutIDs().contains(dock.id));
    ASSERT_TRUE(runUntil([&] { return names(drawerPinnedCells(*view)).isEmpty(); })) << "the pinned section is gone";
}

TEST_F(ApplicationDrawerContentStartupTest, AnApplicationThatQuitsBecomesRecentlyUsed)
{
    ASSERT_NE(openDrawer(), nullptr);
    ASSERT_TRUE(runUntil([&] { return delegate->applicationLibrary()->apps().size() == 17; }));
    const std::optional<LaunchpadAppInfo> before = drawerLibraryApp(*delegate->applicationLibrary(), QStringLiteral("com.apple.Terminal"));
    ASSERT_TRUE(before);
    scheduler.advance(std::chrono::seconds(5));
    const QDateTime quitAt = scheduler.clock().now();

    // The running Terminal's bundle lies elsewhere; its identifier matches the entry.
    ASSERT_TRUE(platform.workspace->terminate(1188));
    ASSERT_TRUE(runUntil([&] {
        const std::optional<LaunchpadAppInfo> after = drawerLibraryApp(*delegate->applicationLibrary(), QStringLiteral("com.apple.Terminal"));
        return after && after->lastUsedAt && *after->lastUsedAt >= quitAt;
    })) << "the quit raised its last-used date";
    EXPECT_FALSE(before->lastUsedAt && *before->lastUsedAt >= quitAt);
}

// The drawer's running side reads the demo desktop's processes through the program's own
// wiring: its programs, its menu-bar application, their launch dates from the process table, and
// what launches and quits afterwards.
TEST_F(ApplicationDrawerContentStartupTest, TheRunningSideSeesTheDemosProcessesAndFollowsLaunchesAndQuits)
{
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ASSERT_NE(library, nullptr);
    ApplicationDrawerView* view = openDrawer();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(runUntil([&] { return library->apps().size() == 17; }));
    auto* runtime = view->findChild<ApplicationDrawerRuntimeModel*>();
    ASSERT_NE(runtime, nullptr) << "the view's runtime side is wired";
    ASSERT_NE(runtime->environment().processRecords, nullptr) << "the platform hands over its process table";

    const auto byName = [](const ApplicationDrawerRuntimeState& state) {
        QHash<QString, ApplicationDrawerRuntimeItem> items;
        for (const ApplicationDrawerRuntimeItem& item : state.items)
            items.insert(item.app.name, item);
        return items;
    };
    // The process table is read off the main thread after a build: owners and dates follow it.
    ApplicationDrawerRuntimeState state;
    QHash<QString, ApplicationDrawerRuntimeItem> items;
    ASSERT_TRUE(runUntil([&] {
        state = runtime->state(library->apps());
        items = byName(state);
        return items.value(QStringLiteral("Google Chrome")).launchDate.has_value()
            && items.value(QStringLiteral("Dived Login Agent")).ownerName.has_value();
    }));
    for (const char* program : {"Google Chrome", "Visual Studio Code", "Slack", "Terminal"}) {
        ASSERT_TRUE(items.contains(QString::fromUtf8(program))) << program;
        EXPECT_EQ(items.value(QString::fromUtf8(program)).kind, ApplicationDrawerRuntimeKind::program) << program;
    }
    ASSERT_TRUE(items.contains(QStringLiteral("Rectangle")));
    EXPECT_EQ(items.value(QStringLiteral("Rectangle")).kind, ApplicationDrawerRuntimeKind::menuBar);
    // The demo's login agent inside Dived runs in the background, owned by Dived.
    ASSERT_TRUE(items.contains(QStringLiteral("Dived Login Agent")));
    EXPECT_EQ(items.value(QStringLiteral("Dived Login Agent")).kind, ApplicationDrawerRuntimeKind::helper);
    EXPECT_EQ(items.value(QStringLiteral("Dived Login Agent")).ownerName, std::optional(QStringLiteral("Dived")));
    EXPECT_FALSE(items.contains(QStringLiteral("Firefox"))) << "installed, not running";
    EXPECT_EQ(items.value(QStringLiteral("Google Chrome")).launchDate,
              std::optional(QDateTime(QDate(2026, 12, 16), QTime(8, 15, 40), QTimeZone::utc())));
    EXPECT_EQ(state.overview.group.id, QStringLiteral("running"));
    QStringList runs;
    for (const ApplicationDrawerGridSubsectionInfo& subsection : state.overview.subsections)
        runs << subsection.id;
    EXPECT_EQ(runs, (QStringList{"running-programs", "running-menu-bar", "running-helpers"}));
    // Latest launch first: DSH (10:05) leads the demo's programs.
    EXPECT_EQ(state.overview.group.apps.first().name, QStringLiteral("DSH"));
    const QList<LaunchpadAppInfo> apps = library->apps();
    const auto chrome = std::find_if(apps.cbegin(), apps.cend(), [](const LaunchpadAppInfo& app) { return app.name == QLatin1String("Google Chrome"); });
    ASSERT_NE(chrome, apps.cend());
    EXPECT_TRUE(state.lightState(*chrome).has_value());

    // The process table is the desktop's: a record set there reaches the drawer's rules.
    const qint32 chromePid = items.value(QStringLiteral("Google Chrome")).runningApplications.first().pid;
    ASSERT_TRUE(runtime->environment().processRecord(chromePid).has_value());
    desktop->processRecords().table().set(chromePid, {1, 4242, std::nullopt});
    runtime->refreshRunningIndex();
    EXPECT_TRUE(runUntil([&] {
        const std::optional<platform::ProcessRecord> record = runtime->environment().processRecord(chromePid);
        return record && record->userId == 4242u;
    })) << "the next read brings the table's record";

    const int builds = runtime->indexBuilds();
    ASSERT_TRUE(desktop->launch(QStringLiteral("org.mozilla.firefox")).has_value());
    ASSERT_TRUE(desktop->quit(chromePid, true));
    QCoreApplication::processEvents();
    state = runtime->state(library->apps());
    items = byName(state);
    EXPECT_GT(runtime->indexBuilds(), builds);
    EXPECT_TRUE(items.contains(QStringLiteral("Firefox")));
    EXPECT_FALSE(items.contains(QStringLiteral("Google Chrome")));
    // The light also reads the central state, which hears of the quit on its own turn.
    EXPECT_TRUE(runUntil([&] { return runtime->state(library->apps()).lightState(*chrome) == std::nullopt; }));
}

// The view's running side is the running model's: the toggle shows one running section with the
// model's subsections, Rectangle among the menu-bar applications, and a program that runs is not
// "Recently Used".
TEST_F(ApplicationDrawerContentStartupTest, TheRunningToggleShowsTheModelsRunningSectionWithItsSubsections)
{
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ApplicationDrawerView* view = openDrawer();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(runUntil([&] { return library->apps().size() == 17 && grid(*view, ApplicationDrawerView::allSectionID) != nullptr; }));
    const auto names = [](const ApplicationDrawerSection& section) {
        QStringList found;
        for (const LaunchpadAppInfo& app : section.apps)
            found << app.name;
        return found;
    };
    for (const ApplicationDrawerSection& section : view->sections()) {
        if (section.id == ApplicationDrawerView::recentSectionID) {
            EXPECT_FALSE(names(section).contains(QStringLiteral("Rectangle"))) << "a running menu-bar app is not recently used";
        }
    }
    int rectangles = 0;
    for (const ApplicationDrawerRuntimeItem& item : view->runtimeState().items)
        rectangles += item.app.name == QLatin1String("Rectangle") ? 1 : 0;
    EXPECT_EQ(rectangles, 1) << "the running menu-bar app is the library's, not a second program outside it";
    const ApplicationDrawerRuntimeState& state = view->runtimeState();
    EXPECT_EQ(view->runningCount(), state.runningCount());
    EXPECT_GT(view->runningCount(), 0);

    view->runningToggle()->click();
    ASSERT_TRUE(view->isShowingRunning());
    ASSERT_EQ(view->sections().size(), 1);
    const ApplicationDrawerSection& running = view->sections().first();
    EXPECT_EQ(running.id, ApplicationDrawerView::runningSectionID);
    EXPECT_EQ(names(running), names(ApplicationDrawerSection{.apps = view->runtimeState().overview.group.apps}));
    QStringList runs;
    for (const ApplicationDrawerGridSubsectionInfo& subsection : running.subsections)
        runs << subsection.id;
    EXPECT_EQ(runs, (QStringList{"running-programs", "running-menu-bar", "running-helpers"}));
    const auto menuBar = std::find_if(running.subsections.cbegin(), running.subsections.cend(),
                                      [](const ApplicationDrawerGridSubsectionInfo& subsection) { return subsection.id == "running-menu-bar"; });
    ASSERT_NE(menuBar, running.subsections.cend());
    EXPECT_TRUE(names(running).mid(menuBar->startIndex, menuBar->itemCount).contains(QStringLiteral("Rectangle")));
    EXPECT_EQ(view->runningToggle()->text(), QStringLiteral("Running %1").arg(running.apps.size()));

    // The tooltip's running line and the light come from the same items.
    const auto rectangle = std::find_if(running.apps.cbegin(), running.apps.cend(),
                                        [](const LaunchpadAppInfo& app) { return app.name == QLatin1String("Rectangle"); });
    ASSERT_NE(rectangle, running.apps.cend());
    EXPECT_TRUE(view->tooltipText(*rectangle, running.id).contains(QStringLiteral("Running"))) << view->tooltipText(*rectangle, running.id).toStdString();
    EXPECT_TRUE(view->value().gridApp(*rectangle).lightState.has_value());
}

// The app menu's placement items are the pinning's: building the menu asks and changes no
// setting; "Pin in Quick Apps" pins, and the pinned section shows the application.
TEST_F(ApplicationDrawerContentStartupTest, TheAppMenusPinInQuickAppsPinsAndBuildingTheMenuChangesNothing)
{
    ApplicationLibraryService* library = delegate->applicationLibrary();
    AppState* state = delegate->appState();
    ASSERT_NE(state, nullptr);
    ApplicationDrawerView* view = openDrawer();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(runUntil([&] { return library->apps().size() == 17 && grid(*view, ApplicationDrawerView::allSectionID) != nullptr; }));
    const std::optional<LaunchpadAppInfo> calculator = drawerLibraryApp(*library, QStringLiteral("com.apple.calculator"));
    ASSERT_TRUE(calculator.has_value());
    const auto pinnedNames = [&] {
        QStringList names;
        for (const ApplicationDrawerSection& section : view->sections())
            if (section.id == ApplicationDrawerView::pinnedSectionID)
                for (const LaunchpadAppInfo& app : section.apps)
                    names << app.name;
        return names;
    };
    ASSERT_FALSE(pinnedNames().contains(calculator->name));

    const AppSettings before = state->settings();
    const ActionMenu menu = view->value().makeMenu(*calculator, ApplicationDrawerView::allSectionID);
    EXPECT_EQ(state->settings().shortcuts, before.shortcuts) << "building the menu changes no setting";
    std::function<void()> pin;
    const std::function<void(const ActionMenu&)> find = [&](const ActionMenu& within) {
        for (const ActionMenuItem& item : within.items) {
            if (item.title == QStringLiteral("Pin in Quick Apps") && item.run)
                pin = item.run;
            if (item.submenu)
                find(*item.submenu);
        }
    };
    find(menu);
    ASSERT_TRUE(pin) << "the menu offers the pin";
    EXPECT_EQ(state->settings().shortcuts, before.shortcuts);
    pin();
    ASSERT_TRUE(runUntil([&] { return pinnedNames().contains(calculator->name); })) << "the pinned section shows it";
    EXPECT_EQ(state->settings().shortcuts.size(), before.shortcuts.size() + 1);
}

// On a real X server: the screens and the pointer are the server's, the drawer is opened by a
// click on the panel's Apps shortcut, and every key goes through XTest to the window the server
// gives the keyboard to. Runs as ApplicationDrawerContentOnX11 under Xvfb and openbox (skipped
// elsewhere).
class ApplicationDrawerContentOnX11 : public ApplicationDrawerContentStartupTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as ApplicationDrawerContentOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        ApplicationDrawerContentStartupTest::SetUp();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    // Whether the demo desktop runs Firefox.
    bool firefoxRuns() const
    {
        for (const platform::RunningApplication& running : platform.workspace->runningApplications())
            if (running.bundleIdentifier == QStringLiteral("org.mozilla.firefox"))
                return true;
        return false;
    }
    void step()
    {
        scheduler.advance(std::chrono::milliseconds(20));
        QCoreApplication::processEvents();
    }
    // The panel shown (its hot key's action), a click on its Apps shortcut, and the drawer's view
    // once its window holds the keyboard and its search field the keys; none when not.
    ApplicationDrawerView* clickAppsShortcut()
    {
        return quaymark::testing::applicationDrawerFromThePanel(user, delegate->mainPanel()->panel(), drawers->application(),
                                                                [this](const std::function<bool()>& done) { return runUntil(done); });
    }

    quaymark::testing::X11StartupUser user{[this] { step(); }};
};

// Where nobody can be asked (no authentication agent), an icon's menu offers no lock: it could
// only keep the application closed for good.
class ApplicationDrawerWithoutOwnerCheckOnX11 : public ApplicationDrawerContentOnX11 {
protected:
    void SetUp() override
    {
        owner->unavailable = QStringLiteral("no authentication agent");
        ApplicationDrawerContentOnX11::SetUp();
    }
};

TEST_F(ApplicationDrawerWithoutOwnerCheckOnX11, AnIconsMenuOffersNoLock)
{
    using User = quaymark::testing::X11StartupUser;
    ApplicationDrawerView* view = clickAppsShortcut();
    ASSERT_NE(view, nullptr) << "the click opened the drawer with the keys in its search field: " << user.keyboard().inputFocus();
    ApplicationDrawerAppGridView* all = filledAllGrid(*view);
    ASSERT_NE(all, nullptr);
    const int calculator = indexOf(*all, QStringLiteral("Calculator"));
    ASSERT_GE(calculator, 0);
    const QPointer<QMenu> menu = rightClickForMenu(user, all, iconCentre(*all, calculator));
    ASSERT_TRUE(menu) << "the right click opened the icon's menu";
    QStringList optionTitles;
    for (QAction* action : menu->actions())
        if (QMenu* submenu = action->menu())
            for (QAction* option : submenu->actions())
                if (!option->isSeparator())
                    optionTitles << option->text();
    EXPECT_EQ(optionTitles, QStringList({"Keep in Dock", "Pin in Quick Apps", "Show in Finder", "Set Search Aliases"}));
    user.key(User::keysymEscape);
    EXPECT_TRUE(user.stepUntil([&] { return !menu || !menu->isVisible(); })) << "Escape closed the menu";
}

TEST_F(ApplicationDrawerContentOnX11, AnIconsMenuLocksTheApplicationAndItsIconShowsTheBadge)
{
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ApplicationDrawerView* view = clickAppsShortcut();
    ASSERT_NE(view, nullptr) << "the click opened the drawer with the keys in its search field: " << user.keyboard().inputFocus();
    ASSERT_TRUE(runUntil([&] { return library->apps().size() == 17; }));
    ApplicationDrawerAppGridView* all = filledAllGrid(*view);
    ASSERT_NE(all, nullptr);
    const int calculator = indexOf(*all, QStringLiteral("Calculator"));
    ASSERT_GE(calculator, 0);
    EXPECT_FALSE(all->apps().at(calculator).isLocked);

    // The lock sits in the menu's Options, with the placement and the reveal.
    ASSERT_TRUE(chooseFromIconMenu(user, *all, calculator, QStringLiteral("Verify When Opening")))
        << "menu: " << shownTitles.join(", ").toStdString() << "; options: " << options.join(", ").toStdString();
    EXPECT_EQ(shownTitles, QStringList({"Options"})) << "a system application that does not run has nothing else";
    EXPECT_EQ(options, QStringList({"Keep in Dock", "Pin in Quick Apps", "Show in Finder", "Verify When Opening", "Set Search Aliases"}));
    ASSERT_NE(delegate->appLock(), nullptr);
    EXPECT_TRUE(runUntil([&] { return delegate->appLock()->isLocked(QStringLiteral("com.apple.calculator")); })) << "the choice locked it";
    ASSERT_TRUE(runUntil([&] {
        ApplicationDrawerAppGridView* shown = grid(*view, ApplicationDrawerView::allSectionID);
        return shown && calculator < shown->apps().size() && shown->apps().at(calculator).isLocked;
    })) << "the icon carries the lock badge";

    // A right click on the blank area below the grids: the drawer's settings menu and its sizes.
    auto* scroll = view->scrollView();
    const QPoint blank(scroll->viewport()->width() / 2, scroll->viewport()->height() - 20);
    const QPointer<QMenu> menu = rightClickForMenu(user, scroll->viewport(), blank);
    ASSERT_TRUE(menu) << "the right click opened the drawer's menu";
    ASSERT_EQ(menu->actions().size(), 4) << "icon size, icon spacing, a separator, the names";
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("Hide Names"));
    QMenu* sizes = menu->actions().first()->menu();
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Icon Size"));
    QStringList sizeTitles;
    for (QAction* action : sizes->actions())
        sizeTitles << action->text() + (action->isChecked() ? QStringLiteral(" *") : QString());
    EXPECT_EQ(sizeTitles, QStringList({"Small", "Default *", "Large"}));
    ASSERT_TRUE(chooseFromOpenMenu(user, menu, QStringLiteral("Large"))) << "options: " << options.join(", ").toStdString();
    ASSERT_TRUE(runUntil([&] { return view->value().iconSize == 72; })) << "the drawer's icons take the size chosen";

    // An application dragged out of the drawer holds it open while the drag lasts.
    ApplicationDrawerController& application = drawers->application();
    ASSERT_TRUE(runUntil([&] { return !application.keepsOpen(); })) << "the menus' holds have run out";
    QuaymarkDragSession::shared().publishLaunchpadAppDrag({QStringLiteral("bundle:com.apple.calculator"), QStringLiteral("Calculator"),
                                                          QStringLiteral("com.apple.calculator"), QString()});
    EXPECT_TRUE(application.keepsOpen());
    QuaymarkDragSession::shared().finishLaunchpadAppDrag();
    ASSERT_TRUE(runUntil([&] { return !application.keepsOpen(); })) << "and lets it go once it ended";
}

// A right click on an icon: its menu holds the drawer while it is up, though the pointer is far
// from the drawer, and for 1.5 s after it closed; then the drawer closes.
TEST_F(ApplicationDrawerContentOnX11, AnIconsMenuHoldsTheDrawerWhileItIsUpAndBrieflyAfter)
{
    using User = quaymark::testing::X11StartupUser;
    ApplicationDrawerView* view = clickAppsShortcut();
    ASSERT_NE(view, nullptr) << "the click opened the drawer with the keys in its search field: " << user.keyboard().inputFocus();
    ApplicationDrawerAppGridView* all = filledAllGrid(*view);
    ASSERT_NE(all, nullptr);
    ApplicationDrawerController& application = drawers->application();
    const QPointer<QMenu> menu = rightClickForMenu(user, all, iconCentre(*all, 0));
    ASSERT_TRUE(menu) << "the right click opened the icon's menu";
    const auto advance = [&](std::chrono::milliseconds by) {
        for (std::chrono::milliseconds done{0}; done < by; done += std::chrono::milliseconds(40)) {
            scheduler.advance(std::chrono::milliseconds(40));
            QCoreApplication::processEvents();
        }
    };
    // The server's pointer out of the menu past its top and on beside the drawer's window.
    const QRect drawer = view->window()->frameGeometry();
    const QRect screen = view->window()->screen()->geometry();
    const int clear = menu->geometry().top() - 30 >= screen.top() ? menu->geometry().top() - 30 : menu->geometry().bottom() + 30;
    const int beside = drawer.right() + 200 <= screen.right() ? drawer.right() + 200 : drawer.left() - 200;
    user.moveAlong(QPoint(QCursor::pos().x(), clear));
    user.moveAlong(QPoint(beside, clear));
    user.moveAlong(QPoint(beside, drawer.center().y()));
    ASSERT_TRUE(menu && menu->isVisible()) << "the way out passed no entry of the menu";
    advance(std::chrono::milliseconds(3000));
    EXPECT_TRUE(application.isPanelVisible()) << "the open menu holds the drawer";

    // Escape closes it; the program's clock waits for the close.
    user.key(User::keysymEscape);
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return !menu || !menu->isVisible(); })) << "Escape closed the menu";
    advance(std::chrono::milliseconds(1200));
    EXPECT_TRUE(application.isPanelVisible()) << "the closed menu holds it 1.5 s";
    EXPECT_TRUE(runUntil([&] { return !application.isPanelVisible(); })) << "and then lets it close";
}

TEST_F(ApplicationDrawerContentOnX11, ArrowsMoveTheSelectionReturnOpensItAndEscapeClearsThenCloses)
{
    ApplicationLibraryService* library = delegate->applicationLibrary();
    using User = quaymark::testing::X11StartupUser;
    ApplicationDrawerView* view = clickAppsShortcut();
    ASSERT_NE(view, nullptr) << "the click opened the drawer with the keys in its search field: " << user.keyboard().inputFocus();
    ASSERT_TRUE(runUntil([&] { return library->apps().size() == 17 && view->isIndexReady(); }));

    user.type(QStringLiteral("s"));
    ASSERT_TRUE(runUntil([&] { return view->searchResultApps().size() >= 3; })) << "several applications begin with an s";
    const int count = int(view->searchResultApps().size());
    const int columns = view->value().columnCount;
    ASSERT_EQ(view->selectedSearchIndex(), 0);
    user.key(User::keysymRight);
    EXPECT_TRUE(runUntil([&] { return view->selectedSearchIndex() == 1; })) << view->selectedSearchIndex();
    EXPECT_EQ(view->value().selectedAppID, view->searchResultApps().at(1).id) << "the list marks the selection";
    user.key(User::keysymLeft);
    user.key(User::keysymLeft);
    EXPECT_EQ(view->selectedSearchIndex(), 0) << "no wrap-around";
    user.key(User::keysymDown);
    EXPECT_TRUE(runUntil([&] { return view->selectedSearchIndex() == std::min(columns, count - 1); })) << "Down moves by a row";
    user.key(User::keysymEscape);
    EXPECT_TRUE(runUntil([&] { return view->searchField()->text().isEmpty(); })) << "Escape with text clears it";
    EXPECT_TRUE(drawers->application().isPanelVisible()) << "and keeps the drawer";
    EXPECT_EQ(view->selectedSearchIndex(), 0);

    // Return opens the selected result on the demo desktop.
    user.type(QStringLiteral("fire"));
    ASSERT_TRUE(runUntil([&] { return view->selectedSearchApp() && view->selectedSearchApp()->name == QStringLiteral("Firefox"); }));
    const auto isRunning = [&] { return firefoxRuns(); };
    ASSERT_FALSE(isRunning());
    user.key(User::keysymReturn);
    ASSERT_TRUE(runUntil(isRunning)) << "Return opened the selected application";
    ASSERT_TRUE(runUntil([&] { return !drawers->application().isPanelVisible(); })) << "an open closes the drawer";
    EXPECT_FALSE(delegate->mainPanel()->panel().displayReasons().contains(PanelDisplayReason::edgeHover())) << "and the panel";

    // Escape clears, a second Escape closes the drawer and the panel.
    view = clickAppsShortcut();
    ASSERT_NE(view, nullptr) << "the click opened the drawer again with the keys in its search field";
    user.type(QStringLiteral("fire"));
    ASSERT_TRUE(runUntil([&] { return view->selectedSearchApp().has_value(); }));
    user.key(User::keysymEscape);
    EXPECT_TRUE(runUntil([&] { return view->searchField()->text().isEmpty(); }));
    EXPECT_TRUE(drawers->application().isPanelVisible());
    user.key(User::keysymEscape);
    ASSERT_TRUE(runUntil([&] { return !drawers->application().isPanelVisible(); })) << "the drawer closed";
    EXPECT_FALSE(delegate->mainPanel()->panel().displayReasons().contains(PanelDisplayReason::edgeHover()));
}

TEST_F(ApplicationDrawerContentOnX11, TypedInitialsPutTheApplicationFirstAndAClickOnItsIconOpensIt)
{
    using User = quaymark::testing::X11StartupUser;
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ApplicationDrawerView* view = clickAppsShortcut();
    ASSERT_NE(view, nullptr) << "the click opened the drawer with the keys in its search field: " << user.keyboard().inputFocus();
    ASSERT_TRUE(runUntil([&] { return library->apps().size() == 17 && view->isIndexReady(); }));

    // The initials of the words put the application first.
    user.type(QStringLiteral("vsc"));
    ASSERT_TRUE(runUntil([&] { return view->isIndexReady() && grid(*view, ApplicationDrawerView::searchSectionID) != nullptr; }));
    ApplicationDrawerAppGridView* results = grid(*view, ApplicationDrawerView::searchSectionID);
    ASSERT_TRUE(runUntil([&] { return !results->apps().isEmpty(); }));
    ASSERT_EQ(results->apps().first().app.name, QStringLiteral("Visual Studio Code"));

    // Escape clears it for another query; a click on the first icon opens the application through
    // the workspace and records the launch.
    user.key(User::keysymEscape);
    ASSERT_TRUE(runUntil([&] { return view->searchField()->text().isEmpty(); }));
    user.type(QStringLiteral("fire"));
    ASSERT_TRUE(runUntil([&] {
        ApplicationDrawerAppGridView* shown = grid(*view, ApplicationDrawerView::searchSectionID);
        return shown && !shown->apps().isEmpty() && shown->apps().first().app.name == QStringLiteral("Firefox");
    }));
    results = grid(*view, ApplicationDrawerView::searchSectionID);
    const LaunchpadAppInfo firefox = results->apps().first().app;
    const auto isRunning = [&] { return firefoxRuns(); };
    ASSERT_FALSE(isRunning());
    EXPECT_FALSE(firefox.lastUsedAt.has_value());
    user.moveAlong(results->mapToGlobal(results->iconRect(results->rectForItem(0)).center().toPoint()));
    user.click();
    ASSERT_TRUE(runUntil(isRunning)) << "the demo desktop runs the application";
    ASSERT_TRUE(runUntil([&] {
        const auto found = std::find_if(library->apps().cbegin(), library->apps().cend(),
                                        [&](const LaunchpadAppInfo& app) { return app.id == firefox.id; });
        return found != library->apps().cend() && found->lastUsedAt.has_value();
    })) << "the launch raised its last-used date";
}

TEST_F(ApplicationDrawerContentOnX11, TheRunningToggleSwitchesToWhatRunsAndEveryShowTurnsItOff)
{
    using User = quaymark::testing::X11StartupUser;
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ApplicationDrawerView* view = clickAppsShortcut();
    ASSERT_NE(view, nullptr) << "the click opened the drawer with the keys in its search field: " << user.keyboard().inputFocus();
    ASSERT_TRUE(runUntil([&] { return library->apps().size() == 17 && grid(*view, ApplicationDrawerView::allSectionID) != nullptr; }));
    QStringList ids;
    for (const ApplicationDrawerSection& section : view->sections())
        ids << section.id;
    EXPECT_EQ(ids.first(), ApplicationDrawerView::pinnedSectionID) << "the pinned section leads, empty or not";
    EXPECT_TRUE(ids.contains(ApplicationDrawerView::allSectionID));
    ASSERT_FALSE(view->isShowingRunning());

    // Firefox starts on the demo desktop: the drawer's running index hears of it.
    const std::optional<QString> path = platform.workspace->applicationPath(QStringLiteral("org.mozilla.firefox"));
    ASSERT_TRUE(path.has_value());
    bool launched = false;
    [](std::shared_ptr<platform::Workspace> workspace, QString at, bool& done) -> QCoro::Task<void> {
        co_await workspace->openApplication(at, {});
        done = true;
    }(platform.workspace, *path, launched);
    ASSERT_TRUE(runUntil([&] { return launched; }));

    QWidget* toggle = view->runningToggle();
    const std::optional<QPoint> onToggle = user.onScreen(toggle, toggle->rect().center());
    ASSERT_TRUE(onToggle) << "the drawer rests on screen";
    user.moveAlong(*onToggle);
    user.click();
    ASSERT_TRUE(runUntil([&] { return view->isShowingRunning(); }))
        << "the click on the toggle shows what runs; clicked at " << onToggle->x() << "," << onToggle->y() << ", the program has it at "
        << toggle->mapToGlobal(toggle->rect().center()).x() << "," << toggle->mapToGlobal(toggle->rect().center()).y();
    ASSERT_EQ(view->sections().size(), 1);
    const ApplicationDrawerSection running = view->sections().first();
    EXPECT_EQ(running.id, ApplicationDrawerView::runningSectionID);
    QStringList names;
    for (const LaunchpadAppInfo& app : running.apps)
        names << app.name;
    EXPECT_TRUE(names.contains(QStringLiteral("Firefox"))) << names.join(", ").toStdString();
    EXPECT_EQ(view->runningCount(), running.apps.size());
    EXPECT_EQ(view->runningToggle()->text(), QStringLiteral("Running %1").arg(running.apps.size()));
    ASSERT_TRUE(runUntil([&] { return grid(*view, ApplicationDrawerView::runningSectionID) != nullptr; })) << "the list shows the running section";

    // A search typed into the clicked field wins over the running mode; Escape clears it and
    // brings the running section back.
    QLineEdit* field = view->searchField();
    user.moveAlong(field->mapToGlobal(field->rect().center()));
    user.click();
    ASSERT_TRUE(runUntil([&] { return field->hasFocus(); })) << "the click gives the field the keys";
    user.type(QStringLiteral("calc"));
    ASSERT_TRUE(runUntil([&] { return !view->sections().isEmpty() && view->sections().first().id == ApplicationDrawerView::searchSectionID; }));
    user.key(User::keysymEscape);
    ASSERT_TRUE(runUntil([&] { return field->text().isEmpty(); })) << "Escape cleared the search";
    ASSERT_EQ(view->sections().size(), 1);
    EXPECT_EQ(view->sections().first().id, ApplicationDrawerView::runningSectionID);

    // The drawer shown again starts in the normal mode.
    NotificationCenter::shared().post(ApplicationDrawerController::didShowNotification);
    EXPECT_FALSE(view->isShowingRunning());
    EXPECT_EQ(view->sections().first().id, ApplicationDrawerView::pinnedSectionID);
}

TEST_F(ApplicationDrawerContentOnX11, ASearchWithNoResultOffersTheStoreSearchOnTheSimulatedDesktop)
{
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ApplicationDrawerView* view = clickAppsShortcut();
    ASSERT_NE(view, nullptr) << "the click opened the drawer with the keys in its search field: " << user.keyboard().inputFocus();
    ASSERT_TRUE(runUntil([&] { return library->apps().size() == 17 && view->isIndexReady(); }));
    QList<QUrl> opened;
    QObject::connect(desktop.get(), &platform::SimulatedDesktop::urlOpened, view, [&](const QUrl& url, const QString&) { opened << url; });

    user.type(QStringLiteral("zq&x"));
    ASSERT_TRUE(runUntil([&] { return view->content() == ApplicationDrawerView::Content::empty; }));
    EXPECT_EQ(view->emptyLabel()->text(), QStringLiteral("No Matching Apps"));
    ASSERT_TRUE(view->storeSearchButton()->isVisible());
    QWidget* store = view->storeSearchButton();
    user.moveAlong(store->mapToGlobal(store->rect().center()));
    user.click();
    ASSERT_TRUE(runUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened.first().toString(QUrl::FullyEncoded),
              QStringLiteral("macappstore:search.store.example/WebObjects/MZSearch.woa/wa/search?q=zq%26x"));
    ASSERT_TRUE(runUntil([&] { return !drawers->application().isPanelVisible(); })) << "a started store search closes the drawer";
}

TEST_F(ApplicationDrawerContentOnX11, AShowRebuildsOnlyWhatChangedAndAnAliasRebuildsTheSearch)
{
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ApplicationDrawerView* view = clickAppsShortcut();
    ASSERT_NE(view, nullptr) << "the click opened the drawer with the keys in its search field: " << user.keyboard().inputFocus();
    ASSERT_TRUE(runUntil([&] { return library->apps().size() == 17 && view->isIndexReady(); }));
    const auto show = [] { NotificationCenter::shared().post(ApplicationDrawerController::didShowNotification); };
    show();
    const int runningBuilds = view->runningIndexBuildCount();
    const int searchBuilds = view->searchIndexBuildCount();
    show();
    EXPECT_EQ(view->runningIndexBuildCount(), runningBuilds) << "the same processes: nothing is rebuilt";
    EXPECT_EQ(view->searchIndexBuildCount(), searchBuilds);

    // A process that started since the last show makes the next show rebuild.
    bool launched = false;
    [](std::shared_ptr<platform::Workspace> workspace, QString at, bool& done) -> QCoro::Task<void> {
        co_await workspace->openApplication(at, {});
        done = true;
    }(platform.workspace, *platform.workspace->applicationPath(QStringLiteral("com.apple.calculator")), launched);
    ASSERT_TRUE(runUntil([&] { return launched; }));
    const int afterLaunch = view->runningIndexBuildCount();
    show();
    EXPECT_EQ(view->runningIndexBuildCount(), afterLaunch + 1);
    show();
    EXPECT_EQ(view->runningIndexBuildCount(), afterLaunch + 1);

    // Only an alias changes: both indexes are built again, and the alias finds its application.
    const QString before = view->searchIndexSignature();
    const int beforeAlias = view->searchIndexBuildCount();
    ApplicationDrawerSettings().appSearchAliasesData.setValue(
        ApplicationSearchAliasCodec::encode({{QStringLiteral("bundle:com.apple.calculator"), QStringLiteral("abacus")}}));
    ASSERT_TRUE(runUntil([&] { return view->searchIndexBuildCount() == beforeAlias + 1; }));
    EXPECT_NE(view->searchIndexSignature(), before);
    ASSERT_TRUE(user.holdsTheKeyboard(view->window()->windowHandle())) << "the drawer kept the keyboard: " << user.keyboard().inputFocus();
    // Each key, and where the server, the toolkit and the field stood after it.
    std::string typed;
    for (const QChar letter : QStringLiteral("abacus")) {
        user.type(QString(letter));
        const QWidget* focused = QApplication::focusWidget();
        typed += std::string(1, char(letter.unicode())) + ": server " + std::to_string(user.keyboard().inputFocus()) + ", toolkit "
                 + (focused ? focused->objectName().toStdString() + "@" + std::to_string(focused->window()->winId()) : std::string("none"))
                 + ", field '" + view->searchField()->text().toStdString() + "'; ";
    }
    ASSERT_TRUE(runUntil([&] { return view->searchField()->text() == QStringLiteral("abacus"); }))
        << "the typed keys reached the field: " << view->searchField()->text().toStdString() << ", the drawer's window "
        << view->window()->winId() << " " << (drawers->application().isPanelVisible() ? "shown" : "hidden") << "; " << typed;
    ASSERT_TRUE(runUntil([&] { return view->selectedSearchApp() && view->selectedSearchApp()->name == QStringLiteral("Calculator"); }));
    show();
    EXPECT_EQ(view->searchIndexBuildCount(), beforeAlias + 1) << "a show with nothing changed rebuilds nothing";
}

// The pointer goes from the drawer back onto the Apps shortcut while the user types: the hover
// shows the open drawer again, and every letter typed before and after that show stays.
TEST_F(ApplicationDrawerContentOnX11, AHoverOverTheShortcutWhileTypingKeepsEveryLetter)
{
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ApplicationDrawerView* view = clickAppsShortcut();
    ASSERT_NE(view, nullptr) << "the click opened the drawer with the keys in its search field: " << user.keyboard().inputFocus();
    ASSERT_TRUE(runUntil([&] { return library->apps().size() == 17 && view->isIndexReady(); }));
    QLineEdit* field = view->searchField();
    const QPoint onShortcut = QCursor::pos();
    int shows = 0;
    QObject observer;
    NotificationCenter::shared().observe(ApplicationDrawerController::didShowNotification, &observer,
                                         [&](const Notification&) { ++shows; });

    user.moveAlong(field->mapToGlobal(field->rect().center()));
    user.type(QStringLiteral("cal"));
    ASSERT_TRUE(user.stepUntil([&] { return field->text() == QStringLiteral("cal"); })) << field->text().toStdString();
    user.moveAlong(onShortcut);
    ASSERT_TRUE(user.stepUntil([&] { return shows > 0; })) << "the pointer resting on the shortcut showed the drawer again";
    ASSERT_TRUE(drawers->application().isPanelVisible());
    // What that show set going has run once the field rests.
    ASSERT_TRUE(user.stepUntil(quaymark::testing::unchangedFor(10, [&] { return std::pair(field->text(), field->selectedText()); })));
    EXPECT_FALSE(field->hasSelectedText()) << "the show selected '" << field->selectedText().toStdString() << "'";
    ASSERT_TRUE(user.holdsTheKeyboard(view->window()->windowHandle())) << "the drawer kept the keyboard: " << user.keyboard().inputFocus();
    user.type(QStringLiteral("c"));
    ASSERT_TRUE(runUntil([&] { return field->text() == QStringLiteral("calc"); })) << "the field holds " << field->text().toStdString();
    ASSERT_TRUE(runUntil([&] { return view->selectedSearchApp() && view->selectedSearchApp()->name == QStringLiteral("Calculator"); }));
}

TEST_F(ApplicationDrawerContentOnX11, AClosedDrawerKeepsItsSearchFiveSecondsOrUntilAResultWasUsed)
{
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ApplicationDrawerView* view = clickAppsShortcut();
    ASSERT_NE(view, nullptr) << "the click opened the drawer with the keys in its search field: " << user.keyboard().inputFocus();
    ASSERT_TRUE(runUntil([&] { return library->apps().size() == 17 && view->isIndexReady(); }));
    const auto post = [](const QString& name) {
        NotificationCenter::shared().post(name);
        QCoreApplication::processEvents();
    };
    const auto wait = [&](std::chrono::milliseconds time) {
        scheduler.advance(time);
        QCoreApplication::processEvents();
    };

    user.type(QStringLiteral("calc"));
    post(ApplicationDrawerController::didCloseNotification);
    wait(std::chrono::seconds(2));
    post(ApplicationDrawerController::didShowNotification);
    EXPECT_EQ(view->searchField()->text(), QStringLiteral("calc")) << "reopened within 5 s: the search stays";
    EXPECT_TRUE(view->isSearchActive());

    post(ApplicationDrawerController::didCloseNotification);
    wait(std::chrono::seconds(6));
    EXPECT_TRUE(view->searchField()->text().isEmpty()) << "6 s after the close the search is gone";
    EXPECT_FALSE(view->isSearchActive());
    post(ApplicationDrawerController::didShowNotification);
    EXPECT_EQ(view->sections().first().id, ApplicationDrawerView::pinnedSectionID);

    // A result opened: the clear runs as soon as the drawer shows again.
    user.type(QStringLiteral("fire"));
    ASSERT_TRUE(runUntil([&] { return view->selectedSearchApp() && view->selectedSearchApp()->name == QStringLiteral("Firefox"); }));
    // The Return reaches the program through the server in its own time: the close comes after it.
    struct ReturnPresses : QObject {
        ReturnPresses() { QCoreApplication::instance()->installEventFilter(this); }
        ~ReturnPresses() override { QCoreApplication::instance()->removeEventFilter(this); }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return)
                ++count;
            return false;
        }
        int count = 0;
    } presses;
    user.key(quaymark::testing::X11StartupUser::keysymReturn);
    ASSERT_TRUE(runUntil([&] { return presses.count > 0; })) << "the program had the Return";
    QCoreApplication::processEvents();
    post(ApplicationDrawerController::didCloseNotification);
    post(ApplicationDrawerController::didShowNotification);
    EXPECT_TRUE(view->searchField()->text().isEmpty());
}

} // namespace
} // namespace quaymark
