// The drawer's app menu and hover bar as a user meets them on the demo desktop, on a real X
// server: the menu's Quit ends a running application, its Quit and Reopen brings it back, and the
// hover bar's Quit button, clicked with the mouse, ends another; an application pinned from its
// menu is a link whose menu sets the application's search aliases, and the alias typed into the
// drawer's search finds the application.
#include "Quaymark/App/AppLibrary/ApplicationDrawerStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Qt/QtDisplays.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchAliasEditorWindowService.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Views/AppLibrary/ApplicationDrawerHoverActionWindowService.hpp"

#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <utility>

namespace quaymark {
namespace {

class ApplicationDrawerActionsStartupTest : public ApplicationDrawerStartup {
protected:
    void SetUp() override
    {
        keepOnlyDemoApplications();
        loadDemoDesktop();
        beforeDelegate();
        startDelegate();
        takeDrawers();
    }
    // What the program's main adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}
    std::optional<qint32> runningPid(const QString& bundleIdentifier) const
    {
        for (const platform::RunningApplication& running : platform.workspace->runningApplications())
            if (running.bundleIdentifier == bundleIdentifier)
                return running.pid;
        return std::nullopt;
    }
};

// On a real X server: the screens and the pointer are the server's, the drawer is opened by a
// click on the panel's Apps shortcut, and every click, menu choice and key goes through XTest.
// Runs as ApplicationDrawerActionsStartupOnX11 under Xvfb (skipped elsewhere).
class ApplicationDrawerActionsOnX11 : public ApplicationDrawerActionsStartupTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as ApplicationDrawerActionsStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        ApplicationDrawerActionsStartupTest::SetUp();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    // A case that failed with a button held lets go of it: the next case starts on the same server.
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        ApplicationDrawerActionsStartupTest::TearDown();
    }
    void step()
    {
        scheduler.advance(std::chrono::milliseconds(20));
        QCoreApplication::processEvents();
    }
    // The All grid shown with the demo's applications, or none.
    static ApplicationDrawerAppGridView* shownAllGrid()
    {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* grid = qobject_cast<ApplicationDrawerAppGridView*>(widget); grid && grid->isVisible()
                && grid->groupID == ApplicationDrawerView::allSectionID && grid->apps().size() == demoApplicationCount)
                return grid;
        return nullptr;
    }
    // The panel shown, a click on its Apps shortcut, and the All grid once it lists the demo's
    // applications; none when not.
    ApplicationDrawerAppGridView* clickAppsShortcut()
    {
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        if (!runUntil([&] { return panel.isShown(); }) || !user.clickDrawerShortcut(DrawerShortcutKind::application))
            return nullptr;
        ApplicationDrawerAppGridView* found = nullptr;
        runUntil([&] { return (found = shownAllGrid()) != nullptr; });
        return found;
    }
    // The All grid still shown, or the drawer opened again by a click on the Apps shortcut.
    ApplicationDrawerAppGridView* allGrid()
    {
        if (ApplicationDrawerAppGridView* shown = shownAllGrid(); shown && drawers->application().isVisible())
            return shown;
        return clickAppsShortcut();
    }
    // The titles of the Options submenu of the icon's menu, right-clicked through the server; the
    // menu then closed with Escape typed.
    QStringList optionTitles(ApplicationDrawerAppGridView& grid, int index)
    {
        QStringList titles;
        if (index < 0)
            return titles;
        const QPointer<QMenu> menu = rightClickForMenu(user, &grid, iconCentre(grid, index));
        if (!menu)
            return titles;
        for (QAction* action : menu->actions())
            if (QMenu* options = action->menu(); options && action->text() == QStringLiteral("Options"))
                for (QAction* option : options->actions())
                    titles << (option->isSeparator() ? QStringLiteral("-") : option->text());
        user.key(quaymark::testing::X11StartupUser::keysymEscape);
        if (!user.stepUntil([] { return QApplication::activePopupWidget() == nullptr; }))
            return {};
        return titles;
    }
    void clickOn(QWidget* widget, QPoint at)
    {
        user.moveAlong(widget->mapToGlobal(at));
        user.click();
    }
    quaymark::testing::X11StartupUser user{[this] { step(); }};
};

