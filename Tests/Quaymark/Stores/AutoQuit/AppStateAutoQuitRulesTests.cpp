#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Persistence/QuaymarkConfiguration.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

// Auto-quit on with a ten-minute default, the one-time migration already done.
void enableAutoQuit(Harness& h, QMap<QString, AutoQuitChoice> rules)
{
    h.configuration->set(true, QStringLiteral("Quaymark.autoQuitSingleRuleMigrated.v1"));
    h.configuration->set(true, QStringLiteral("Quaymark.autoQuitEnabled"));
    h.configuration->updateConfiguration([&](QuaymarkConfiguration& c) {
        c.playback.defaultAutoQuitChoice = AutoQuitChoice::tenMinutes;
        c.playback.autoQuitRules = rules;
    });
}

QStringList names(const QList<AutoQuitApplicationRule>& rules)
{
    QStringList out;
    for (const auto& r : rules)
        out.append(r.name);
    return out;
}

// A quit target of a listed application.
AutoQuitTimerSync::Target listedTarget(const QString& bundle, const QString& name)
{
    RunningAppInfo app;
    app.id = QStringLiteral("bundle:") + bundle;
    app.pid = 4000;
    app.isRunning = true;
    app.bundleIdentifier = bundle;
    app.name = name;
    app.bundleURL = QUrl::fromLocalFile(QStringLiteral("/Applications/%1.app").arg(name));
    AutoQuitTimerSync::Target target;
    target.key = QStringLiteral("bundle:") + bundle;
    target.app = app;
    return target;
}

} // namespace

TEST(AppStateAutoQuitRules, RuleListNamesSortsAndProtectsTheProgram)
{
    Harness h;
    enableAutoQuit(h, {
                          {QStringLiteral("bundle:com.apple.Terminal"), AutoQuitChoice::oneHour},     // running
                          {QStringLiteral("bundle:com.apple.calculator"), AutoQuitChoice::tenMinutes}, // installed only
                          {QStringLiteral("bundle:com.nowhere.app"), AutoQuitChoice::thirtyMinutes},   // neither
                          {QStringLiteral("path:/Applications/./TextEdit.app"), AutoQuitChoice::off},
                          {QStringLiteral("path:/Applications/Gone.app"), AutoQuitChoice::off},
                          {QStringLiteral("app:com.apple.Terminal"), AutoQuitChoice::oneHour},         // no such key form
                          {QStringLiteral("bundle:com.quaymark.Quaymark"), AutoQuitChoice::tenMinutes}, // the program
                      });
    AppState& state = h.create();
    const auto& rules = state.autoQuitApplicationRules();
    EXPECT_EQ(names(rules), (QStringList{"Gone", "Quaymark", "TextEdit", "Calculator", "com.nowhere.app", "Terminal"}));
    ASSERT_EQ(rules.size(), 6);
    EXPECT_EQ(rules[1].id, QStringLiteral("bundle:com.quaymark.Quaymark"));
    EXPECT_EQ(rules[1].choice, AutoQuitChoice::off) << "the program never quits itself";
    EXPECT_EQ(rules[2].bundleIdentifier, QStringLiteral("com.apple.TextEdit")) << "read from the bundle at the path";
    EXPECT_EQ(rules[2].bundleURL, QUrl::fromLocalFile(QStringLiteral("/Applications/TextEdit.app")));
    EXPECT_EQ(rules[3].bundleURL, QUrl::fromLocalFile(QStringLiteral("/Applications/Calculator.app")));
    EXPECT_FALSE(rules[4].bundleURL.has_value());
    EXPECT_EQ(rules[5].bundleURL, QUrl::fromLocalFile(QStringLiteral("/Applications/Terminal.app")));

    SignalCounter published(&state, &AppState::autoQuitApplicationRulesChanged);
    state.refreshAutoQuitApplicationRules();
    state.refreshAutoQuitApplicationRules();
    EXPECT_EQ(published.count(), 0) << "an identical list is not published again";

    state.setDefaultAutoQuitChoice(AutoQuitChoice::off);
    EXPECT_EQ(published.count(), 1);
    EXPECT_FALSE(names(state.autoQuitApplicationRules()).contains(QStringLiteral("Quaymark")));
    state.setDefaultAutoQuitChoice(AutoQuitChoice::twoHours);
    EXPECT_EQ(names(state.autoQuitApplicationRules()).count(QStringLiteral("Quaymark")), 1);
}

