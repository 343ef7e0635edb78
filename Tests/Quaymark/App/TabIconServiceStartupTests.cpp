#include "DemoDesktopStartup.hpp"

#include "App/DemoBrowserProfile.hpp"
#include "Services/GenericTabIconService.hpp"
#include "Simulated/SimulatedDesktopState.hpp"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

using namespace quaymark;

namespace tab_icon_service_startup_tests {

class TabIconServiceStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        // Private copies go to a runtime folder of the test's own.
        m_previousRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        qputenv("XDG_RUNTIME_DIR", m_previousRuntime.toUtf8());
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
    QString m_previousRuntime;
};

} // namespace tab_icon_service_startup_tests

using namespace tab_icon_service_startup_tests;

TEST_F(TabIconServiceStartup, DemoBrowsersAnswerByAddressAndByTitleFromTheirProfiles)
{
    loadDemoDesktop();
    startDelegate();
    ASSERT_NE(delegate->appState(), nullptr);
    const std::shared_ptr<GenericTabIconService> icons = delegate->appState()->genericTabIconService();
    ASSERT_TRUE(icons);
    QThreadPool::globalInstance()->waitForDone(); // the demo home is written off the main thread
    const QString home = QFileInfo(configuration->filePath()).dir().filePath(QStringLiteral("Caches/DemoBrowserHome"));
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
    EXPECT_TRUE(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}
