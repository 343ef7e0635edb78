#include "Freedesktop/Settings/GsettingsColorSchemeFollower.hpp"
#include "Freedesktop/Settings/PortalDesktopAppearance.hpp"
#include "Simulated/SimulatedDesktopAppearance.hpp"

#include "QuaymarkPlatform/FakeSettingsPortal.hpp"
#include "Support/PrivateBus.hpp"
#include "QuaymarkPlatform/SignalLog.hpp"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMetaType>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quaymark::platform;
using namespace quaymark::portal_test;

namespace {

const QString appearance = PortalAppearanceSettings::appearanceNamespace;
const QString gnome = PortalAppearanceSettings::gnomeInterfaceNamespace;
const QString kde = PortalAppearanceSettings::kdeGlobalsNamespace;

QVariant accentValue(double red, double green, double blue)
{
    return QVariant::fromValue(AccentTriple{red, green, blue});
}

TEST(PortalAppearanceSettings, KeysBecomePreferences)
{
    struct Case {
        const char* what;
        QList<std::tuple<QString, QString, QVariant>> values;
        AppearancePreferences expected;
    };
    const Case cases[] = {
        {"nothing read", {}, {}},
        {"prefer dark", {{appearance, "color-scheme", 1u}}, {.colorScheme = ColorScheme::Dark}},
        {"prefer light", {{appearance, "color-scheme", 2u}}, {.colorScheme = ColorScheme::Light}},
        {"no preference", {{appearance, "color-scheme", 0u}}, {}},
        {"a value inside a variant", {{appearance, "color-scheme", QVariant::fromValue(QDBusVariant(1u))}}, {.colorScheme = ColorScheme::Dark}},
        {"wrong type", {{appearance, "color-scheme", QStringLiteral("dark")}}, {}},
        {"reduced motion", {{appearance, "reduced-motion", 1u}}, {.reducesMotion = true}},
        {"no motion preference", {{appearance, "reduced-motion", 0u}}, {.reducesMotion = false}},
        {"GNOME animations off", {{gnome, "enable-animations", false}}, {.reducesMotion = true}},
        {"GNOME animations on", {{gnome, "enable-animations", true}}, {.reducesMotion = false}},
        {"either source asks", {{appearance, "reduced-motion", 0u}, {gnome, "enable-animations", false}}, {.reducesMotion = true}},
        {"KDE animation factor 0", {{kde, "AnimationDurationFactor", QStringLiteral("0")}}, {.reducesMotion = true}},
        {"KDE animation factor 0.5", {{kde, "AnimationDurationFactor", 0.5}}, {.reducesMotion = false}},
        {"higher contrast", {{appearance, "contrast", 1u}}, {.increasesContrast = true}},
        {"some other namespace", {{"org.example", "color-scheme", 1u}}, {}},
    };
    for (const auto& c : cases) {
        PortalAppearanceSettings settings;
        for (const auto& [ns, key, value] : c.values)
            settings.take(ns, key, value);
        EXPECT_EQ(settings.preferences(), c.expected) << c.what;
    }
}

TEST(PortalAppearanceSettings, TakingTellsWhetherAnythingChanged)
{
    PortalAppearanceSettings settings;
    EXPECT_TRUE(settings.take(appearance, "color-scheme", 1u));
    EXPECT_FALSE(settings.take(appearance, "color-scheme", 1u));
    EXPECT_FALSE(settings.take(appearance, "unknown-key", 1u));
    EXPECT_TRUE(settings.take(appearance, "color-scheme", QStringLiteral("garbage"))); // forgotten
    EXPECT_EQ(settings.colorScheme, std::nullopt);
}

using quaymark::platform::testing::PrivateBus;

class PortalDesktopAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qDBusRegisterMetaType<AccentTriple>();
        if (!bus.isUp())
            GTEST_SKIP() << "dbus-daemon is not installed";
        server = bus.connect(QStringLiteral("portal-test-server"));
        client = bus.connect(QStringLiteral("portal-test-client"));
        ASSERT_TRUE(server.isConnected());
        ASSERT_TRUE(client.isConnected());
    }

    void offerPortal()
    {
        ASSERT_TRUE(server.registerObject(PortalDesktopAppearance::objectPath, &portal,
                                          QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals));
        ASSERT_TRUE(server.registerService(PortalDesktopAppearance::service));
    }

    template <typename Predicate>
    static bool eventually(Predicate predicate)
    {
        return QTest::qWaitFor(predicate, 5000);
    }

    PrivateBus bus;
    QDBusConnection server{QString()};
    QDBusConnection client{QString()};
    FakeSettingsPortal portal;
};