TEST_F(ApplicationDrawerActionsOnX11, TheAppMenusQuitEndsTheAppAndQuitAndReopenBringsItBack)
{
    ApplicationDrawerAppGridView* all = clickAppsShortcut();
    ASSERT_NE(all, nullptr) << "the click on the Apps shortcut opened the drawer";
    const int code = indexOf(*all, QStringLiteral("Visual Studio Code"));
    ASSERT_GE(code, 0);
    const std::optional<qint32> before = runningPid(QStringLiteral("com.microsoft.VSCode"));
    ASSERT_TRUE(before);

    ASSERT_TRUE(chooseFromIconMenu(user, *all, code, QStringLiteral("Quit and Reopen"))) << shownTitles.join(", ").toStdString();
    EXPECT_EQ(shownTitles, (QStringList{"Options", "Quit and Reopen", "Quit", "Uninstall"})) << "the uninstaller is joined";
    ASSERT_TRUE(runUntil([&] {
        const std::optional<qint32> now = runningPid(QStringLiteral("com.microsoft.VSCode"));
        return now && *now != *before;
    })) << "the application quit and runs again under a new process";

    all = allGrid();
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(chooseFromIconMenu(user, *all, indexOf(*all, QStringLiteral("Visual Studio Code")), QStringLiteral("Quit")))
        << shownTitles.join(", ").toStdString();
    ASSERT_TRUE(runUntil([&] { return !runningPid(QStringLiteral("com.microsoft.VSCode")); })) << "the simulated desktop ended it";
}

// A running application's Options end with "App Settings", as on its dock tile; one that does
// not run has none and no separator at the end.
TEST_F(ApplicationDrawerActionsOnX11, ARunningApplicationsOptionsOfferItsAppSettings)
{
    ApplicationDrawerAppGridView* all = clickAppsShortcut();
    ASSERT_NE(all, nullptr) << "the click on the Apps shortcut opened the drawer";
    ASSERT_TRUE(runningPid(QStringLiteral("com.microsoft.VSCode")));
    const QStringList running = optionTitles(*all, indexOf(*all, QStringLiteral("Visual Studio Code")));
    ASSERT_FALSE(running.isEmpty());
    EXPECT_EQ(running.last(), QStringLiteral("App Settings")) << running.join(", ").toStdString();
    EXPECT_EQ(running.at(running.size() - 2), QStringLiteral("-"));

    ASSERT_FALSE(runningPid(QStringLiteral("com.apple.calculator")));
    all = allGrid();
    ASSERT_NE(all, nullptr);
    const QStringList idle = optionTitles(*all, indexOf(*all, QStringLiteral("Calculator")));
    ASSERT_FALSE(idle.isEmpty());
    EXPECT_FALSE(idle.contains(QStringLiteral("App Settings")));
    EXPECT_NE(idle.last(), QStringLiteral("-"));
}

TEST_F(ApplicationDrawerActionsOnX11, TheHoverBarsQuitButtonEndsTheApp)
{
    ApplicationDrawerAppGridView* all = clickAppsShortcut();
    ASSERT_NE(all, nullptr) << "the click on the Apps shortcut opened the drawer";
    const int slack = indexOf(*all, QStringLiteral("Slack"));
    ASSERT_GE(slack, 0);
    ASSERT_TRUE(runningPid(QStringLiteral("com.tinyspeck.slackmacgap")));
    auto& bar = ApplicationDrawerHoverActionWindowService::shared();

    // A pointer over an application that does not run shows no bar.
    const int calculator = indexOf(*all, QStringLiteral("Calculator"));
    ASSERT_GE(calculator, 0) << "the demo desktop has Calculator installed";
    ASSERT_FALSE(runningPid(QStringLiteral("com.apple.calculator")));
    ASSERT_TRUE(user.moveOnto(all->mapToGlobal(all->iconRect(all->rectForItem(calculator)).center().toPoint())));
    step();
    EXPECT_FALSE(bar.isVisible());

    ASSERT_TRUE(all->callbacks.hoverActions);
    EXPECT_EQ(all->callbacks.hoverActions(all->apps().at(slack).app).size(), 1) << "a running application has its quit";
    const QPoint onSlack = all->mapToGlobal(all->iconRect(all->rectForItem(slack)).center().toPoint());
    QWidget* under = QApplication::widgetAt(onSlack);
    EXPECT_TRUE(under == all || all->isAncestorOf(under)) << "the icon is in view";
    ASSERT_TRUE(user.moveOnto(onSlack));
    ASSERT_TRUE(runUntil([&] { return bar.isVisible(); })) << "the bar comes up over the running application";
    ASSERT_EQ(bar.visibleActionIDs().size(), 1);
    const QString id = bar.visibleActionIDs().first();
    EXPECT_TRUE(id.endsWith(QStringLiteral(":quit")));
    EXPECT_TRUE(drawers->application().isHoverActionActive()) << "the bar holds the drawer open";
    QWidget* button = bar.window()->button(id);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(user.clickOn(button, button->rect().center())) << "the click reached the bar's button";
    EXPECT_FALSE(bar.isVisible()) << "a click hides the bar first";
    ASSERT_TRUE(runUntil([&] { return !runningPid(QStringLiteral("com.tinyspeck.slackmacgap")); })) << "Slack quit";
}

