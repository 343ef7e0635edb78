// The windows and alerts a drawer or window opens stay in front of it under a real window manager:
// only their belonging (WM_TRANSIENT_FOR) keeps the opened one above when its owner is raised
// again (as a hover or a click does), whether both float at one level (a drawer and what it
// opens) or the owner is held above the others (an uninstall window, over the settings window
// whose alert it would cover). Read from the window manager's _NET_CLIENT_LIST_STACKING. Runs
// through xcb under Xvfb and openbox as DrawerWindowStackingOnX11 (skipped elsewhere), one start
// of the program per case.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Models/AppUninstall/AppUninstallTarget.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchAliasEditorWindowService.hpp"
#include "Services/AppUninstall/AppUninstallWindowService.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/QuickSwitches/KeyboardScreenCleanModeService.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Simulated/SimulatedServiceManagement.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppEditorView.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppWindowService.hpp"
#include "Views/QuickSwitches/KeyboardScreenCleanModeDialogs.hpp"
#include "Views/Settings/Permissions/PermissionRowActions.hpp"
#include "Views/Settings/SettingsView.hpp"
#include "X11/X11DesktopConnection.hpp"

#include "Support/X11TestServer.hpp"
#include "X11/X11WindowActions.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"
#include "Support/X11TestServer.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include <ostream>
#include <utility>

using namespace quaymark;

namespace {

class DrawerWindowStackingOnX11;

// One owner and what it opens: shows the owner and returns its window; asks for the opened
// window (called until it is on screen, `first` the first time) and returns it once it exists;
// raises the owner again.
struct StackingCase {
    const char* name;
    const char* what;
    QWidget* (*showOwner)(DrawerWindowStackingOnX11&);
    QWidget* (*open)(DrawerWindowStackingOnX11&, bool first);
    void (*raiseOwner)(DrawerWindowStackingOnX11&, QWidget* owner);
};

// Named by its name in test listings.
void PrintTo(const StackingCase& c, std::ostream* out)
{
    *out << c.name;
}

class DrawerWindowStackingOnX11 : public DemoDesktopStartup, public ::testing::WithParamInterface<StackingCase> {
public:
    using DemoDesktopStartup::delegate;
    using DemoDesktopStartup::platform;

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server with a window manager (runs as DrawerWindowStackingOnX11)";
        const auto desktopConnection = platform::X11DesktopConnection::connect();
        if (!desktopConnection || !desktopConnection->hasWindowManager())
            GTEST_SKIP() << "no window manager runs (DrawerWindowStackingOnX11 starts openbox)";
        actions = platform::X11WindowActions::connect();
        ASSERT_TRUE(actions);
        // The uninstall window's scan looks through this home, not the user's.
        ASSERT_TRUE(home.isValid());
        previousHome.emplace("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        drawers = delegate->mainPanel()->hoverDrawers();
        ASSERT_NE(drawers, nullptr);
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        previousHome.reset();
    }

    // Shows the owner, then what it opens, then raises the owner: the opened window must stay
    // above it in the window manager's stacking.
    void expectInFront(const StackingCase& c)
    {
        QWidget* owner = c.showOwner(*this);
        ASSERT_NE(owner, nullptr) << c.what;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owner)) << c.what;
        const quint32 ownerID = quint32(owner->winId());
        ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return actions->stackingOrder().contains(ownerID); })) << c.what;

        QWidget* opened = nullptr;
        bool first = true;
        ASSERT_TRUE(quaymark::testing::processEventsUntil([&] {
            opened = c.open(*this, std::exchange(first, false));
            return opened && opened->isVisible() && opened->windowHandle() && opened->windowHandle()->isExposed();
        })) << c.what << " opens";
        const quint32 openedID = quint32(opened->winId());
        ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return actions->stackingOrder().contains(openedID); })) << c.what;

        const QList<quint32> before = actions->stackingOrder();
        c.raiseOwner(*this, owner);
        // The window manager restacks after the raise, or leaves the order as it stands.
        quaymark::testing::processEventsUntil([&] { return actions->stackingOrder() != before; }, 3000);
        const QList<quint32> order = actions->stackingOrder();
        EXPECT_GT(order.indexOf(openedID), order.indexOf(ownerID)) << c.what << " stays in front of its owner";
        opened->close();
        QCoreApplication::processEvents();
    }

    // The drawer shown without its animation, as its window.
    static QWidget* showDrawer(HoverDrawerController& drawer)
    {
        drawer.animationsAllowed = [] { return false; };
        drawer.show(QPointF(200, 600), false, false);
        return dynamic_cast<QWidget*>(drawer.panel());
    }
    static void raiseDrawer(HoverDrawerController& drawer) { drawer.panel()->orderFront(); }

    static QWidget* topLevelNamed(const char* name)
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String(name) && widget->isVisible())
                return widget;
        return nullptr;
    }
    static QWidget* topLevelNamed(const QString& name)
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == name && widget->isVisible())
                return widget;
        return nullptr;
    }

    std::shared_ptr<platform::X11WindowActions> actions;
    HoverDrawerInstances* drawers = nullptr;
    QTemporaryDir home;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> previousHome;
};