TEST_F(PortalDesktopAppearanceTest, ReadsTheDesktopAtStartAndFollowsItsChanges)
{
    portal.values = {{appearance + " color-scheme", 1u},
                     {appearance + " contrast", 1u},
                     {appearance + " accent-color", accentValue(0.2, 0.4, 0.6)},
                     {gnome + " enable-animations", false}};
    offerPortal();
    PortalDesktopAppearance desktop(client);
    SignalLog<> changed(&desktop, &DesktopAppearance::changed);

    ASSERT_TRUE(eventually([&] { return desktop.preferences().accentColor.has_value(); }));
    ASSERT_TRUE(eventually([&] { return desktop.preferences().reducesMotion.has_value(); }));
    AppearancePreferences preferences = desktop.preferences();
    EXPECT_EQ(preferences.colorScheme, ColorScheme::Dark);
    EXPECT_EQ(preferences.increasesContrast, true);
    EXPECT_EQ(preferences.reducesMotion, true);
    EXPECT_EQ(preferences.accentColor, QColor::fromRgbF(0.2f, 0.4f, 0.6f));
    EXPECT_GE(changed.count(), 1);

    changed.clear();
    portal.change(appearance, "color-scheme", 2u);
    ASSERT_TRUE(eventually([&] { return desktop.preferences().colorScheme == ColorScheme::Light; }));
    EXPECT_EQ(changed.count(), 1);
    portal.change(gnome, "enable-animations", true);
    ASSERT_TRUE(eventually([&] { return desktop.preferences().reducesMotion == false; }));
    // A key the program does not read is no change.
    portal.change(gnome, "font-name", QStringLiteral("Cantarell 11"));
    portal.change(appearance, "color-scheme", 1u);
    ASSERT_TRUE(eventually([&] { return desktop.preferences().colorScheme == ColorScheme::Dark; }));
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(PortalDesktopAppearanceTest, PortalsWithoutReadOneAreReadThroughRead)
{
    portal.hasReadOne = false;
    portal.values = {{appearance + " color-scheme", 1u}, {appearance + " reduced-motion", 1u}};
    offerPortal();
    PortalDesktopAppearance desktop(client);
    ASSERT_TRUE(eventually([&] { return desktop.preferences().reducesMotion.has_value(); }));
    ASSERT_TRUE(eventually([&] { return desktop.preferences().colorScheme != ColorScheme::Unknown; }));
    EXPECT_EQ(desktop.preferences().colorScheme, ColorScheme::Dark);
    EXPECT_EQ(desktop.preferences().reducesMotion, true);
}

TEST_F(PortalDesktopAppearanceTest, WhatThePortalLeavesOpenComesFromTheFallback)
{
    auto fallback = std::make_shared<SimulatedDesktopAppearance>(AppearancePreferences{.colorScheme = ColorScheme::Dark});
    portal.values = {{appearance + " color-scheme", 0u}, {gnome + " enable-animations", false}};
    offerPortal();
    PortalDesktopAppearance desktop(client, fallback);
    ASSERT_TRUE(eventually([&] { return desktop.preferences().reducesMotion.has_value(); }));
    // "No preference" from the portal: the fallback's scheme.
    EXPECT_EQ(desktop.preferences().colorScheme, ColorScheme::Dark);
    EXPECT_EQ(desktop.preferences().reducesMotion, true);

    SignalLog<> changed(&desktop, &DesktopAppearance::changed);
    fallback->setColorScheme(ColorScheme::Light);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(desktop.preferences().colorScheme, ColorScheme::Light);
    // The portal's own answer wins over the fallback once it has one.
    portal.change(appearance, "color-scheme", 1u);
    ASSERT_TRUE(eventually([&] { return desktop.preferences().colorScheme == ColorScheme::Dark; }));
    fallback->setColorScheme(ColorScheme::Light);
    EXPECT_EQ(desktop.preferences().colorScheme, ColorScheme::Dark);
}

TEST_F(PortalDesktopAppearanceTest, WithoutAPortalOnTheBusOnlyTheFallbackSpeaks)
{
    auto fallback = std::make_shared<SimulatedDesktopAppearance>(AppearancePreferences{.colorScheme = ColorScheme::Light});
    PortalDesktopAppearance desktop(client, fallback);
    EXPECT_EQ(desktop.preferences(), fallback->preferences());
    SignalLog<> changed(&desktop, &DesktopAppearance::changed);
    fallback->setColorScheme(ColorScheme::Dark);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(desktop.preferences().colorScheme, ColorScheme::Dark);

    PortalDesktopAppearance unconnected{QDBusConnection(QStringLiteral("no such connection")), fallback};
    EXPECT_EQ(unconnected.preferences().colorScheme, ColorScheme::Dark);
}

// The light or dark the program wrote to the desktop's settings counts where no portal tells of it
// (over the fallback), and never over what a portal says.
TEST_F(PortalDesktopAppearanceTest, TheSchemeTheProgramWroteCountsWhileNoPortalSpeaksOfIt)
{
    auto fallback = std::make_shared<SimulatedDesktopAppearance>(AppearancePreferences{.colorScheme = ColorScheme::Light});
    PortalDesktopAppearance alone(client, fallback);
    SignalLog<> changed(&alone, &DesktopAppearance::changed);
    alone.takeWrittenColorScheme(ColorScheme::Dark);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(alone.preferences().colorScheme, ColorScheme::Dark);
    alone.takeWrittenColorScheme(ColorScheme::Light);
    EXPECT_EQ(alone.preferences().colorScheme, ColorScheme::Light);
    EXPECT_EQ(changed.count(), 2);

    portal.values = {{appearance + " color-scheme", 2u}};
    offerPortal();
    PortalDesktopAppearance answered(client, fallback);
    ASSERT_TRUE(eventually([&] { return answered.portalSettings().colorScheme.has_value(); }));
    answered.takeWrittenColorScheme(ColorScheme::Dark);
    EXPECT_EQ(answered.preferences().colorScheme, ColorScheme::Light) << "the portal's answer wins";
}

// The scheme the program wrote gives way to the next one the desktop tells, whoever set it: the
// portal's change (no preference is the desktop's default, light) or the fallback's own change.
TEST_F(PortalDesktopAppearanceTest, TheSchemeTheProgramWroteGivesWayToTheDesktopsNextChange)
{
    auto fallback = std::make_shared<SimulatedDesktopAppearance>(AppearancePreferences{.colorScheme = ColorScheme::Light});
    portal.values = {{appearance + " color-scheme", 0u}};
    offerPortal();
    PortalDesktopAppearance desktop(client, fallback);
    ASSERT_TRUE(eventually([&] { return desktop.portalSettings().colorScheme.has_value(); }));
    desktop.takeWrittenColorScheme(ColorScheme::Dark);
    ASSERT_EQ(desktop.preferences().colorScheme, ColorScheme::Dark);
    SignalLog<> changed(&desktop, &DesktopAppearance::changed);
    portal.change(appearance, "color-scheme", 0u);
    ASSERT_TRUE(eventually([&] { return changed.count() > 0; })) << "the portal's change to no preference is not followed";
    EXPECT_EQ(desktop.preferences().colorScheme, ColorScheme::Light);

    // Without a portal: the fallback tells the desktop's own change (GNOME's key as it changes).
    PortalDesktopAppearance alone(bus.connect(QStringLiteral("portal-test-alone")), fallback);
    alone.takeWrittenColorScheme(ColorScheme::Dark);
    ASSERT_EQ(alone.preferences().colorScheme, ColorScheme::Dark);
    fallback->setColorScheme(ColorScheme::Dark);
    fallback->setColorScheme(ColorScheme::Light);
    EXPECT_EQ(alone.preferences().colorScheme, ColorScheme::Light) << "the written dark outlives the desktop's change to light";
}

// GNOME's keys unknown (no tool answers here), the light or dark the program wrote goes on to the
// fallback, whose answer counts until a key is known.
TEST(GsettingsColorSchemeFollower, TheSchemeTheProgramWroteGoesOnToTheFallbackWhileNoKeyIsKnown)
{
    auto inner = std::make_shared<PortalDesktopAppearance>(QDBusConnection(QStringLiteral("no such connection")));
    GsettingsColorSchemeFollower follower({.gsettings = QStringLiteral("quaymark-no-such-gsettings")}, inner);
    SignalLog<> changed(&follower, &DesktopAppearance::changed);
    for (const ColorScheme written : {ColorScheme::Dark, ColorScheme::Light}) {
        follower.takeWrittenColorScheme(written);
        EXPECT_EQ(inner->preferences().colorScheme, written);
        EXPECT_EQ(follower.preferences().colorScheme, written);
    }
    EXPECT_EQ(changed.count(), 2) << "each write the fallback takes is told";
}

} // namespace
