#include "AppStateTestSupport.hpp"

#include "Services/Apps/RunningAppsService.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Stores/AppFeatureName.hpp"

#include <gtest/gtest.h>

using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

// The History-menu cache as the prefetch sees it: what it supports, when it last loaded, and
// what it was asked.
class UpkeepHistoryMenus final : public BrowserHistoryMenuSeam {
public:
    QSet<QString> supported; // bundle identifiers
    QHash<QString, Duration> loadedAt;
    QList<QSet<QString>> prunes;
    QStringList requests;
    bool supports(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>&) const override
    {
        return bundleIdentifier && supported.contains(*bundleIdentifier);
    }
    void prune(const QSet<QString>& keeping) override { prunes.append(keeping); }
    std::optional<Duration> lastLoadedAt(const QString& appID, qint32 pid) const override
    {
        const auto found = loadedAt.constFind(appID + QLatin1Char('#') + QString::number(pid));
        return found == loadedAt.constEnd() ? std::nullopt : std::optional(*found);
    }
    void request(const QString& appID, qint32 pid) override { requests << appID + QLatin1Char('#') + QString::number(pid); }
};

std::optional<RunningAppInfo> upkeepListed(const AppState& state, const QString& bundleIdentifier)
{
    for (const RunningAppInfo& app : state.runningApps())
        if (app.bundleIdentifier == bundleIdentifier && app.isRunning)
            return app;
    return std::nullopt;
}

} // namespace

TEST(AppStateUpkeep, ForceQuitRequestsLastWhileTheSnapshotOrTheWorkspaceListsTheApp)
{
    Harness h;
    AppState& state = h.create();
    // A helper the workspace lists but the running-app snapshot leaves out (not a regular app).
    platform::SimulatedApplication helper;
    helper.info.name = QStringLiteral("Helper");
    helper.info.bundleIdentifier = QStringLiteral("org.example.helper");
    helper.info.bundlePath = QStringLiteral("/Applications/Helper.app");
    helper.info.activationPolicy = platform::ActivationPolicy::Accessory;
    helper.isRunning = true;
    h.desktop->installApplication(helper);
    state.refreshRunningApps(false, false);
    const auto terminal = upkeepListed(state, QStringLiteral("com.apple.Terminal"));
    ASSERT_TRUE(terminal);
    QString helperID;
    for (const auto& process : h.desktop->workspace().runningApplications())
        if (process.bundleIdentifier == helper.info.bundleIdentifier)
            helperID = RunningAppsService::appID(process);
    ASSERT_FALSE(helperID.isEmpty());
    ASSERT_FALSE(upkeepListed(state, helper.info.bundleIdentifier)) << "not in the snapshot";

    const QString gone = QStringLiteral("bundle:org.example.quit");
    state.recordForceQuitRequest(terminal->id);
    state.recordForceQuitRequest(helperID);
    state.recordForceQuitRequest(gone);
    state.refreshRunningApps(false, false);
    EXPECT_EQ(state.forceQuitRequestedAppIDs(), (QSet<QString>{terminal->id, helperID}));
    EXPECT_EQ(QSet<QString>(state.programAccessValues().forceQuitRequestTokens.keyBegin(),
                            state.programAccessValues().forceQuitRequestTokens.keyEnd()),
              (QSet<QString>{terminal->id, helperID}));

    // The terminal quits: its request goes at the next rebuild.
    h.desktop->quit(terminal->pid);
    state.refreshRunningApps(false, false);
    EXPECT_EQ(state.forceQuitRequestedAppIDs(), QSet<QString>{helperID});
    EXPECT_FALSE(state.programAccessValues().forceQuitRequestTokens.contains(terminal->id));
}

