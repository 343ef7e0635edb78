#include "DemoDesktopStartup.hpp"

#include "App/Browsers/DemoBrowserProfile.hpp"
#include "App/Browsers/RemoteFaviconAccess.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Support/LocalHttpServer.hpp"
#include "Services/Browsers/Generic/GenericTabIconService.hpp"
#include "Simulated/SimulatedDesktopState.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFileInfo>

#include <sys/time.h>

using namespace quaymark;

namespace tab_icon_service_startup_tests {

class TabIconServiceStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        // Private copies go to a runtime folder of the test's own.
        m_previousRuntime.emplace("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        m_previousRuntime.reset();
    }

    std::optional<RunningAppInfo> runningApp(const QString& bundleIdentifier) const
    {
        for (const RunningAppInfo& app : delegate->appState()->runningApps()) {
            if (app.bundleIdentifier == bundleIdentifier && app.isRunning)
                return app;
        }
        return std::nullopt;
    }

    // The first tab of the browser's windows in the given mode.
    std::optional<platform::SimulatedTab> firstTab(const QString& bundleIdentifier, bool incognito) const
    {
        const auto guard = desktop->lock();
        for (const auto& app : desktop->state().applications) {
            if (app.info.bundleIdentifier != bundleIdentifier)
                continue;
            for (const auto& window : app.browserWindows) {
                if ((window.mode == QLatin1String("incognito")) == incognito && !window.tabs.isEmpty())
                    return window.tabs.front();
            }
        }
        return std::nullopt;
    }

    QTemporaryDir runtime;

private:
    std::optional<quaymark::testing::ScopedEnvironmentVariable> m_previousRuntime;
};

} // namespace tab_icon_service_startup_tests

using namespace tab_icon_service_startup_tests;

TEST_F(TabIconServiceStartup, DemoBrowsersAnswerByAddressAndByTitleFromTheirProfiles)
{
    // A copy folder left by an earlier run that ended during a read, and one of another program.
    const QDir base(runtime.filePath("quaymark"));
    ASSERT_TRUE(base.mkpath("Quaymark-GenericTabs-left/History"));
    // The program's runtime folder is private, or it is not used.
    QFile::setPermissions(base.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(base.mkpath("Another-program"));
    const timeval longAgo[2] = {{1'500'000'000, 0}, {1'500'000'000, 0}};
    ASSERT_EQ(::utimes(base.filePath("Quaymark-GenericTabs-left").toUtf8().constData(), longAgo), 0);

    loadDemoDesktop();
    startDelegate();
    ASSERT_NE(delegate->appState(), nullptr);
    const std::shared_ptr<GenericTabIconService> icons = delegate->appState()->genericTabIconService();
    ASSERT_TRUE(icons);
    SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2)); // the demo home is written off the main thread
    const QString home = folders().demoBrowserHomeFolder();
    ASSERT_TRUE(QFileInfo(QDir(home).filePath(".config/microsoft-edge/Default/History")).isFile());

    const QString edgeID = QStringLiteral("com.microsoft.edgemac");
    const auto edge = runningApp(edgeID);
    ASSERT_TRUE(edge.has_value());
    const GenericTabIconContext context = delegate->appState()->genericTabIconContext(*edge);
    const auto tab = firstTab(edgeID, false);
    ASSERT_TRUE(tab.has_value());
    const QByteArray expected = DemoBrowserProfile::iconFor(tab->url);
    ASSERT_NE(std::optional<QByteArray>(expected), context.fallbackIconData);

    const auto byURL = offMainThread([&] { return icons->iconDataByURL({tab->url}, context, true); });
    EXPECT_EQ(byURL.value(tab->url), expected);
    // A tab known by its title only: its address comes from the browser's history.
    const auto byTitle = offMainThread([&] { return icons->iconDataByTitle({tab->title}, context, {}, true); });
    EXPECT_EQ(byTitle.value(tab->title), expected);

    // A private window's page left no history: at most the browser's own icon.
    const auto privateTab = firstTab(edgeID, true);
    ASSERT_TRUE(privateTab.has_value());
    const auto privateTitle = offMainThread([&] { return icons->iconDataByTitle({privateTab->title}, context, {}, true); });
    EXPECT_EQ(privateTitle.value(privateTab->title), context.fallbackIconData.value_or(QByteArray()));
    // The stale copy was swept at start-up; the reads left no copy folder behind (the program's
    // own files of its runtime folder stay).
    EXPECT_EQ(base.entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Another-program"});
}

