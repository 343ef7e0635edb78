#include "Services/WindowPreviews/WindowPreviewInventoryService.hpp"

#include "Platform/Platform.hpp"
#include "Services/Accessibility/AXRemoteWindowResolver.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"
#include "Support/RequiredValue.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace quaymark::window_preview_inventory_demo_tests {

using platform::PermissionStatus;
using platform::PrivacyPermission;

// The program's inventory over the demo desktop: Terminal has a window on the shown Space, a
// minimised one and one on the second Space of the main display; Visual Studio Code one on a
// full-screen Space and one on the second Space.
class DemoInventory : public ::testing::Test {
protected:
    std::shared_ptr<platform::SimulatedDesktop> desktop = load();
    platform::Platform platform = desktop->platform();
    ManualClock clock;
    WindowPreviewInventoryService inventory{platform, nullptr, clock};

    static std::shared_ptr<platform::SimulatedDesktop> load()
    {
        auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
        return quaymark::test_checks::required(std::move(loaded), "the demo desktop");
    }
    static WindowPreviewTarget target(const char* name, qint32 pid)
    {
        return {QString::fromLatin1(name), QString::fromLatin1(name), std::nullopt, {pid}, false};
    }
    static QList<quint32> ids(const WindowPreviewInventoryScan& scan)
    {
        QList<quint32> result;
        for (const auto& snapshot : scan.snapshots)
            result.append(snapshot.id);
        return result;
    }
};

TEST_F(DemoInventory, ListsWindowsOfEverySpaceWithTheirStates)
{
    const auto terminal = inventory.scan(target("Terminal", 1188));
    ASSERT_EQ(ids(terminal), (QList<quint32>{8101, 8103, 8102}));
    EXPECT_TRUE(terminal.isAuthoritative);
    EXPECT_TRUE(terminal.snapshots[0].isCurrentWindow);
    EXPECT_TRUE(terminal.snapshots[0].isOnScreen);
    EXPECT_FALSE(terminal.snapshots[1].isOnScreen); // on Space 2
    EXPECT_TRUE(terminal.snapshots[2].isMinimized);

    const auto code = inventory.scan(target("Visual Studio Code", 1105));
    ASSERT_EQ(ids(code), (QList<quint32>{7101, 7102}));
    EXPECT_TRUE(code.snapshots[0].isFullscreen);
    EXPECT_EQ(code.snapshots[0].title, QStringLiteral("SimulatedDesktop.cpp — quaymark"));
    EXPECT_FALSE(code.snapshots[1].isFullscreen);
    EXPECT_FALSE(std::any_of(code.snapshots.cbegin(), code.snapshots.cend(), [](const auto& s) { return s.isCurrentWindow; }));
}

TEST_F(DemoInventory, FollowsASpaceSwitchAndAClosedWindow)
{
    ASSERT_TRUE(desktop->switchSpace(1, 2));
    const auto terminal = inventory.scan(target("Terminal", 1188));
    ASSERT_EQ(ids(terminal), (QList<quint32>{8101, 8103, 8102}));
    EXPECT_TRUE(terminal.snapshots[1].isCurrentWindow);
    EXPECT_EQ(inventory.liveness(target("Terminal", 1188), 8101), WindowPreviewWindowLiveness::live);

    ASSERT_TRUE(desktop->closeWindow(8101));
    EXPECT_EQ(inventory.liveness(target("Terminal", 1188), 8101), WindowPreviewWindowLiveness::destroyed);
    EXPECT_EQ(ids(inventory.scan(target("Terminal", 1188))), (QList<quint32>{8103, 8102}));
}

TEST_F(DemoInventory, WithoutServerStatesTheRemoteSearchFindsWindowsOnOtherSpaces)
{
    desktop->windowServer().setWindowStatesAvailable(false);
    const auto terminal = inventory.scan(target("Terminal", 1188));
    EXPECT_EQ(ids(terminal), (QList<quint32>{8101, 8103, 8102}));
    EXPECT_FALSE(terminal.isAuthoritative);
    ASSERT_TRUE(inventory.remoteResolver()->cursor(1188).has_value());
    EXPECT_EQ(inventory.remoteResolver()->cursor(1188)->candidateWindowIDs, QSet<quint32>{8103});
}

TEST_F(DemoInventory, WithoutScreenRecordingOnlyAccessibilityWindowsOfTheShownSpaces)
{
    desktop->setPermission(PrivacyPermission::ScreenRecording, PermissionStatus::Denied);
    const auto terminal = inventory.scan(target("Terminal", 1188));
    EXPECT_EQ(ids(terminal), (QList<quint32>{8101, 8102}));
    EXPECT_FALSE(terminal.isAuthoritative);
    EXPECT_TRUE(terminal.snapshots[0].isCurrentWindow);
}

TEST_F(DemoInventory, ScansOfSeveralThreadsAtOnceAgree)
{
    const auto expected = ids(inventory.scan(target("Terminal", 1188)));
    std::vector<QList<QList<quint32>>> results(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([this, t, &results] {
            for (int i = 0; i < 25; ++i)
                results[t].append(ids(inventory.scan(target(t % 2 ? "Terminal" : "Code", t % 2 ? 1188 : 1105))));
        });
    }
    for (auto& thread : threads)
        thread.join();
    const auto code = QList<quint32>{7101, 7102};
    for (std::size_t t = 0; t < results.size(); ++t) {
        for (const auto& result : results[t])
            EXPECT_EQ(result, t % 2 ? expected : code);
    }
}

} // namespace quaymark::window_preview_inventory_demo_tests
