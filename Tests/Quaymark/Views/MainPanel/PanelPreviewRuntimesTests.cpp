#include "Views/MainPanel/PanelPreviewRuntimes.hpp"

#include <gtest/gtest.h>

#include <QStringList>

using namespace quaymark;

namespace {

// The drawers, sessions and recorder as the rules drive them: every call in order, and the
// runtime's resulting condition.
class RecordingPreviewRuntime final : public PanelPreviewRuntimeSeam {
public:
    QStringList calls;
    bool tabWindow = false;
    bool tabSessionOpen = false;
    bool recorderRunning = false;
    bool recorderParked = false;
    bool windowSessionOpen = false;

    bool tabPreviewDrawerHasWindow() const override { return tabWindow; }
    void makeTabPreviewDrawerWindow() override
    {
        calls << "makeTabWindow";
        tabWindow = true;
    }
    void openTabPreviewSession() override
    {
        calls << (tabWindow ? "openTabSession" : "openTabSession-withoutWindow");
        tabSessionOpen = true;
    }
    void startTabPreviewRecorder() override
    {
        calls << "startRecorder";
        recorderRunning = true;
        recorderParked = false;
    }
    void feedTabPreviewTargets() override { calls << "feed"; }
    void closeTabPreviewDrawer() override { calls << "closeTabDrawer"; }
    void closeTabPreviewSession() override
    {
        calls << "closeTabSession";
        tabSessionOpen = false;
    }
    void stopTabPreviewRecorder(bool clearCache) override
    {
        calls << (clearCache ? "stopRecorder-clearing" : "stopRecorder");
        recorderRunning = false;
    }
    void closeTabPreviewWithMainPanel() override
    {
        calls << "closeTabWithPanel";
        tabSessionOpen = false;
        recorderParked = recorderRunning;
    }
    void openWindowPreview(const QList<RunningAppInfo>& apps) override
    {
        calls << QStringLiteral("openWindowPreview:%1").arg(apps.size());
        windowSessionOpen = true;
    }
    void closeWindowPreviewDrawer(bool immediately) override
    {
        calls << (immediately ? "closeWindowDrawer-immediately" : "closeWindowDrawer");
    }
    void closeWindowPreviewSession() override
    {
        calls << "closeWindowSession";
        windowSessionOpen = false;
    }
    void disableWindowPreview() override
    {
        calls << "disableWindowPreview";
        windowSessionOpen = false;
    }
};

class PanelPreviewRuntimesTest : public ::testing::Test {
protected:
    PanelPreviewRuntimesTest()
        : runtimes(seam, {[this] { return conditions; }, [this] { return apps; }})
    {
        apps = {RunningAppInfo{}, RunningAppInfo{}};
    }
    void showPanel()
    {
        conditions.panelShowing = true;
        runtimes.panelDidShow();
    }
    void hidePanel()
    {
        conditions.panelShowing = false;
        runtimes.panelDidHide();
    }
    void change(bool PanelPreviewConditions::*setting, bool value)
    {
        conditions.*setting = value;
        runtimes.settingsMayHaveChanged();
    }

