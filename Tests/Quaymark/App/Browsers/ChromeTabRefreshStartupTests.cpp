#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Simulated/SimulatedDesktopState.hpp"

#include <QElapsedTimer>
#include <QThread>

// The started program on the demo desktop follows Chrome's tabs: with the panel shown, a tab opened
// or closed in the browser is in the published tab map after the next tick of the refresh loop.

using namespace quaymark;
using namespace std::chrono_literals;

namespace chrome_tab_refresh_startup_tests {

const QString refreshChromeID = QStringLiteral("com.google.Chrome");

class ChromeTabRefreshStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        // Chrome is read only while Full Disk Access is in force; the demo desktop denies it.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        startDelegate();
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(tickUntil([&] { return state->chromeTabsByChromeWindowID().size() >= 2; }, 20))
            << "the demo's Chrome windows were not published";
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
    }

    // One tick of the refresh loop, and the reads it started brought home.
    void tick()
    {
        scheduler.advance(1s);
        QCoreApplication::processEvents();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        for (int i = 0; i < 5; ++i) {
            QThread::msleep(5);
            QCoreApplication::processEvents();
        }
    }
    bool tickUntil(const std::function<bool()>& done, int ticks)
    {
        for (int i = 0; i < ticks && !done(); ++i)
            tick();
        return done();
    }
    const platform::SimulatedBrowserWindow* publishedNormalWindow() const
    {
        const platform::SimulatedApplication* chrome = desktop->installedApplication(refreshChromeID);
        for (const auto& window : chrome->browserWindows) {
            if (window.mode == QLatin1String("normal") && state->chromeTabsByChromeWindowID().contains(window.id))
                return &window;
        }
        return nullptr;
    }
    QStringList publishedTabIDs(const QString& chromeWindowID) const
    {
        QStringList ids;
        for (const ChromeTabInfo& tab : state->chromeTabsByChromeWindowID().value(chromeWindowID).tabs)
            ids << tab.id;
        return ids;
    }

    AppState* state = nullptr;
};

TEST_F(ChromeTabRefreshStartup, AnOpenedAndAClosedTabShowInTheMapAfterOneTick)
{
    const platform::SimulatedBrowserWindow* window = publishedNormalWindow();
    ASSERT_NE(window, nullptr);
    const QString windowID = window->id;
    const quint32 windowNumber = window->window;
    const QString closedTabID = window->tabs.first().id;
    const qint32 chromePID = desktop->installedApplication(refreshChromeID)->info.pid;
    // Past the one-second interval of unforced reads.
    tick();

    platform::SimulatedTab opened;
    opened.id = QStringLiteral("9001");
    opened.title = QStringLiteral("Release notes");
    opened.url = QStringLiteral("https://notes.example/release");
    ASSERT_TRUE(desktop->addTab(windowNumber, opened));
    tick();
    const QStringList afterOpen = publishedTabIDs(windowID);
    EXPECT_TRUE(afterOpen.contains(windowID + QStringLiteral(":9001"))) << afterOpen.join(' ').toStdString();

    ASSERT_TRUE(desktop->closeTab(chromePID, closedTabID));
    tick();
    const QStringList afterClose = publishedTabIDs(windowID);
    EXPECT_FALSE(afterClose.contains(windowID + QLatin1Char(':') + closedTabID)) << afterClose.join(' ').toStdString();
    EXPECT_EQ(afterClose.size(), afterOpen.size() - 1);

    // The recency and closed-tab inputs follow the published map.
    bool listed = false;
    for (const BrowserOpenTab& tab : state->closedTabTrackingTabs())
        listed = listed || tab.url == opened.url;
    EXPECT_TRUE(listed);
    EXPECT_EQ(state->recentKey(windowID + QStringLiteral(":9001")), QStringLiteral("com.google.Chrome|") + opened.url);
}

} // namespace chrome_tab_refresh_startup_tests
