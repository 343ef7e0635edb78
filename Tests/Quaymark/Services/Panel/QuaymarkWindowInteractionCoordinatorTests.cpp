#include "Services/Panel/QuaymarkWindowInteractionCoordinator.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

TEST(QuaymarkWindowInteractionCoordinatorTest, TheLastRemovalMakesSupervisionWaitForAReturn)
{
    QuaymarkWindowInteractionCoordinator coordinator;
    coordinator.addWindow(QStringLiteral("shortcutEditor"));
    coordinator.addWindow(QStringLiteral("settings"));
    coordinator.removeWindow(QStringLiteral("shortcutEditor"));
    EXPECT_TRUE(coordinator.hasActiveWindows());
    EXPECT_FALSE(coordinator.waitsForQuaymarkSurfaceReturn);

    coordinator.removeWindow(QStringLiteral("settings"));
    EXPECT_FALSE(coordinator.hasActiveWindows());
    EXPECT_TRUE(coordinator.waitsForQuaymarkSurfaceReturn);

    // Removing what is not registered does not raise the flag again once it was cleared.
    coordinator.waitsForQuaymarkSurfaceReturn = false;
    coordinator.removeWindow(QStringLiteral("settings"));
    EXPECT_FALSE(coordinator.waitsForQuaymarkSurfaceReturn);

    // A window that opens clears a pending wait.
    coordinator.waitsForQuaymarkSurfaceReturn = true;
    coordinator.addWindow(QStringLiteral("shortcutEditor"));
    EXPECT_FALSE(coordinator.waitsForQuaymarkSurfaceReturn);
    EXPECT_EQ(coordinator.activeWindowIDs, QSet<QString>({QStringLiteral("shortcutEditor")}));
}

} // namespace
} // namespace quaymark
