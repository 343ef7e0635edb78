#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/Browsers/DemoBrowserProfile.hpp"
#include "Models/Browsers/Favicons/BrowserTabFaviconKey.hpp"
#include "Services/Browsers/Generic/GenericTabIconService.hpp"
#include "Storage/ChromeFaviconDatabaseWriter.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace quaymark;
using namespace std::chrono_literals;

namespace browser_favicon_refresh_startup_tests {

const QString chromeBundle = QStringLiteral("com.google.Chrome");

class BrowserFaviconRefreshStartup : public DemoDesktopStartup {
protected:
    // Advances the program's clock in steps until the condition holds (at most `limit` of it); the
    // work a step hands to other threads is done before the next step, however busy the machine.
    bool advanceUntil(const std::function<bool()>& condition, Duration step, Duration limit)
    {
        for (Duration passed{0}; passed <= limit; passed += step) {
            if (settleWork(condition))
                return true;
            scheduler.advance(step);
        }
        return settleWork(condition);
    }

    std::optional<ChromeTabInfo> publishedTab(const AppState& state, const QString& id) const
    {
        for (const ChromeWindowTabsInfo& window : state.chromeTabsByChromeWindowID()) {
            for (const ChromeTabInfo& tab : window.tabs) {
                if (tab.id == id)
                    return tab;
            }
        }
        return std::nullopt;
    }
};

} // namespace browser_favicon_refresh_startup_tests

using namespace browser_favicon_refresh_startup_tests;

TEST_F(BrowserFaviconRefreshStartup, ATabThatNavigatesGetsItsIconOnceTheProfilesFaviconsDatabaseChanges)
{
    loadDemoDesktop();
    // Chrome is read only while Full Disk Access is in force; the demo desktop denies it.
    desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
    startDelegate();
    AppState* state = delegate->appState();
    ASSERT_NE(state, nullptr);
    // The Chrome profile the tab icon service reads (on the demo desktop, one the program writes).
    qint32 chromePID = 0;
    std::optional<GenericTabIconContext> chromeContext;
    for (const RunningAppInfo& app : state->runningApps()) {
        if (app.bundleIdentifier == chromeBundle && app.isRunning) {
            chromePID = app.pid;
            chromeContext = state->genericTabIconContext(app);
        }
    }
    ASSERT_NE(chromePID, 0);
    ASSERT_NE(state->genericTabIconService(), nullptr);
    QString profile;
    const auto findProfile = [&] {
        for (const QString& folder : state->genericTabIconService()->profileURLs(*chromeContext)) {
            if (QFileInfo(folder + "/Favicons").isFile())
                profile = folder;
        }
        return !profile.isEmpty();
    };

    // The demo's Chrome tabs are listed, with icons from the demo profile.
    std::optional<ChromeTabInfo> chosen;
    ASSERT_TRUE(advanceUntil(
        [&] {
            for (const ChromeWindowTabsInfo& window : state->chromeTabsByChromeWindowID()) {
                for (const ChromeTabInfo& tab : window.tabs) {
                    if (!tab.isIncognito && tab.faviconData && !chosen)
                        chosen = tab;
                }
            }
            return chosen && findProfile();
        },
        1s, 30s));
    const QString tabID = chosen->id;
    const QByteArray oldIcon = *chosen->faviconData;

    // The page navigates to an address the browser has no icon for yet.
    const QString address = QStringLiteral("https://harbour-notes.example/today");
    ASSERT_TRUE(desktop->updateTab(chromePID, chosen->chromeTabID, QStringLiteral("Harbour notes"), address));
    const BrowserTabFaviconKey key = *BrowserTabFaviconKey::make(chromeBundle, address, false);
    ASSERT_TRUE(advanceUntil([&] { return state->pendingBrowserFaviconRefreshes().contains(key); }, 100ms, 5s))
        << "the read that sees the new address queues its favicon";

    // Both looks into the browser's files (after the settle delay and the fallback) find nothing.
    const quint64 before = state->browserFaviconRuntimeStatus().finishedPasses;
    ASSERT_TRUE(advanceUntil([&] { return state->browserFaviconRuntimeStatus().finishedPasses >= before + 2; }, 100ms, 6s));
    ASSERT_TRUE(state->pendingBrowserFaviconRefreshes().contains(key));
    EXPECT_NE(publishedTab(*state, tabID)->faviconData, std::optional(DemoBrowserProfile::iconFor(address)));
    ASSERT_TRUE(state->browserFaviconRuntimeStatus().isWatching) << "the queued browser's profile is watched";

    // The browser writes the page's icon: a new database moved over the old one.
    const QByteArray newIcon = DemoBrowserProfile::iconFor(address);
    ASSERT_NE(newIcon, oldIcon);
    {
        auto writer = ChromeFaviconDatabaseWriter::create(profile + "/Favicons.next");
        ASSERT_TRUE(writer.has_value());
        ASSERT_TRUE(writer->addIcon(1, QStringLiteral("https://harbour-notes.example/favicon.ico")).has_value());
        ASSERT_TRUE(writer->addBitmap(1, 32, 0, newIcon).has_value());
        ASSERT_TRUE(writer->addMapping(address, 1).has_value());
    }
    ASSERT_EQ(std::rename(QFile::encodeName(profile + "/Favicons.next").constData(),
                          QFile::encodeName(profile + "/Favicons").constData()),
              0);

    // The storage change, heard from the file system, makes the entry ready and schedules a pass,
    // which follows shortly.
    ASSERT_TRUE(waitForEvent([&] {
        return state->browserFaviconRuntimeStatus().refreshScheduled || !state->pendingBrowserFaviconRefreshes().contains(key);
    })) << "the change of the profile's favicons database was not heard";
    ASSERT_TRUE(advanceUntil([&] { return !state->pendingBrowserFaviconRefreshes().contains(key); }, 50ms, 4s))
        << "the icon was not found after the database changed";
    EXPECT_EQ(publishedTab(*state, tabID)->url, address);
    EXPECT_EQ(publishedTab(*state, tabID)->faviconData, std::optional(newIcon));
}