    PanelPreviewConditions conditions;
    QList<RunningAppInfo> apps;
    RecordingPreviewRuntime seam;
    PanelPreviewRuntimes runtimes;
};

TEST(PanelPreviewRules, TheRuntimeConditionFollowsTheFourInputs)
{
    struct Case {
        bool module, tabs, running, showing;
        TabPreviewRuntimeCondition condition;
        bool windowPreviews; // with window previews enabled
    };
    using C = TabPreviewRuntimeCondition;
    const Case cases[] = {
        {true, true, true, true, C::active, true},
        {true, true, true, false, C::parked, false},
        {true, true, false, true, C::parked, false},
        {true, false, true, true, C::shutDown, true},
        {false, true, true, true, C::shutDown, true},
        {false, false, false, false, C::shutDown, false},
    };
    for (const auto& c : cases) {
        PanelPreviewConditions conditions{c.module, true, c.tabs, c.running, c.showing};
        EXPECT_EQ(PanelPreviewRules::tabPreviewCondition(conditions), c.condition)
            << c.module << c.tabs << c.running << c.showing;
        EXPECT_EQ(PanelPreviewRules::windowPreviewsWanted(conditions), c.windowPreviews);
        conditions.windowPreviewEnabled = false;
        EXPECT_FALSE(PanelPreviewRules::windowPreviewsWanted(conditions));
    }
}

TEST_F(PanelPreviewRuntimesTest, InsertedWhileHiddenParksThenTheFirstShowMakesTheWindowBeforeTheSession)
{
    runtimes.contentInserted();
    EXPECT_EQ(seam.calls, QStringList{"closeTabWithPanel"}) << "hidden: no window previews, tab runtime parked";
    seam.calls.clear();

    showPanel();
    EXPECT_EQ(seam.calls,
              (QStringList{"openWindowPreview:2", "makeTabWindow", "openTabSession", "startRecorder", "feed"}));
    EXPECT_EQ(runtimes.lastTabPreviewCondition(), TabPreviewRuntimeCondition::active);

    // Shown again: the window exists and is not made twice.
    seam.calls.clear();
    showPanel();
    EXPECT_EQ(seam.calls, (QStringList{"openWindowPreview:2", "openTabSession", "startRecorder", "feed"}));
}

TEST_F(PanelPreviewRuntimesTest, HidingParksTheRecorderWithoutStoppingIt)
{
    runtimes.contentInserted();
    showPanel();
    seam.calls.clear();
    hidePanel();
    EXPECT_EQ(seam.calls, (QStringList{"closeWindowDrawer", "closeWindowSession", "closeTabWithPanel"}));
    EXPECT_TRUE(seam.recorderRunning);
    EXPECT_TRUE(seam.recorderParked);
    EXPECT_FALSE(seam.tabSessionOpen);
    EXPECT_EQ(runtimes.lastTabPreviewCondition(), TabPreviewRuntimeCondition::parked);
}

TEST_F(PanelPreviewRuntimesTest, SwitchingTheSettingsWhileShownShutsDownParksAndRestarts)
{
    runtimes.contentInserted();
    showPanel();

    struct Step {
        bool PanelPreviewConditions::*setting;
        bool value;
        QStringList calls;
        TabPreviewRuntimeCondition condition;
    };
    using C = TabPreviewRuntimeCondition;
    const Step steps[] = {
        {&PanelPreviewConditions::browserTabPreviewEnabled, false, {"closeTabDrawer", "closeTabSession", "stopRecorder"}, C::shutDown},
        {&PanelPreviewConditions::browserTabPreviewEnabled, true, {"openTabSession", "startRecorder", "feed"}, C::active},
        {&PanelPreviewConditions::browserModuleEnabled, false, {"closeTabDrawer", "closeTabSession", "stopRecorder"}, C::shutDown},
        {&PanelPreviewConditions::browserModuleEnabled, true, {"openTabSession", "startRecorder", "feed"}, C::active},
        {&PanelPreviewConditions::showRunningApps, false, {"closeTabWithPanel"}, C::parked},
        {&PanelPreviewConditions::showRunningApps, true, {"openTabSession", "startRecorder", "feed"}, C::active},
        {&PanelPreviewConditions::windowPreviewEnabled, false, {"disableWindowPreview"}, C::active},
        {&PanelPreviewConditions::windowPreviewEnabled, true, {"openWindowPreview:2"}, C::active},
    };
    for (const auto& step : steps) {
        seam.calls.clear();
        change(step.setting, step.value);
        EXPECT_EQ(seam.calls, step.calls) << step.value;
        EXPECT_EQ(runtimes.lastTabPreviewCondition(), step.condition);
    }
    // A store change that touched none of the switches does nothing.
    seam.calls.clear();
    runtimes.settingsMayHaveChanged();
    EXPECT_TRUE(seam.calls.isEmpty());
    EXPECT_TRUE(seam.recorderRunning);
}

TEST_F(PanelPreviewRuntimesTest, TabInventoryChangesFeedOnlyAWantedRuntime)
{
    runtimes.contentInserted();
    seam.calls.clear();
    runtimes.browserTabSnapshotRevisionChanged();
    EXPECT_TRUE(seam.calls.isEmpty()) << "hidden: nothing ingested";

    showPanel();
    seam.calls.clear();
    runtimes.browserTabSnapshotRevisionChanged();
    EXPECT_EQ(seam.calls, QStringList{"feed"}) << "fed without starting or re-creating anything";
}

TEST_F(PanelPreviewRuntimesTest, WithoutRunningAppsTheWindowPreviewSessionIsNotOpened)
{
    conditions.showRunningApps = false;
    runtimes.contentInserted();
    showPanel();
    EXPECT_FALSE(seam.windowSessionOpen);
    EXPECT_FALSE(seam.calls.contains("openWindowPreview:2"));

    // With window previews off, a hide still closes the drawer and the session.
    change(&PanelPreviewConditions::windowPreviewEnabled, false);
    seam.calls.clear();
    hidePanel();
    EXPECT_EQ(seam.calls, (QStringList{"closeWindowDrawer", "closeWindowSession", "closeTabWithPanel"}));
}

TEST_F(PanelPreviewRuntimesTest, RemovingTheContentDisablesWindowPreviewsAndParksAndNotificationsAfterwardsDoNothing)
{
    runtimes.contentInserted();
    showPanel();
    seam.calls.clear();
    runtimes.contentRemoved();
    EXPECT_EQ(seam.calls, (QStringList{"disableWindowPreview", "closeTabWithPanel"}));
    seam.calls.clear();
    showPanel();
    hidePanel();
    change(&PanelPreviewConditions::browserModuleEnabled, false);
    EXPECT_TRUE(seam.calls.isEmpty());
}

} // namespace
