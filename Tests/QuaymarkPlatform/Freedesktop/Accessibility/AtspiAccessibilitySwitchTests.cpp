// The session's assistive-technology switch: AT-SPI's IsEnabled on a private session bus with the
// bus launcher (or a stand-in whose answers come when the test gives them), and GNOME's key in
// GSettings on a keyfile of the test's own.

#include "Freedesktop/Accessibility/AtspiAccessibilitySwitch.hpp"

#include "Support/FakeDesktopTools.hpp"
#include "Support/PrivateAtspiSession.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/X11TestServer.hpp"

#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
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

// The bus launcher's org.a11y.Status: each Get of IsEnabled is held until the test answers it;
// everything else is refused.
class HeldAtspiStatus final : public QDBusVirtualObject {
public:
    QList<QDBusMessage> held;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("Get") && message.arguments().value(1).toString() == QLatin1String("IsEnabled")) {
            message.setDelayedReply(true);
            held.append(message);
            return true;
        }
        return connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("Not here.")));
    }
};

QDBusMessage isEnabledAnswer(const QDBusMessage& get, bool enabled)
{
    return get.createReply(QVariant::fromValue(QDBusVariant(enabled)));
}

// Runs the event loop until a call through the launcher came back: all it sent before is handled.
bool roundTripThrough(const QDBusConnection& client)
{
    auto get = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                              QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({QStringLiteral("org.a11y.Status"), QStringLiteral("ScreenReaderEnabled")});
    QDBusPendingCallWatcher watcher(client.asyncCall(get));
    bool back = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&] { back = true; });
    return processEventsUntil([&] { return back; }, 60000);
}

TEST(AtspiAccessibilitySwitch, AnAnswerOlderThanTheLatestReadOrChangeIsDropped)
{
    enum class Newer { changeSignal, laterRead };
    for (const Newer newer : {Newer::changeSignal, Newer::laterRead}) {
        SCOPED_TRACE(newer == Newer::changeSignal ? "change signal" : "later read");
        HeldAtspiStatus status; // gone after the connection that serves it
        quaymark::platform::testing::PrivateBus bus;
        if (!bus.isUp())
            GTEST_SKIP() << "no private session bus";
        QDBusConnection launcher = bus.connect(QStringLiteral("held-launcher"));
        ASSERT_TRUE(launcher.registerVirtualObject(QStringLiteral("/org/a11y/bus"), &status));
        ASSERT_TRUE(launcher.registerService(QStringLiteral("org.a11y.Bus")));
        const QDBusConnection client = bus.connect(QStringLiteral("held-client"));
        AtspiAccessibilitySwitch::Options options;
        options.gsettings = QStringLiteral("false"); // no GNOME key: the tool always fails
        AtspiAccessibilitySwitch accessibilitySwitch(client, options);
        accessibilitySwitch.start();
        ASSERT_TRUE(processEventsUntil([&] { return status.held.size() == 1; }, 60000));

        // The switch goes off after the first read was asked.
        if (newer == Newer::changeSignal) {
            auto changed = QDBusMessage::createSignal(QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("PropertiesChanged"));
            changed << QStringLiteral("org.a11y.Status") << QVariantMap{{QStringLiteral("IsEnabled"), false}} << QStringList();
            ASSERT_TRUE(launcher.send(changed));
        } else {
            accessibilitySwitch.turnOn(); // refused; the switch reads again
            ASSERT_TRUE(processEventsUntil([&] { return status.held.size() == 2; }, 60000));
            ASSERT_TRUE(launcher.send(isEnabledAnswer(status.held.takeLast(), false)));
        }
        ASSERT_TRUE(processEventsUntil([&] { return accessibilitySwitch.busValue() == std::optional(false); }, 60000));

        // The first read's answer, from before, comes last.
        ASSERT_TRUE(launcher.send(isEnabledAnswer(status.held.takeFirst(), true)));
        ASSERT_TRUE(roundTripThrough(client));
        EXPECT_EQ(accessibilitySwitch.busValue(), std::optional(false));
        EXPECT_EQ(accessibilitySwitch.isOn(), std::optional(false));
    }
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
