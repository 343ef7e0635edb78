#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Simulated/SimulatedDesktopState.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;

namespace chrome_tab_inventory_startup_tests {

const QString chromeID = QStringLiteral("com.google.Chrome");

class ChromeTabInventoryStartup : public DemoDesktopStartup {
protected:
    // The window numbers of the running Chrome's browser windows.
    QSet<quint32> chromeWindowNumbers(const AppState& state) const
    {
        QSet<quint32> numbers;
        for (const RunningAppInfo& app : state.runningApps()) {
            if (app.bundleIdentifier != chromeID || !app.isRunning)
                continue;
            for (const platform::SimulatedWindow* window : desktop->windowsOf(app.pid))
                numbers.insert(window->number);
        }
        return numbers;
    }

    QString describe(const AppState& state) const
    {
        QStringList parts;
        for (const quint32 number : chromeWindowNumbers(state))
            parts << QStringLiteral("listed %1").arg(number);
        for (const ChromeWindowTabsInfo& window : state.chromeTabsByChromeWindowID()) {
            int icons = 0;
            for (const ChromeTabInfo& tab : window.tabs)
                icons += tab.faviconData ? 1 : 0;
            parts << QStringLiteral("published %1 in %2 with %3 tabs, %4 icons")
                         .arg(window.chromeWindowID)
                         .arg(window.systemWindowID)
                         .arg(window.tabs.size())
                         .arg(icons);
        }
        return parts.join(QStringLiteral("; "));
    }

    bool isFilled(const AppState& state) const
    {
        const QSet<quint32> expected = chromeWindowNumbers(state);
        QSet<quint32> published;
        bool someIcon = false;
        for (const ChromeWindowTabsInfo& window : state.chromeTabsByChromeWindowID()) {
            published.insert(window.systemWindowID);
            for (const ChromeTabInfo& tab : window.tabs)
                someIcon = someIcon || tab.faviconData.has_value();
        }
        return !expected.isEmpty() && published == expected && someIcon;
    }
};

} // namespace chrome_tab_inventory_startup_tests

using namespace chrome_tab_inventory_startup_tests;

TEST_F(ChromeTabInventoryStartup, TheRefreshLoopPublishesTheDemoChromeTabsWithTheirIcons)
{
    loadDemoDesktop();
    // Chrome is read only while Full Disk Access is in force; the demo desktop denies it.
    desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
    startDelegate();
    AppState* state = delegate->appState();
    ASSERT_NE(state, nullptr);

    // The read runs on a worker and publishes on the main thread, at a tick of the refresh loop.
    QElapsedTimer timer;
    timer.start();
    while (!isFilled(*state) && timer.elapsed() < 15000) {
        scheduler.advance(1s);
        QCoreApplication::processEvents();
        QThread::msleep(20);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(isFilled(*state)) << describe(*state).toStdString();

    const platform::SimulatedApplication* chrome = desktop->installedApplication(chromeID);
    ASSERT_NE(chrome, nullptr);
    for (const auto& browserWindow : chrome->browserWindows) {
        const auto published = state->chromeTabsByChromeWindowID().constFind(browserWindow.id);
        if (!chromeWindowNumbers(*state).contains(browserWindow.window)) {
            EXPECT_EQ(published, state->chromeTabsByChromeWindowID().constEnd()) << browserWindow.id.toStdString();
            continue;
        }
        ASSERT_NE(published, state->chromeTabsByChromeWindowID().constEnd()) << browserWindow.id.toStdString();
        EXPECT_EQ(published->systemWindowID, browserWindow.window);
        EXPECT_EQ(published->activeTabIndex, browserWindow.activeTabIndex);
        ASSERT_EQ(published->tabs.size(), browserWindow.tabs.size());
        const bool isPrivate = browserWindow.mode == QLatin1String("incognito");
        for (qsizetype i = 0; i < browserWindow.tabs.size(); ++i) {
            const ChromeTabInfo& tab = published->tabs[i];
            EXPECT_EQ(tab.id, browserWindow.id + QLatin1Char(':') + browserWindow.tabs[i].id);
            EXPECT_EQ(tab.title, browserWindow.tabs[i].title);
            EXPECT_EQ(tab.url, browserWindow.tabs[i].url);
            EXPECT_EQ(tab.isIncognito, isPrivate);
            EXPECT_EQ(tab.isActive, i + 1 == browserWindow.activeTabIndex);
            if (isPrivate) {
                // The demo profile holds no icon of a private window's pages.
                EXPECT_FALSE(tab.faviconData.has_value()) << tab.url.toStdString();
                continue;
            }
            ASSERT_TRUE(tab.faviconData.has_value()) << tab.url.toStdString();
            EXPECT_FALSE(QImage::fromData(*tab.faviconData).isNull()) << tab.url.toStdString();
        }
    }
    // The loading tab of the demo is marked as loading.
    if (chromeWindowNumbers(*state).contains(2102)) {
        EXPECT_TRUE(state->tabValues().chromeLoadingTabIDs.contains(QStringLiteral("2:22")));
    }

    // The demo profile lives in the program's cache folder, not in any browser's folder.
    const QString profile = QDir(folders().demoBrowserProfileFolder()).filePath(QStringLiteral("Default/Favicons"));
    EXPECT_TRUE(QFileInfo(profile).isFile());
}
