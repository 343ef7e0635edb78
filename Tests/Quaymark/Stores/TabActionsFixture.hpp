#pragma once

#include "AppStateTestSupport.hpp"

#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>

namespace appstatetest {

inline FullDiskAccessSnapshot tabActionsSnapshot(FullDiskAccessEffectiveState state)
{
    FullDiskAccessSnapshot s;
    s.effectiveState = state;
    s.systemStatus = state == FullDiskAccessEffectiveState::effective ? platform::PermissionStatus::Allowed
                                                                        : platform::PermissionStatus::Denied;
    s.generation = 1;
    return s;
}

// A central state whose permission gate runs through a real coordinator on the simulated desktop;
// Chrome, Accessibility and Full Disk Access start granted. Beeps, alerts and opened permission
// pages are counted.
struct TabActionsFixture : ::testing::Test {
    Harness h;
    FullDiskAccessSnapshotStore fullDiskAccess;
    std::shared_ptr<PermissionFlowCoordinator> flow;
    int beeps = 0;
    QStringList alertTitles;
    QStringList alertMessages;
    QList<int> alertButtonCounts;
    QStringList openedPagesFor;

    void SetUp() override
    {
        h.desktop->setAutomationPermission(QStringLiteral("com.google.Chrome"), platform::PermissionStatus::Allowed);
        fullDiskAccess.apply(tabActionsSnapshot(FullDiskAccessEffectiveState::effective));
        const platform::Platform served = h.desktop->platform();
        flow = std::make_shared<PermissionFlowCoordinator>(PermissionFlowCoordinator::Dependencies{
            served.permissions, served.accessibility, &fullDiskAccess, &h.scheduler,
            [this](const PermissionActionRequest& r) { openedPagesFor.append(r.featureName); }});
        h.beforeCreate = [this](AppState::Environment& env) {
            env.permissionFlow = flow;
            env.fullDiskAccessStore = &fullDiskAccess;
            env.beep = [this] { ++beeps; };
            env.runModalAlert = [this](QMessageBox& box) {
                alertTitles.append(box.text());
                alertMessages.append(box.informativeText());
                alertButtonCounts.append(int(box.buttons().size()));
                return 0;
            };
        };
        h.create();
    }
    AppState& state() { return *h.state; }
    const TabActionValues& values() { return h.state->tabActionValues(); }
    // Lets the coordinator's check run.
    void settle() { h.advance(Duration(0)); }
    void denyChrome() { h.desktop->setAutomationPermission(QStringLiteral("com.google.Chrome"), platform::PermissionStatus::Denied); }

    // Through the gate with a granted check, which confirms the cache.
    void confirmCache()
    {
        bool ran = false;
        state().runAfterChromeAutomationPermission(QStringLiteral("Select Tab"), true, PermissionResumePolicy::automaticOnce,
                                                   {}, {}, [&] { ran = true; });
        settle();
        ASSERT_TRUE(ran);
        ASSERT_TRUE(values().chromeAutomationPermissionCache.isConfirmed);
    }
};

} // namespace appstatetest