// ---- The cases ---------------------------------------------------------------------------------

QWidget* finderDrawer(DrawerWindowStackingOnX11& t) { return DrawerWindowStackingOnX11::showDrawer(t.drawers->finder().drawer()); }
void raiseFinderDrawer(DrawerWindowStackingOnX11& t, QWidget*) { DrawerWindowStackingOnX11::raiseDrawer(t.drawers->finder().drawer()); }

QWidget* defaultAppsEditor(DrawerWindowStackingOnX11&, bool first)
{
    FinderDrawerDefaultAppWindowService* service = FinderDrawerDefaultAppWindowService::shared();
    if (!service)
        return nullptr;
    if (first)
        service->open(13);
    return service->editorView() ? service->editorView()->window() : nullptr;
}

QWidget* settingsDrawer(DrawerWindowStackingOnX11& t) { return DrawerWindowStackingOnX11::showDrawer(t.drawers->settings().drawer()); }
void raiseSettingsDrawer(DrawerWindowStackingOnX11& t, QWidget*) { DrawerWindowStackingOnX11::raiseDrawer(t.drawers->settings().drawer()); }

QWidget* cleaningModeConfirmation(DrawerWindowStackingOnX11&, bool first)
{
    KeyboardScreenCleanModeService* cleanMode = KeyboardScreenCleanModeService::shared();
    if (!cleanMode)
        return nullptr;
    if (first)
        QCoro::connect(cleanMode->setEnabled(true), cleanMode, [](auto&&) {});
    return DrawerWindowStackingOnX11::topLevelNamed(KeyboardScreenCleanModeDialogs::confirmationName);
}

QWidget* applicationDrawer(DrawerWindowStackingOnX11& t)
{
    return DrawerWindowStackingOnX11::showDrawer(t.drawers->application().drawer());
}
void raiseApplicationDrawer(DrawerWindowStackingOnX11& t, QWidget*) { DrawerWindowStackingOnX11::raiseDrawer(t.drawers->application().drawer()); }

// A search that finds nothing offers the store; the store's address opens nothing here.
QWidget* appStoreAlert(DrawerWindowStackingOnX11& t, bool first)
{
    auto* workspace = dynamic_cast<platform::SimulatedWorkspace*>(t.platform.workspace.get());
    if (!workspace)
        return nullptr;
    workspace->refusedUrlSchemes = {QStringLiteral("macappstore")};
    if (QWidget* alert = DrawerWindowStackingOnX11::topLevelNamed("applicationDrawerRuntimeAlert"))
        return alert;
    ApplicationDrawerView* view = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* candidate = qobject_cast<ApplicationDrawerView*>(widget); candidate && candidate->isVisible())
            view = candidate;
    if (!view || !view->isIndexReady())
        return nullptr;
    if (view->searchField()->text().isEmpty() || first)
        view->searchField()->setText(QStringLiteral("qqxzvk nothing by this name"));
    if (view->storeSearchButton() && view->storeSearchButton()->isVisible()) {
        view->storeSearchButton()->click();
        QCoreApplication::processEvents();
    }
    return DrawerWindowStackingOnX11::topLevelNamed("applicationDrawerRuntimeAlert");
}