TEST(AppStateUpkeep, HistoryMenusArePrefetchedForSupportedUnlockedBrowsersAtMostEveryTwoSeconds)
{
    Harness h;
    auto menus = std::make_shared<UpkeepHistoryMenus>();
    h.beforeCreate = [&](AppState::Environment& env) { env.seams.historyMenus = menus; };
    AppState& state = h.create();
    startProcess(*h.desktop, QStringLiteral("com.apple.Safari"), QStringLiteral("Safari"));
    startProcess(*h.desktop, QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"));
    state.refreshRunningApps(false, false);
    ASSERT_TRUE(h.settleAccessProbes());
    const auto safari = upkeepListed(state, QStringLiteral("com.apple.Safari"));
    const auto chrome = upkeepListed(state, QStringLiteral("com.google.Chrome"));
    ASSERT_TRUE(safari && chrome);
    menus->supported = {QStringLiteral("com.apple.Safari"), QStringLiteral("com.google.Chrome")};
    const auto unlock = [&](const RunningAppInfo& app, BrowserProgramAccessState access) {
        auto snapshots = state.browserProgramAccessByID();
        snapshots[app.id].state = access;
        state.applyBrowserProgramAccessSnapshots(snapshots);
    };
    unlock(*safari, BrowserProgramAccessState::unlocked);
    unlock(*chrome, BrowserProgramAccessState::locked);
    const QString safariKey = safari->id + QLatin1Char('#') + QString::number(safari->pid);

    menus->requests.clear();
    menus->prunes.clear();
    state.prefetchBrowserHistoryMenus(state.runningApps());
    EXPECT_EQ(menus->requests, QStringList{safariKey}) << "the locked browser is left alone";
    ASSERT_EQ(menus->prunes.size(), 1);
    EXPECT_TRUE(menus->prunes[0].contains(safari->id));
    EXPECT_TRUE(menus->prunes[0].contains(chrome->id));

    // Loaded 1.9 s ago: still warm. 2 s ago: loaded again.
    const Duration now = h.scheduler.clock().monotonic();
    for (const auto& [age, asks] : {std::pair{1900ms, 0}, std::pair{2000ms, 1}}) {
        menus->requests.clear();
        menus->loadedAt.insert(safariKey, now - Duration(age));
        state.prefetchBrowserHistoryMenus(state.runningApps());
        EXPECT_EQ(menus->requests.size(), asks) << age.count() << " ms";
    }

    // Without trust nothing is prefetched.
    menus->loadedAt.clear();
    menus->requests.clear();
    h.desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    state.prefetchBrowserHistoryMenus(state.runningApps());
    EXPECT_TRUE(menus->requests.isEmpty());
}

TEST(AppStateUpkeep, FeatureNamesUseTheirKeysAndEnglishTexts)
{
    const struct {
        QString (*name)();
        const char* key;
        const char* english;
    } rows[] = {
        {&AppFeatureName::readBrowserTabs, "feature.readBrowserTabs", "Read Browser Tabs"},
        {&AppFeatureName::switchBrowserTab, "feature.switchBrowserTab", "Switch Browser Tab"},
        {&AppFeatureName::closeBrowserTab, "feature.closeBrowserTab", "Close Browser Tab"},
        {&AppFeatureName::newBrowserTab, "feature.newBrowserTab", "New Browser Tab"},
        {&AppFeatureName::refreshBrowserTab, "feature.refreshBrowserTab", "Refresh Browser Tab"},
        {&AppFeatureName::duplicateBrowserTab, "feature.duplicateBrowserTab", "Duplicate Browser Tab"},
        {&AppFeatureName::openBrowserTabPrivate, "feature.openBrowserTabPrivate", "Open Browser Tab in Private Window"},
        {&AppFeatureName::closeBrowserTabs, "feature.closeBrowserTabs", "Close Browser Tabs"},
        {&AppFeatureName::manageBrowserTabs, "feature.manageBrowserTabs", "Manage Browser Tabs"},
        {&AppFeatureName::moveBrowserTab, "feature.moveBrowserTab", "Move Browser Tab"},
        {&AppFeatureName::closeWindow, "feature.closeWindow", "Close Window"},
        {&AppFeatureName::newWindow, "feature.newWindow", "New Window"},
        {&AppFeatureName::activateWindow, "feature.activateWindow", "Activate Window"},
    };
    QSet<QString> seen;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        const QString name = row.name();
        const QuaymarkL10nTable& table = QuaymarkL10n::table();
        if (!table.entries().isEmpty()) {
            EXPECT_EQ(table.entries().value(QString::fromLatin1(row.key)), name) << "the table has the key";
        }
        if (table.entries().isEmpty() || table.language() == QuaymarkLanguage::english) {
            EXPECT_EQ(name, QString::fromUtf8(row.english));
        }
        EXPECT_EQ(row.name(), name) << "kept after the first lookup";
        EXPECT_FALSE(seen.contains(name)) << "every feature has its own name";
        seen.insert(name);
    }
}