// An application pinned from its menu becomes a pinned link; the link's own menu offers the
// library application's alias editor and uninstall, and its hover bar that application's quit.
TEST_F(ApplicationDrawerActionsOnX11, APinnedLinkToAnApplicationOffersItsAliasesUninstallAndQuit)
{
    ApplicationDrawerAppGridView* all = clickAppsShortcut();
    ASSERT_NE(all, nullptr) << "the click on the Apps shortcut opened the drawer";
    const QString name = QStringLiteral("Visual Studio Code");
    ASSERT_TRUE(runningPid(QStringLiteral("com.microsoft.VSCode"))) << "the demo desktop runs it";
    ASSERT_TRUE(chooseFromIconMenu(user, *all, indexOf(*all, name), QStringLiteral("Pin in Quick Apps")))
        << "menu: " << shownTitles.join(", ").toStdString() << "; options: " << options.join(", ").toStdString();

    ApplicationDrawerAppGridView* pinned = nullptr;
    ASSERT_TRUE(runUntil([&] {
        pinned = nullptr;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* grid = qobject_cast<ApplicationDrawerAppGridView*>(widget);
                grid && grid->isVisible() && grid->groupID == ApplicationDrawerView::pinnedSectionID && indexOf(*grid, name) >= 0)
                pinned = grid;
        return pinned != nullptr;
    })) << "the pinned section shows the new link";
    const LaunchpadAppInfo link = pinned->apps().at(indexOf(*pinned, name)).app;
    ASSERT_TRUE(link.id.startsWith(QStringLiteral("quaymark-link:")));

    ASSERT_TRUE(pinned->callbacks.hoverActions);
    const QList<ApplicationDrawerHoverAction> hover = pinned->callbacks.hoverActions(link);
    ASSERT_EQ(hover.size(), 1) << "the running application behind the link has its quit";
    EXPECT_TRUE(hover.first().id.endsWith(QStringLiteral(":quit")));
    EXPECT_FALSE(hover.first().id.startsWith(QStringLiteral("quaymark-link:"))) << "the application's own action";

    auto* editor = ApplicationSearchAliasEditorWindowService::shared();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(chooseFromIconMenu(user, *pinned, indexOf(*pinned, name), QStringLiteral("Set Search Aliases")))
        << "options: " << options.join(", ").toStdString();
    EXPECT_TRUE(shownTitles.contains(QStringLiteral("Delete"))) << "the link's own menu: " << shownTitles.join(", ").toStdString();
    EXPECT_TRUE(shownTitles.contains(QStringLiteral("Uninstall")));
    EXPECT_TRUE(options.contains(QStringLiteral("Keep in Dock")));
    ASSERT_TRUE(runUntil([&] { return editor->content() != nullptr && editor->window() && editor->window()->isVisible(); }));
    EXPECT_TRUE(editor->content()->descriptionLabel()->text().contains(name));

    // The alias typed into the editor is the library application's: typed into the drawer's
    // search, it finds the application itself.
    QLineEdit* alias = editor->content()->aliasField();
    clickOn(alias, alias->rect().center());
    ASSERT_TRUE(runUntil([&] { return alias->hasFocus(); })) << "the click gave the alias field the keys";
    ASSERT_TRUE(user.holdsTheKeyboard(editor->window()->windowHandle())) << "the editor has the keyboard: " << user.keyboard().inputFocus();
    user.type(QStringLiteral("zzcode"));
    ASSERT_TRUE(runUntil([&] { return alias->text() == QStringLiteral("zzcode"); })) << alias->text().toStdString();
    QWidget* done = editor->content()->doneButton();
    clickOn(done, done->rect().center());
    ASSERT_TRUE(runUntil([&] { return !editor->window() || !editor->window()->isVisible(); })) << "Done closed the editor";
    ApplicationDrawerView* view = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* shown = qobject_cast<ApplicationDrawerView*>(widget); shown && shown->isVisible())
            view = shown;
    ASSERT_NE(view, nullptr);
    QLineEdit* search = view->searchField();
    clickOn(search, search->rect().center());
    ASSERT_TRUE(runUntil([&] { return search->hasFocus(); })) << "the click gave the search field the keys";
    ASSERT_TRUE(user.holdsTheKeyboard(view->window()->windowHandle())) << "the drawer has the keyboard: " << user.keyboard().inputFocus();
    user.type(QStringLiteral("zzcode"));
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* grid = qobject_cast<ApplicationDrawerAppGridView*>(widget);
                grid && grid->isVisible() && grid->groupID == ApplicationDrawerView::searchSectionID && !grid->apps().isEmpty())
                return grid->apps().first().app.name == name && !grid->apps().first().app.id.startsWith(QStringLiteral("quaymark-link:"));
        return false;
    })) << "the alias was saved for the application, not for its link";
}

} // namespace
} // namespace quaymark