TEST(AppStateAutoQuitRules, SavingWritesTheExceptionsOnlyWhenChanged)
{
    Harness h;
    const QMap<QString, AutoQuitChoice> rules{{QStringLiteral("bundle:com.a"), AutoQuitChoice::fiveHours},
                                              {QStringLiteral("path:/Applications/B.app"), AutoQuitChoice::off}};
    enableAutoQuit(h, rules);
    AppState& state = h.create();
    SignalCounter writes(h.configuration.get(), &QuaymarkConfigurationStore::changed);
    state.saveAutoQuitSettings();
    EXPECT_EQ(writes.count(), 0) << "the same exceptions change nothing";
    h.configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.playback.autoQuitRules.clear(); });
    state.saveAutoQuitSettings();
    EXPECT_EQ(h.configuration->configuration().playback.autoQuitRules, rules);
}

TEST(AppStateAutoQuitRules, HistoryFeedsTheNoticeUntilTheApplicationIsBack)
{
    Harness h;
    enableAutoQuit(h, {{QStringLiteral("bundle:com.apple.calculator"), AutoQuitChoice::oneHour}});
    AppState& state = h.create();
    state.refreshRunningApps(false, false);

    SignalCounter history(&state, &AppState::recentAutoQuitHistoryChanged);
    state.recordAutoQuitHistory(listedTarget(QStringLiteral("com.apple.calculator"), QStringLiteral("Calculator")));
    h.scheduler.advance(1s);
    state.recordAutoQuitHistory(listedTarget(QStringLiteral("com.apple.Terminal"), QStringLiteral("Terminal")));
    EXPECT_EQ(history.count(), 2);
    ASSERT_EQ(state.recentAutoQuitHistory().size(), 2);
    EXPECT_EQ(state.recentAutoQuitHistory()[0].name, QStringLiteral("Terminal")) << "newest first";
    EXPECT_EQ(state.recentAutoQuitHistory()[1].choiceRawValue, 3600) << "the exception in force";
    EXPECT_EQ(state.recentAutoQuitHistory()[0].choiceRawValue, 600) << "the default in force";
    EXPECT_EQ(state.recentAutoQuitHistory()[1].bundlePath, QStringLiteral("/Applications/Calculator.app"));

    // Terminal runs, so only Calculator shows.
    QList<AutoQuitHistoryEntry> notice = state.autoQuitNoticeEntries();
    ASSERT_EQ(notice.size(), 1);
    EXPECT_EQ(notice[0].name, QStringLiteral("Calculator"));

    h.scheduler.advance(1s);
    SignalCounter noticeChanges(&state, &AppState::autoQuitNoticeChanged);
    state.markAutoQuitNoticeReopened(std::nullopt, std::nullopt, std::nullopt);
    state.markAutoQuitNoticeReopened(QStringLiteral("com.never.quit"), std::nullopt, QStringLiteral("Never"));
    EXPECT_EQ(noticeChanges.count(), 0) << "no keys, or keys without history, record nothing";
    state.markAutoQuitNoticeReopened(QStringLiteral("com.apple.calculator"), std::nullopt, QStringLiteral("Calculator"));
    EXPECT_EQ(noticeChanges.count(), 1);
    EXPECT_TRUE(state.autoQuitNoticeEntries().isEmpty());

    // Both survive a restart.
    h.reopenStores();
    AppState& restarted = h.create();
    restarted.refreshRunningApps(false, false);
    EXPECT_EQ(restarted.recentAutoQuitHistory().size(), 2);
    EXPECT_TRUE(restarted.autoQuitNoticeEntries().isEmpty());
}