TEST(DemoBrowserHome, FirefoxProfilesAreWrittenAsFirefoxKeepsThem)
{
    QTemporaryDir folder;
    QTemporaryDir copies;
    const QString home = QDir(folder.path()).filePath("home");
    const QList<GenericTabHistoryRecord> pages{{"Fox news", "https://fox.example/news"}, {"Fox docs", "https://docs.fox.example/"}};
    ASSERT_TRUE(DemoBrowserProfile::writeHome(home, {{"Firefox", "org.mozilla.firefox", pages}, {"Dia", "company.thebrowser.dia", {}}}));
    EXPECT_TRUE(QFileInfo(QDir(home).filePath(".config/dia/Default/Favicons")).isFile());

    GenericTabIconService::Options options;
    options.searchFolders = GenericTabIconService::searchFolders(home);
    options.temporaryFolder = copies.path();
    GenericTabIconService icons(options);
    GenericTabIconContext firefox;
    firefox.cacheID = QStringLiteral("firefox");
    firefox.applicationSupportNames = {"Firefox", "org.mozilla.firefox"};
    firefox.bundleIdentifier = QStringLiteral("org.mozilla.firefox");
    EXPECT_EQ(icons.iconDataByURL({"https://fox.example/news"}, firefox, false).value("https://fox.example/news"),
              DemoBrowserProfile::iconFor("https://fox.example/news"));
    EXPECT_EQ(icons.iconDataByTitle({"Fox docs"}, firefox, {}, true).value("Fox docs"),
              DemoBrowserProfile::iconFor("https://docs.fox.example/"));
    // Written again, the home is replaced as a whole.
    ASSERT_TRUE(DemoBrowserProfile::writeHome(home, {}));
    EXPECT_FALSE(QFileInfo::exists(QDir(home).filePath(".mozilla")));
}

TEST_F(TabIconServiceStartup, SafarisPagesComeFromTheWebThroughTheProgramsLoader)
{
    using quaymark::testing::LocalHttpServer;
    LocalHttpServer server;
    const quint16 port = server.listen();
    ASSERT_NE(port, 0);
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 160));
    QByteArray icon;
    QBuffer buffer(&icon);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    server.route(port, "/favicon.ico", LocalHttpServer::Response{200, icon, {}, {}, false});
    const QString page = LocalHttpServer::origin(port) + "photos";

    loadDemoDesktop();
    prepareDelegate = [port](AppDelegate& app) {
        app.useRemoteFaviconAddressPolicy([port](const QHostAddress& address, quint16 target) {
            return address == QHostAddress(QHostAddress::LocalHost) && target == port;
        });
    };
    startDelegate();
    ASSERT_NE(delegate->appState(), nullptr);
    configuration->set(true, RemoteFaviconAccess::simulatedDesktopKey);
    const std::shared_ptr<GenericTabIconService> icons = delegate->appState()->genericTabIconService();
    ASSERT_TRUE(icons);
    const auto safari = runningApp(QStringLiteral("com.apple.Safari"));
    ASSERT_TRUE(safari.has_value());
    GenericTabIconContext context = delegate->appState()->genericTabIconContext(*safari);

    // A private window's page and a recent-activity title never reach the web.
    GenericTabIconContext privateContext = context;
    privateContext.isPrivate = true;
    EXPECT_NE(offMainThread([&] { return icons->iconDataByURL({page}, privateContext, true); }).value(page), icon);
    const QList<GenericTabHistoryRecord> records{{"Photos", page}};
    EXPECT_NE(offMainThread([&] { return icons->iconDataByTitle({"Photos"}, context, records, true); }).value("Photos"), icon);
    EXPECT_TRUE(server.requests().isEmpty());

    EXPECT_EQ(offMainThread([&] { return icons->iconDataByURL({page}, context, false); }).value(page), icon);
    EXPECT_EQ(offMainThread([&] { return icons->iconDataByTitle({"Photos"}, context, records, false); }).value("Photos"), icon);
    EXPECT_EQ(server.count(port, "/favicon.ico"), 1);
    delegate->applicationWillTerminate();
}
