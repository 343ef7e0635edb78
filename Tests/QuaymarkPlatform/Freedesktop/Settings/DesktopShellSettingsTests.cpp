// The desktop shell's switches: GNOME's desktop-icons and dock extensions' keys and Xfce's panels,
// found at the first call; each missing one unavailable.
#include "Freedesktop/Settings/DesktopShellSettings.hpp"

#include "Freedesktop/Settings/SystemToolAnswers.hpp"

#include "Support/FakeDesktopTools.hpp"

#include <gtest/gtest.h>

#include <future>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

template <typename Work>
auto onWorker(Work work)
{
    return std::async(std::launch::async, std::move(work)).get();
}

const QByteArray kShellSchemas = R"XML(  <schema id="org.gnome.shell.extensions.ding" path="/org/gnome/shell/extensions/ding/">
    <key name="show-home" type="b"><default>true</default></key>
    <key name="show-trash" type="b"><default>true</default></key>
    <key name="show-volumes" type="b"><default>true</default></key>
  </schema>
  <schema id="org.gnome.shell.extensions.dash-to-dock" path="/org/gnome/shell/extensions/dash-to-dock/">
    <key name="dock-fixed" type="b"><default>true</default></key>
    <key name="autohide" type="b"><default>true</default></key>
  </schema>
)XML";

DesktopShellSettings::Options options(const tool_fakes::PrivateGsettings& gsettings, const tool_fakes::FakeXfconfQuery& xfconf)
{
    DesktopShellSettings::Options made;
    QStringList environment = gsettings.environment();
    // The machine's own schemas stay out.
    environment.erase(std::remove_if(environment.begin(), environment.end(),
                                     [](const QString& entry) { return entry.startsWith(QLatin1String("XDG_DATA_DIRS=")); }),
                      environment.end());
    environment << QStringLiteral("XDG_DATA_DIRS=/nonexistent");
    made.environment = environment;
    made.xfconfQuery = xfconf.program();
    made.timeout = seconds(30);
    return made;
}

TEST(DesktopShellSettingsTest, GnomesExtensionKeysServeTheIconsAndTheDock)
{
    tool_fakes::PrivateGsettings gsettings(false, kShellSchemas);
    tool_fakes::FakeXfconfQuery xfconf;
    if (!gsettings.ok)
        GTEST_SKIP() << "gsettings or the interface schema is not installed";
    ASSERT_TRUE(xfconf.ok);
    DesktopShellSettings shell(options(gsettings, xfconf));
    EXPECT_EQ(onWorker([&] { return shell.route(SystemSetting::hideDesktopIcons); }), DesktopShellSettings::Route::ding);
    EXPECT_EQ(shell.route(SystemSetting::dockAutoHide), DesktopShellSettings::Route::dashToDock);

    for (const SystemSetting setting : {SystemSetting::hideDesktopIcons, SystemSetting::dockAutoHide}) {
        EXPECT_EQ(onWorker([&] { return shell.flag(setting); }), false);
        ASSERT_TRUE(onWorker([&] { return shell.setFlag(setting, true); }).has_value());
        EXPECT_EQ(onWorker([&] { return shell.flag(setting); }), true);
    }
    const QByteArray hidden = gsettings.keyfile();
    for (const char* written : {"show-home=false", "show-trash=false", "show-volumes=false", "dock-fixed=false", "autohide=true"})
        EXPECT_TRUE(hidden.contains(written)) << written << " in " << hidden.constData();
    for (const SystemSetting setting : {SystemSetting::hideDesktopIcons, SystemSetting::dockAutoHide}) {
        ASSERT_TRUE(onWorker([&] { return shell.setFlag(setting, false); }).has_value());
        EXPECT_EQ(onWorker([&] { return shell.flag(setting); }), false);
    }
    // No top bar hiding and no background sounds on GNOME.
    for (const SystemSetting setting : {SystemSetting::menuBarAutoHide, SystemSetting::backgroundSounds}) {
        const auto read = onWorker([&] { return shell.flag(setting); });
        ASSERT_FALSE(read.has_value());
        EXPECT_TRUE(read.error().unavailable);
        const auto written = onWorker([&] { return shell.setFlag(setting, true); });
        ASSERT_FALSE(written.has_value());
        EXPECT_TRUE(written.error().unavailable);
    }
}

