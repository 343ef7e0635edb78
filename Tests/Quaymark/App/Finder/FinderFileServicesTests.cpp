#include "App/Finder/FinderFileServices.hpp"

#include "Files/WalkingFileNameSearch.hpp"
#include "Freedesktop/Files/FileManagerReveal.hpp"
#include "Freedesktop/Files/TrackerFileNameSearch.hpp"

#include "Support/PrivateBus.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

TEST(FinderFileServices, TheRealBackendsOnADisplayWithASessionBusElseTheWalk)
{
    platform::testing::PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "dbus-daemon is not installed";
    const QDBusConnection connected = bus.connect(QStringLiteral("finder-files-test"));
    ASSERT_TRUE(connected.isConnected());
    const QDBusConnection disconnected(QStringLiteral("finder-files-none"));
    struct Case {
        const char* what;
        bool realDisplay;
        QDBusConnection bus;
        bool usesIndex;
    };
    const Case cases[] = {
        {"a display and a bus", true, connected, true},
        {"no display", false, connected, false},
        {"no bus", true, disconnected, false},
    };
    for (const Case& c : cases) {
        const FinderFileServices chosen = FinderFileServices::choose(c.realDisplay, c.bus);
        EXPECT_EQ(dynamic_cast<platform::TrackerFileNameSearch*>(chosen.nameSearch.get()) != nullptr, c.usesIndex) << c.what;
        EXPECT_EQ(dynamic_cast<platform::WalkingFileNameSearch*>(chosen.nameSearch.get()) != nullptr, !c.usesIndex) << c.what;
        EXPECT_EQ(dynamic_cast<platform::FileManagerReveal*>(chosen.reveal.get()) != nullptr, c.usesIndex) << c.what;
    }
}

} // namespace
