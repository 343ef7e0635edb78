#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Views/AppLibrary/LockedProgramsRow.hpp"
#include "Views/MainPanel/PanelPreviewRuntimes.hpp"
#include "Views/MainPanel/PanelView.hpp"

#include <QApplication>
#include <QMenu>

using namespace quaymark;

namespace {

// The program on the demo desktop, where Full Disk Access is not granted.
class PanelPreviewsOnTheDemoDesktop : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop(&SystemClock::shared()));
        // Every permission the demo's programs need is granted, so that none starts out locked.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        ASSERT_NE(delegate->mainPanel(), nullptr);
        panel = &delegate->mainPanel()->panel();
        view = delegate->panelView();
        ASSERT_NE(view, nullptr);
        // The access probe the start-up began has ended: the snapshots a test applies stay.
        ASSERT_TRUE(waitUntil([&] { return !state->isRefreshingBrowserProgramPermissions(); }));
    }
    const RunningAppInfo* app(const QString& bundle) const
    {
        for (const auto& a : state->runningApps())
            if (a.bundleIdentifier == bundle)
                return &a;
        return nullptr;
    }
    BrowserProgramAccessSnapshot snapshot(const RunningAppInfo& a, BrowserProgramKind kind, BrowserProgramAccessState s) const
    {
        BrowserProgramAccessSnapshot result;
        result.programID = a.id;
        result.processID = a.pid;
        result.kind = kind;
        result.permissions = {QuaymarkPermission::accessibility()};
        if (isBrowserKind(kind))
            result.permissions.append(QuaymarkPermission::fullDiskAccess());
        result.state = s;
        result.accessGeneration = 1;
        return result;
    }
    LockedProgramsRow* lockedRow() const
    {
        return view->verticalListView() ? view->verticalListView()->lockedProgramsRow() : nullptr;
    }

    AppState* state = nullptr;
    PanelController* panel = nullptr;
    PanelView* view = nullptr;
};

TEST_F(PanelPreviewsOnTheDemoDesktop, LockedProgramsWaitInTheCardWhoseMenuStartsThePermissionFlow)
{
    const RunningAppInfo* chrome = app("com.google.Chrome");
    const RunningAppInfo* edge = app("com.microsoft.edgemac");
    const RunningAppInfo* dived = app("com.openai.dived");
    ASSERT_TRUE(chrome && edge && dived);
    ASSERT_NE(lockedRow(), nullptr);
    using S = BrowserProgramAccessState;
    state->applyBrowserProgramAccessSnapshots({
        {chrome->id, snapshot(*chrome, BrowserProgramKind::chrome, S::unlocked)},
        {edge->id, snapshot(*edge, BrowserProgramKind::edge, S::unlocked)},
        {dived->id, snapshot(*dived, BrowserProgramKind::dived, S::unlocked)},
    });
    QCoreApplication::processEvents();
    EXPECT_FALSE(lockedRow()->isVisibleTo(view)) << "nothing locked yet";

    state->applyBrowserProgramAccessSnapshots({
        {chrome->id, snapshot(*chrome, BrowserProgramKind::chrome, S::locked)},
        {edge->id, snapshot(*edge, BrowserProgramKind::edge, S::needsRestart)},
        {dived->id, snapshot(*dived, BrowserProgramKind::dived, S::checking)},
    });
    QCoreApplication::processEvents();
    LockedProgramsRow* row = lockedRow();
    ASSERT_TRUE(row->isVisibleTo(view));
    EXPECT_EQ(row->titleText(), "Show Tabs and Conversations");
    EXPECT_TRUE(row->isEnabled());
    QStringList locked;
    for (const auto& a : row->apps())
        locked << a.name;
    EXPECT_EQ(locked.size(), 3);
    EXPECT_FALSE(view->listModel()->block(chrome->id)) << "a locked program has no rows of its own";

    row->click();
    QMenu* menu = row->menu();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (const QAction* action : menu->actions())
        titles << action->text();
    EXPECT_EQ(titles.size(), 3);
    EXPECT_TRUE(titles.contains("Chrome Tabs"));
    EXPECT_TRUE(titles.contains("Edge Tabs"));
    EXPECT_TRUE(titles.contains("Dived Conversations"));

    // Full Disk Access goes away: the flow the menu starts finds it missing.
    desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Denied);
    FullDiskAccessSnapshot withdrawn;
    withdrawn.systemStatus = platform::PermissionStatus::Denied;
    withdrawn.effectiveState = FullDiskAccessEffectiveState::unavailable;
    withdrawn.generation = fullDiskAccessStore.snapshot().generation + 1;
    fullDiskAccessStore.apply(withdrawn);
    QAction* edgeTabs = menu->actions()[titles.indexOf("Edge Tabs")];
    edgeTabs->trigger();
    const auto& pending = state->permissionFlow()->pendingRequest();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->featureName, "Edge Tabs");
    EXPECT_EQ(pending->permissions,
              (QList<QuaymarkPermission>{QuaymarkPermission::accessibility(), QuaymarkPermission::fullDiskAccess()}));
    scheduler.advance(Duration(0));
    EXPECT_TRUE(state->permissionFlow()->missingPermissions().contains(QuaymarkPermission::fullDiskAccess()));
    menu->close();

    // Unlocked programs leave the card; with none left it goes.
    state->applyBrowserProgramAccessSnapshots({
        {chrome->id, snapshot(*chrome, BrowserProgramKind::chrome, S::unlocked)},
        {edge->id, snapshot(*edge, BrowserProgramKind::edge, S::unlocked)},
        {dived->id, snapshot(*dived, BrowserProgramKind::dived, S::unlocked)},
    });
    QCoreApplication::processEvents();
    EXPECT_FALSE(lockedRow()->isVisibleTo(view));
    EXPECT_TRUE(view->listModel()->block(chrome->id));
}

TEST_F(PanelPreviewsOnTheDemoDesktop, APreviewWindowKeepsThePanelShownUntilItIsNoLongerActive)
{
    ASSERT_NE(view->previewRuntimes(), nullptr) << "the preview runtimes follow the panel";
    EXPECT_EQ(view->previewRuntimes()->lastTabPreviewCondition(), TabPreviewRuntimeCondition::active);
    // Start-up showed the panel; every reason goes.
    for (const PanelDisplayReason& reason : PanelDisplayReasons(panel->displayReasons()))
        panel->hide(reason, false, false);
    QCoreApplication::processEvents();
    ASSERT_FALSE(panel->isShown());
    EXPECT_EQ(view->previewRuntimes()->lastTabPreviewCondition(), TabPreviewRuntimeCondition::parked);

    // A preview window (the settings window reports itself so) keeps the panel shown.
    panel->setPreviewWindowActive(true, QStringLiteral("demoPreview"), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->displayReasons().contains(PanelDisplayReason::previewWindow("demoPreview")));
    EXPECT_TRUE(panel->isShown());
    EXPECT_EQ(view->previewRuntimes()->lastTabPreviewCondition(), TabPreviewRuntimeCondition::active);

    // No longer active: the panel goes.
    panel->setPreviewWindowActive(false, QStringLiteral("demoPreview"), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->displayReasons().contains(PanelDisplayReason::previewWindow("demoPreview")));
    EXPECT_TRUE(panel->displayReasons().isEmpty());
    EXPECT_FALSE(panel->isShown());
}

} // namespace