// The drawer shown, with its view's sections ready; null until then.
ApplicationDrawerView* shownApplicationDrawerView()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* candidate = qobject_cast<ApplicationDrawerView*>(widget); candidate && candidate->isVisible())
            return candidate->isIndexReady() && !candidate->sections().isEmpty() ? candidate : nullptr;
    return nullptr;
}

// The entry of this title in a menu or its submenus, with the menu whose entry it is.
const ActionMenuItem* findMenuItem(const ActionMenu& menu, const QString& title, const ActionMenu** owner)
{
    for (const ActionMenuItem& item : menu.items) {
        if (item.title == title && item.run) {
            *owner = &menu;
            return &item;
        }
        if (item.submenu)
            if (const ActionMenuItem* found = findMenuItem(*item.submenu, title, owner))
                return found;
    }
    return nullptr;
}

// Quick Apps › an icon's menu › Options › Set Search Aliases, chosen in the drawer's own menu.
QWidget* searchAliasEditor(DrawerWindowStackingOnX11& t, bool first)
{
    ApplicationSearchAliasEditorWindowService* editors = ApplicationSearchAliasEditorWindowService::shared();
    if (!editors)
        return nullptr;
    if (editors->window() && editors->window()->isVisible())
        return editors->window();
    // The library is read at start-up after a delay; here at once.
    if (first)
        if (ApplicationLibraryService* library = t.delegate->applicationLibrary())
            library->refreshIfNeeded(false);
    ApplicationDrawerView* view = shownApplicationDrawerView();
    if (!view || !view->value().makeMenu)
        return nullptr;
    // The first icon of the first section that shows any.
    const auto section = std::find_if(view->sections().cbegin(), view->sections().cend(),
                                      [](const ApplicationDrawerSection& candidate) { return !candidate.apps.isEmpty(); });
    if (section == view->sections().cend())
        return nullptr;
    const ActionMenu menu = view->value().makeMenu(section->apps.first(), section->id);
    const ActionMenu* owner = nullptr;
    const ActionMenuItem* item = findMenuItem(menu, QStringLiteral("Set Search Aliases"), &owner);
    if (!item)
        return nullptr;
    if (owner->beforeEachAction)
        owner->beforeEachAction();
    item->run();
    return editors->window();
}

// The demo's Slack in its uninstall window, opened without a drawer.
QWidget* uninstallWindow(DrawerWindowStackingOnX11& t)
{
    ApplicationLibraryService* library = t.delegate->applicationLibrary();
    AppUninstallWindowService* windows = t.delegate->uninstallWindows();
    if (!library || !windows)
        return nullptr;
    library->refreshIfNeeded(false);
    const auto slack = [library]() -> std::optional<LaunchpadAppInfo> {
        for (const LaunchpadAppInfo& app : library->apps())
            if (app.name == QStringLiteral("Slack"))
                return app;
        return std::nullopt;
    };
    if (!quaymark::testing::processEventsUntil([&] { return slack().has_value(); }))
        return nullptr;
    const AppUninstallTarget target(*slack());
    windows->open(target, QImage(), QRectF(), {});
    return windows->window(target.id);
}
void raiseUninstallWindow(DrawerWindowStackingOnX11&, QWidget* owner)
{
    owner->raise();
    owner->activateWindow();
}

// The settings window's Permissions page, whose helper switch fails to enable the helper.
QWidget* backgroundActivityAlert(DrawerWindowStackingOnX11& t, bool first)
{
    auto* services = dynamic_cast<platform::SimulatedServiceManagement*>(t.platform.serviceManagement.get());
    SettingsWindowService* settings = SettingsWindowService::shared();
    if (!services || !settings)
        return nullptr;
    services->enableError = QStringLiteral("The service manager refused.");
    if (first)
        settings->open(SettingsCategory::permissions, std::nullopt);
    QWidget* window = DrawerWindowStackingOnX11::topLevelNamed(SettingsWindowService::windowIdentifier);
    auto* view = window ? window->findChild<SettingsView*>() : nullptr;
    if (!view)
        return nullptr;
    if (QMessageBox* alert = view->presentedAlert())
        return alert->text() == QStringLiteral("Background Activity Wasn't Enabled") ? alert : nullptr;
    if (auto* actions = view->findChild<PermissionRowActions*>(QStringLiteral("permissionRowActions")))
        actions->manageAppBackgroundActivity();
    return nullptr;
}

