// The session's assistive-technology switch: AT-SPI's IsEnabled on a private session bus with the
// bus launcher, and GNOME's key in GSettings on a keyfile of the test's own.

#include "Freedesktop/Accessibility/AtspiAccessibilitySwitch.hpp"

#include "Support/FakeDesktopTools.hpp"
#include "Support/PrivateAtspiSession.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/X11TestServer.hpp"

#include <QProcess>

#include <gtest/gtest.h>

using namespace quaymark::platform;
using quaymark::testing::processEventsUntil;

namespace {

bool setGnomeKey(const quaymark::tool_fakes::PrivateGsettings& gsettings, bool on)
{
    QProcess tool;
    tool.setEnvironment(gsettings.environment());
    tool.start(QStringLiteral("gsettings"), {QStringLiteral("set"), AtspiAccessibilitySwitch::gnomeSchema,
                                             AtspiAccessibilitySwitch::gnomeKey, on ? QStringLiteral("true") : QStringLiteral("false")});
    return tool.waitForFinished(30000) && tool.exitCode() == 0;
}

AtspiAccessibilitySwitch::Options switchOptions(const quaymark::tool_fakes::PrivateGsettings& gsettings)
{
    AtspiAccessibilitySwitch::Options options;
    options.environment = gsettings.environment();
    options.timeout = std::chrono::seconds(30);
    return options;
}

TEST(AtspiAccessibilitySwitch, WithoutABusLauncherGnomesKeySays)
{
    quaymark::tool_fakes::PrivateGsettings gsettings;
    if (!gsettings.ok)
        GTEST_SKIP() << "no gsettings with GNOME's interface schema (scripts/bootstrap installs gsettings-desktop-schemas)";
    quaymark::platform::testing::PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "no private session bus";
    const QDBusConnection connection = bus.connect(QStringLiteral("switch-without-launcher"));
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        ASSERT_TRUE(setGnomeKey(gsettings, on));
        AtspiAccessibilitySwitch accessibilitySwitch(connection, switchOptions(gsettings));
        accessibilitySwitch.start();
        ASSERT_TRUE(processEventsUntil([&] { return accessibilitySwitch.isOn().has_value(); }, 60000));
        EXPECT_EQ(accessibilitySwitch.isOn(), std::optional(on));
        EXPECT_FALSE(accessibilitySwitch.busValue().has_value());
    }
}

TEST(AtspiAccessibilitySwitch, TurningOnSetsBothAndAChangeOfTheBusReadsTheKeyAgain)
{
    quaymark::testing::PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb";
    quaymark::tool_fakes::PrivateGsettings gsettings;
    if (!gsettings.ok)
        GTEST_SKIP() << "no gsettings with GNOME's interface schema";
    quaymark::testing::PrivateAtspiSession session(server.display(), /*enabled*/ false);
    if (!session.isUp())
        GTEST_SKIP() << session.skipReason().toStdString();
    AtspiAccessibilitySwitch accessibilitySwitch(session.sessionBus(), switchOptions(gsettings));
    int changes = 0;
    QObject::connect(&accessibilitySwitch, &AccessibilitySwitch::changed, [&] { ++changes; });
    accessibilitySwitch.start();
    ASSERT_TRUE(processEventsUntil([&] { return accessibilitySwitch.busValue() && accessibilitySwitch.gnomeValue(); }, 60000));
    EXPECT_EQ(accessibilitySwitch.isOn(), std::optional(false));
    EXPECT_EQ(changes, 1); // unknown to off

    accessibilitySwitch.turnOn();
    ASSERT_TRUE(processEventsUntil([&] { return session.isEnabled() == std::optional(true); }, 60000));
    ASSERT_TRUE(processEventsUntil([&] { return gsettings.keyfile().contains("toolkit-accessibility=true"); }, 60000))
        << gsettings.keyfile().constData();
    ASSERT_TRUE(processEventsUntil([&] {
        return accessibilitySwitch.busValue() == std::optional(true) && accessibilitySwitch.gnomeValue() == std::optional(true);
    }, 60000));
    EXPECT_EQ(accessibilitySwitch.isOn(), std::optional(true));

    // Both turned off outside; the bus's change has the key read again.
    ASSERT_TRUE(setGnomeKey(gsettings, false));
    ASSERT_TRUE(session.setEnabled(false));
    ASSERT_TRUE(processEventsUntil([&] { return accessibilitySwitch.isOn() == std::optional(false); }, 60000))
        << "bus " << accessibilitySwitch.busValue().value_or(true) << " key " << accessibilitySwitch.gnomeValue().value_or(true);
}

} // namespace
