// The application menu's "App Settings" on the user's own X11 desktop, with a GTK application that
// answers on the session's accessibility bus: offered for an application whose menu bar holds a
// Preferences command, which it then presses; absent for one whose menu bar holds none.
#include "Quaymark/App/Desktop/ProgramDesktop.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/Desktop/DesktopChoice.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Views/DockTiles/Menus/AppContextMenuFactory.hpp"

#include "AtspiStartupRequest.hpp"
#include "Support/PrivateAtspiSession.hpp"
#include "Support/X11TestDesktop.hpp"
#include "Support/X11TestServer.hpp"

#include <QAction>
#include <QMenu>

using namespace quaymark;

namespace app_settings_menu_startup_test {

class AppSettingsMenuStartup : public DemoDesktopStartup {
protected:
    // The program on this desktop with the notebook started with these arguments.
    void start(const QStringList& notebookArguments)
    {
        if (x11.display().isEmpty())
            GTEST_SKIP() << x11.skipReason().toStdString();
        session = std::make_unique<quaymark::testing::PrivateAtspiSession>(x11.display());
        if (!session->isUp())
            GTEST_SKIP() << session->skipReason().toStdString();
        pid = session->startNotebook(notebookArguments);
        ASSERT_NE(pid, 0) << "the GTK notebook did not start (python3-gi, gir1.2-gtk-3.0)";
        DesktopRequest request = quaymark::testing::atspiX11DesktopRequest(x11.display(), *session);
        auto loaded = quaymark::testing::loadProgramDesktop(request);
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error());
        ASSERT_EQ(loaded->choice.kind, DesktopChoice::Kind::X11);
        platform = loaded->platform;
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        menus = delegate->appContextMenus().get();
        ASSERT_NE(menus, nullptr);
        ASSERT_TRUE(runUntil([&] { return app().has_value(); })) << "the notebook is listed";
    }
    // Waits until the notebook's menu bar was read (off the main thread, asked again while the
    // application's tree is not readable yet).
    bool menuBarRead()
    {
        return runUntil([&] {
            menus->prepare({*app()});
            return menus->appSettingsKnowledge().hasSettingsByPid.contains(pid);
        });
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
    }
    bool runUntil(const std::function<bool()>& condition)
    {
        return quaymark::testing::processEventsUntil([&] {
            scheduler.advance(std::chrono::milliseconds(50));
            return condition();
        }, 60000);
    }
    std::optional<RunningAppInfo> app() const
    {
        for (const RunningAppInfo& candidate : state->runningApps())
            if (candidate.pid == pid)
                return candidate;
        return std::nullopt;
    }
    // The menu's action of this title, in the menu or a submenu of it.
    static QAction* action(QMenu* menu, const QString& title)
    {
        for (QAction* item : menu->actions()) {
            if (item->text() == title)
                return item;
            if (QMenu* sub = item->menu())
                if (QAction* found = action(sub, title))
                    return found;
        }
        return nullptr;
    }

    quaymark::testing::PrivateX11Desktop x11;
    std::unique_ptr<quaymark::testing::PrivateAtspiSession> session;
    AppState* state = nullptr;
    AppContextMenuFactory* menus = nullptr;
    qint32 pid = 0;
};

TEST_F(AppSettingsMenuStartup, AnApplicationWhoseMenuBarHoldsPreferencesGetsAppSettingsWhichPressesIt)
{
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--preferences")}));
    if (IsSkipped())
        return;
    // Offered once the menu bar was read, off the main thread.
    std::unique_ptr<QMenu> menu;
    QAction* settings = nullptr;
    ASSERT_TRUE(runUntil([&] {
        menu.reset(menus->make(*app()));
        return (settings = action(menu.get(), QStringLiteral("App Settings"))) != nullptr;
    })) << "no App Settings for an application with a Preferences command";
    settings->trigger();
    EXPECT_TRUE(runUntil([&] { return session->sawLine("preferences"); })) << "the application's Preferences command was not pressed";
}

TEST_F(AppSettingsMenuStartup, AnApplicationWithoutASettingsCommandHasNoAppSettings)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    if (IsSkipped())
        return;
    ASSERT_TRUE(menuBarRead());
    std::unique_ptr<QMenu> menu(menus->make(*app()));
    ASSERT_NE(action(menu.get(), QStringLiteral("Options")), nullptr);
    EXPECT_EQ(action(menu.get(), QStringLiteral("App Settings")), nullptr);
}

} // namespace app_settings_menu_startup_test
