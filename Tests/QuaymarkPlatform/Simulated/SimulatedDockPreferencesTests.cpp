// The simulated Dock's preferences: the stacks of the text a test sets, nothing for any other.
#include "Simulated/Workspace/SimulatedDockPreferences.hpp"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

namespace quaymark::platform {
namespace simulated_dock_tests {

TEST(SimulatedDockPreferences, TheStacksAreThoseOfTheTextSetAndNoneForOtherShapes)
{
    SimulatedDockPreferences dock;
    EXPECT_TRUE(dock.persistentOthers().isEmpty()) << "no preferences";
    dock.setPreferencesJson(R"({"persistent-others": [{"tile-data": {"arrangement": 2}}, 7]})");
    ASSERT_EQ(dock.persistentOthers().size(), 2);
    EXPECT_EQ(dock.persistentOthers().at(0).toObject().value("tile-data").toObject().value("arrangement").toInt(), 2);
    for (const char* other : {"", "not json", "[1, 2]", R"({"persistent-others": {"a": 1}})", R"({"persistent-apps": [1]})"}) {
        dock.setPreferencesJson(other);
        EXPECT_TRUE(dock.persistentOthers().isEmpty()) << other;
    }
    QByteArray large = R"({"persistent-others": [")";
    large += QByteArray(SimulatedDockPreferences::kMaximumPreferencesBytes, 'x');
    large += R"("]})";
    dock.setPreferencesJson(large);
    EXPECT_TRUE(dock.persistentOthers().isEmpty()) << "larger than the bound";
}

} // namespace simulated_dock_tests
} // namespace quaymark::platform