TEST(DesktopShellSettingsTest, XfcesPanelsServeTheDockAndTheTopBarAndNothingIsWrittenWhereNoneIs)
{
    tool_fakes::PrivateGsettings gsettings;
    tool_fakes::FakeXfconfQuery xfconf;
    if (!gsettings.ok)
        GTEST_SKIP() << "gsettings or the interface schema is not installed";
    ASSERT_TRUE(xfconf.ok);
    {
        // Neither GNOME's extensions nor Xfce's channels: every switch unavailable.
        DesktopShellSettings shell(options(gsettings, xfconf));
        for (const SystemSetting setting : {SystemSetting::hideDesktopIcons, SystemSetting::dockAutoHide, SystemSetting::menuBarAutoHide}) {
            const auto read = onWorker([&] { return shell.flag(setting); });
            ASSERT_FALSE(read.has_value());
            EXPECT_TRUE(read.error().unavailable);
        }
    }
    xfconf.setChannels("  xfce4-desktop\n  xfce4-panel\n");
    xfconf.setValue(QStringLiteral("xfce4-panel"), QStringLiteral("/panels"), "Value is an array with 2 items:\n\n1\n2\n");
    DesktopShellSettings shell(options(gsettings, xfconf));
    EXPECT_EQ(onWorker([&] { return shell.route(SystemSetting::dockAutoHide); }), DesktopShellSettings::Route::xfceDockPanel);
    EXPECT_EQ(shell.route(SystemSetting::menuBarAutoHide), DesktopShellSettings::Route::xfceTopPanel);
    EXPECT_EQ(shell.route(SystemSetting::hideDesktopIcons), DesktopShellSettings::Route::xfceDesktop);
    // Absent properties read as Xfce's defaults.
    EXPECT_EQ(onWorker([&] { return shell.flag(SystemSetting::dockAutoHide); }), false);
    EXPECT_EQ(onWorker([&] { return shell.flag(SystemSetting::hideDesktopIcons); }), false);
    ASSERT_TRUE(onWorker([&] { return shell.setFlag(SystemSetting::dockAutoHide, true); }).has_value());
    ASSERT_TRUE(onWorker([&] { return shell.setFlag(SystemSetting::menuBarAutoHide, true); }).has_value());
    ASSERT_TRUE(onWorker([&] { return shell.setFlag(SystemSetting::hideDesktopIcons, true); }).has_value());
    EXPECT_EQ(xfconf.value(QStringLiteral("xfce4-panel"), QStringLiteral("/panels/panel-2/autohide-behavior")), "2") << "the last panel is the dock";
    EXPECT_EQ(xfconf.value(QStringLiteral("xfce4-panel"), QStringLiteral("/panels/panel-1/autohide-behavior")), "2") << "the first is the top bar";
    EXPECT_EQ(xfconf.value(QStringLiteral("xfce4-desktop"), QStringLiteral("/desktop-icons/style")), "0");
    EXPECT_EQ(onWorker([&] { return shell.flag(SystemSetting::dockAutoHide); }), true);
    ASSERT_TRUE(onWorker([&] { return shell.setFlag(SystemSetting::dockAutoHide, false); }).has_value());
    EXPECT_EQ(xfconf.value(QStringLiteral("xfce4-panel"), QStringLiteral("/panels/panel-2/autohide-behavior")), "0");
}

TEST(XfconfAnswersTest, NumbersAndArraysAreReadStrictly)
{
    EXPECT_EQ(XfconfAnswers::parseInteger(" 2\n"), 2);
    EXPECT_EQ(XfconfAnswers::parseInteger("two"), std::nullopt);
    EXPECT_EQ(XfconfAnswers::parseInteger("99999999999999"), std::nullopt);
    EXPECT_EQ(XfconfAnswers::parseIntegerArray("Value is an array with 2 items:\n\n1\n2\n"), (QList<int>{1, 2}));
    EXPECT_EQ(XfconfAnswers::parseIntegerArray("1\n2\n"), std::nullopt);
    EXPECT_EQ(XfconfAnswers::parseIntegerArray("Value is an array with 2 items:\n\n1\nx\n"), std::nullopt);
    EXPECT_TRUE(XfconfAnswers::isMissingProperty("Property \"/x\" does not exist on channel \"y\"."));
}

} // namespace