TEST(AppStateAutoQuitRules, NoticeIsEmptyWhileSwitchedOff)
{
    Harness h;
    enableAutoQuit(h, {});
    h.configuration->set(false, QStringLiteral("Quaymark.showsAutoQuitNotice"));
    AppState& state = h.create();
    state.recordAutoQuitHistory(listedTarget(QStringLiteral("com.apple.calculator"), QStringLiteral("Calculator")));
    EXPECT_EQ(state.recentAutoQuitHistory().size(), 1);
    EXPECT_TRUE(state.autoQuitNoticeEntries().isEmpty());
}

TEST(AppStateAutoQuitRules, TopLevelApplicationsAndTrackedProcesses)
{
    Harness h;
    AppState& state = h.create();
    const QString home = h.folder.path();
    const struct {
        std::optional<QUrl> url;
        bool topLevel;
    } bundles[] = {
        {std::nullopt, false},
        {QUrl::fromLocalFile(QStringLiteral("/Applications/A.app")), true},
        {QUrl::fromLocalFile(QStringLiteral("/Applications/Tools/A.app/")), true},
        {QUrl::fromLocalFile(QStringLiteral("/Applications/A.app/Contents/Helpers/B.app")), false},
        {QUrl::fromLocalFile(QStringLiteral("/Volumes/Disk/Applications/A.app")), false},
        {QUrl::fromLocalFile(QStringLiteral("/Applications/Folder")), false},
        {QUrl::fromLocalFile(QStringLiteral("/applications/A.app")), false},
        {QUrl::fromLocalFile(home + QStringLiteral("/Applications/Mine.app")), true},
        {QUrl::fromLocalFile(home + QStringLiteral("/ApplicationsX/Mine.app")), false},
    };
    for (const auto& c : bundles)
        EXPECT_EQ(state.isTopLevelUserApplicationBundle(c.url), c.topLevel) << qPrintable(c.url.value_or(QUrl()).toString());

    platform::RunningApplication app;
    app.pid = 4000;
    app.bundleIdentifier = QStringLiteral("com.a");
    app.name = QStringLiteral("A");
    app.bundlePath = QStringLiteral("/Applications/A.app");
    EXPECT_TRUE(AppState::shouldTrackWorkspaceAutoQuitApplication(app));
    app.activationPolicy = platform::ActivationPolicy::Accessory;
    EXPECT_TRUE(AppState::shouldTrackWorkspaceAutoQuitApplication(app));
    app.activationPolicy = platform::ActivationPolicy::Prohibited;
    EXPECT_FALSE(AppState::shouldTrackWorkspaceAutoQuitApplication(app)) << "background-only, even with an identifier";
    app.activationPolicy = platform::ActivationPolicy::Regular;
    app.bundleIdentifier = AppState::ownBundleIdentifier();
    EXPECT_FALSE(AppState::shouldTrackWorkspaceAutoQuitApplication(app));
    app.bundleIdentifier = QStringLiteral("com.a");
    app.pid = qint32(QCoreApplication::applicationPid());
    EXPECT_FALSE(AppState::shouldTrackWorkspaceAutoQuitApplication(app));

    RunningAppInfo kept;
    EXPECT_FALSE(AppState::canKeepInDock(kept));
    kept.bundleURL = QUrl::fromLocalFile(QStringLiteral("/Applications/A.app"));
    EXPECT_TRUE(AppState::canKeepInDock(kept));
}

TEST(AppStateAutoQuitRules, AnApplicationsKeyIsTheOneItsExceptionIsStoredUnder)
{
    Harness h;
    enableAutoQuit(h, {{QStringLiteral("path:/Applications/A.app"), AutoQuitChoice::oneHour}});
    AppState& state = h.create();
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/Applications/./A.app"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/Applications/B.app"));
    const struct {
        std::optional<QString> bundle;
        std::optional<QUrl> url;
        std::optional<QString> key;
    } cases[] = {
        {QStringLiteral("com.a"), a, QStringLiteral("path:/Applications/A.app")}, // its exception's key, not the first
        {QStringLiteral("com.b"), b, QStringLiteral("bundle:com.b")},             // none stored: the first key
        {std::nullopt, b, QStringLiteral("path:/Applications/B.app")},
        {QString(), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state.autoQuitKey(c.bundle, c.url), c.key) << qPrintable(c.key.value_or(QStringLiteral("none")));
}
