#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"

#include "Quaymark/Views/Apps/RunningAppsFixtures.hpp"
#include "Services/Apps/ShadowrocketService.hpp"
#include "Stores/AutoQuit/AutoQuitCountdownClock.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using quaymark::testing::makeApp;
using quaymark::testing::RecordingRunningAppsState;
using Action = HorizontalAppHoverAction;

namespace {

// The central state with the quick actions and the countdown recorded.
class ActingState : public RecordingRunningAppsState {
public:
    QStringList calls;
    QSet<QString> forceQuitIDs;
    QSet<QString> newWindowApps;
    QHash<QString, double> progress;
    bool autoQuitApplies = true;
    AutoQuitCountdownClock clock;
    std::function<void()> pendingWindow;

    void quit(const RunningAppInfo& app) override { calls.append("quit " + app.id); }
    void forceQuit(const RunningAppInfo& app) override { calls.append("forceQuit " + app.id); }
    QSet<QString> forceQuitRequestedAppIDs() const override { return forceQuitIDs; }
    bool canShowNewWindowAction(const RunningAppInfo& app) const override { return newWindowApps.contains(app.id); }
    void newWindow(const RunningAppInfo& app, std::function<void()> done) override
    {
        calls.append("newWindow " + app.id);
        pendingWindow = std::move(done);
    }
    void toggleShadowrocketVPN() override { calls.append("vpn"); }
    std::optional<double> autoQuitProgress(const RunningAppInfo& app) const override
    {
        return progress.contains(app.id) ? std::optional(progress.value(app.id)) : std::nullopt;
    }
    RunningStatusLightState displayedRunningLightState(RunningStatusLightState s) const override
    {
        return s.kind == RunningStatusLightState::Kind::running && !autoQuitApplies ? RunningStatusLightState::dot() : s;
    }
    AutoQuitCountdownClock* autoQuitCountdownClock() const override { return const_cast<AutoQuitCountdownClock*>(&clock); }
};

class HorizontalTileStripActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        store = std::make_unique<QuaymarkConfigurationStore>(folder.filePath(QStringLiteral("configuration.json")));
        QuaymarkConfigurationStoreEnvironment::install(&root, store.get());
        RunningAppsViewCallbacks callbacks;
        callbacks.onHorizontalAppQuit = [this](const RunningAppInfo& app) { state.calls.append("onQuit " + app.id); };
        callbacks.onHorizontalNewWindow = [this](const RunningAppInfo& app) { state.calls.append("onNewWindow " + app.id); };
        strip = new HorizontalTileStrip(RunningAppsContentScope::horizontalOnly, &model, &state, callbacks, &root);
    }

    static QStringList ids(const QList<Action>& actions)
    {
        QStringList out;
        for (const auto& a : actions)
            out.append(a.id);
        return out;
    }

    QTemporaryDir folder;
    std::unique_ptr<QuaymarkConfigurationStore> store;
    QWidget root;
    ActingState state;
    RunningAppsListModel model;
    HorizontalTileStrip* strip = nullptr;
};

} // namespace

TEST_F(HorizontalTileStripActionsTest, ActionsFollowTheApplication)
{
    RunningAppInfo vpn = makeApp(ShadowrocketService::clientBundleIdentifier(), QStringLiteral("Shadowrocket"), 40);
    RunningAppInfo mail = makeApp(QStringLiteral("com.apple.mail"), QStringLiteral("Mail"), 12);
    RunningAppInfo stopped = mail;
    stopped.isRunning = false;
    state.newWindowApps = {mail.id};

    struct Case {
        RunningAppInfo app;
        bool forceRequested;
        QStringList ids;
        QString quitSymbol;
    };
    const Case cases[] = {
        {vpn, false, {vpn.id + ":vpn"}, {}},
        {stopped, false, {}, {}},
        {mail, false, {mail.id + ":newWindow", mail.id + ":quit"}, "power"},
        {mail, true, {mail.id + ":newWindow", mail.id + ":quit"}, "xmark.octagon.fill"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app.id.toStdString() + (c.forceRequested ? " force" : ""));
        state.forceQuitIDs = c.forceRequested ? QSet<QString>{c.app.id} : QSet<QString>{};
        const QList<Action> actions = strip->horizontalAppHoverActions(c.app);
        EXPECT_EQ(ids(actions), c.ids);
        if (c.quitSymbol.isEmpty())
            continue;
        const Action& quit = actions.last();
        EXPECT_EQ(quit.role, c.forceRequested ? Action::Role::forceQuit : Action::Role::quit);
        const auto* symbol = std::get_if<Action::Symbol>(&quit.kind);
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->systemName, c.quitSymbol);
        EXPECT_TRUE(symbol->isDestructive);
    }
}

TEST_F(HorizontalTileStripActionsTest, ActionsReachTheCentralState)
{
    RunningAppInfo mail = makeApp(QStringLiteral("com.apple.mail"), QStringLiteral("Mail"), 12);
    state.newWindowApps = {mail.id};
    QList<Action> actions = strip->horizontalAppHoverActions(mail);
    ASSERT_EQ(actions.size(), 2);

    // The force-quit set is read at the press, not when the card was made.
    state.forceQuitIDs = {mail.id};
    actions[1].action();
    EXPECT_EQ(state.calls, (QStringList{"onQuit " + mail.id, "forceQuit " + mail.id}));

    state.calls.clear();
    actions[0].action();
    EXPECT_EQ(state.calls, QStringList{"newWindow " + mail.id});
    ASSERT_TRUE(state.pendingWindow);
    state.pendingWindow();
    EXPECT_EQ(state.calls.last(), "onNewWindow " + mail.id) << "told once the window appeared";

    RunningAppInfo vpn = makeApp(ShadowrocketService::clientBundleIdentifier(), QStringLiteral("Shadowrocket"), 40);
    state.setShadowrocketConnected(true);
    const QList<Action> vpnActions = strip->horizontalAppHoverActions(vpn);
    ASSERT_EQ(vpnActions.size(), 1);
    const auto* toggle = std::get_if<Action::VpnToggle>(&vpnActions[0].kind);
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isOn);
    EXPECT_EQ(QSizeF(toggle->width, toggle->height), QSizeF(24, 12));
    vpnActions[0].action();
    EXPECT_EQ(state.calls.last(), "vpn");
}

TEST_F(HorizontalTileStripActionsTest, LightShowsDisconnectedThenCountdownThenRunning)
{
    RunningAppInfo vpn = makeApp(ShadowrocketService::clientBundleIdentifier(), QStringLiteral("Shadowrocket"), 40);
    RunningAppInfo mail = makeApp(QStringLiteral("com.apple.mail"), QStringLiteral("Mail"), 12);
    state.progress.insert(vpn.id, 0.3);
    state.progress.insert(mail.id, 0.4);
    using S = RunningStatusLightState;
    EXPECT_EQ(strip->runningStatusLight(vpn), S::disconnected());
    state.setShadowrocketConnected(true);
    EXPECT_EQ(strip->runningStatusLight(vpn), S::autoQuit(0.3));
    EXPECT_EQ(strip->runningStatusLight(mail), S::autoQuit(0.4));
    state.progress.clear();
    EXPECT_EQ(strip->runningStatusLight(mail), S::running());
    state.autoQuitApplies = false;
    EXPECT_EQ(strip->runningStatusLight(mail), S::dot());
}