const StackingCase stackingCases[] = {
    {"DefaultAppsEditorOverTheFinderDrawer", "the Default Apps editor", finderDrawer, defaultAppsEditor, raiseFinderDrawer},
    {"CleaningModeConfirmationOverTheSettingsDrawer", "the cleaning mode's confirmation", settingsDrawer, cleaningModeConfirmation,
     raiseSettingsDrawer},
    {"AppStoreAlertOverTheApplicationDrawer", "the App Store alert", applicationDrawer, appStoreAlert, raiseApplicationDrawer},
    {"BackgroundActivityAlertOverTheUninstallWindow", "the Background Activity alert", uninstallWindow, backgroundActivityAlert,
     raiseUninstallWindow},
    {"SearchAliasEditorOverTheApplicationDrawer", "the Search Aliases editor", applicationDrawer, searchAliasEditor,
     raiseApplicationDrawer},
};

TEST_P(DrawerWindowStackingOnX11, TheOpenedWindowStaysInFrontOfItsOwner)
{
    expectInFront(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Windows, DrawerWindowStackingOnX11, ::testing::ValuesIn(stackingCases),
                         [](const ::testing::TestParamInfo<StackingCase>& info) { return std::string(info.param.name); });

// The Search Aliases editor over the drawer has the keyboard: Escape typed through XTest closes
// it. While it shows, the pointer leaving the drawer does not close the drawer; once it is gone
// nothing of it holds the drawer, which then closes as the pointer stays away.
class SearchAliasEditorOnX11 : public DrawerWindowStackingOnX11 {};

TEST_F(SearchAliasEditorOnX11, TheEditorTakesEscapeAndHoldsTheDrawerOnlyWhileItShows)
{
    quaymark::testing::XTestKeyboard keyboard(qgetenv("DISPLAY"));
    ASSERT_TRUE(keyboard.isConnected());
    ApplicationDrawerController& controller = drawers->application();
    QWidget* drawer = applicationDrawer(*this);
    ASSERT_NE(drawer, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(drawer));
    QWidget* editor = nullptr;
    bool first = true;
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] {
        editor = searchAliasEditor(*this, std::exchange(first, false));
        return editor && editor->isVisible() && editor->windowHandle() && editor->windowHandle()->isExposed();
    })) << "the editor opens from the icon's menu";
    EXPECT_TRUE(controller.isSearchAliasEditorActive());

    // The pointer crosses the drawer out past its edge and stays there: the drawer stays, and
    // the editor keeps the keyboard.
    const QPoint away(drawer->frameGeometry().right() + 500, drawer->frameGeometry().bottom() - 40);
    keyboard.movePointerAlong({editor->frameGeometry().center(), away}, 20, [&](QPoint at) {
        desktop->movePointer(QPointF(at));
        scheduler.advance(std::chrono::milliseconds(20));
        QCoreApplication::processEvents();
    });
    for (int step = 0; step < 40; ++step) {
        scheduler.advance(std::chrono::milliseconds(100));
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(controller.isVisible()) << "the shown editor holds the drawer open";

    // Escape, typed on the server, reaches the editor and closes it.
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return editor->isActiveWindow(); }))
        << "the editor has the keyboard, not " << (QApplication::activeWindow() ? qPrintable(QApplication::activeWindow()->objectName()) : "none");
    constexpr quint32 escape = 0xff1b;
    keyboard.press(escape);
    keyboard.release(escape);
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
        QWidget* shown = ApplicationSearchAliasEditorWindowService::shared()->window();
        return !shown || !shown->isVisible();
    })) << "Escape closes the editor";
    EXPECT_FALSE(controller.isSearchAliasEditorActive());
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
        scheduler.advance(std::chrono::milliseconds(100));
        return !controller.isVisible();
    })) << "nothing of the editor holds the drawer once it is gone";
}

} // namespace
