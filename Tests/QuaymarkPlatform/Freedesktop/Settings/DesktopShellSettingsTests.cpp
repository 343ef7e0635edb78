// The desktop shell's switches: GNOME's desktop-icons and dock extensions' keys and Xfce's panels,
// found at the first call; each missing one unavailable.
#include "Freedesktop/Settings/DesktopShellSettings.hpp"

#include "Freedesktop/Settings/SystemToolAnswers.hpp"

#include "Support/FakeDesktopTools.hpp"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <initializer_list>

#include <unistd.h>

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
                                     [](const QString& entry) {
                                         return entry.startsWith(QLatin1String("XDG_DATA_DIRS=")) || entry.startsWith(QLatin1String("DISPLAY="))
                                                || entry.startsWith(QLatin1String("WAYLAND_DISPLAY="));
                                     }),
                      environment.end());
    // The display the program runs on, as the processes' environments below name it.
    environment << QStringLiteral("XDG_DATA_DIRS=/nonexistent") << QStringLiteral("DISPLAY=:5");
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

    // A panel the user set to hide "intelligently" (1): shown, then hidden again, it hides as it
    // did; turned on while it hides already, it keeps its way.
    const QString dockBehaviour = QStringLiteral("/panels/panel-2/autohide-behavior");
    xfconf.setValue(QStringLiteral("xfce4-panel"), dockBehaviour, "1\n");
    ASSERT_TRUE(onWorker([&] { return shell.setFlag(SystemSetting::dockAutoHide, true); }).has_value());
    EXPECT_EQ(xfconf.value(QStringLiteral("xfce4-panel"), dockBehaviour), "1") << "a hiding panel was written over";
    ASSERT_TRUE(onWorker([&] { return shell.setFlag(SystemSetting::dockAutoHide, false); }).has_value());
    EXPECT_EQ(xfconf.value(QStringLiteral("xfce4-panel"), dockBehaviour), "0");
    ASSERT_TRUE(onWorker([&] { return shell.setFlag(SystemSetting::dockAutoHide, true); }).has_value());
    EXPECT_EQ(xfconf.value(QStringLiteral("xfce4-panel"), dockBehaviour), "1") << "the panel's own way of hiding is lost";
}

// plank's schemas as plank installs them: its docks listed by name, each dock's settings at its
// own path.
const QByteArray kPlankSchemas = R"XML(  <enum id="PlankHideType">
    <value nick="none" value="0"/>
    <value nick="intelligent" value="1"/>
    <value nick="auto" value="2"/>
    <value nick="dodge-maximized" value="3"/>
    <value nick="window-dodge" value="4"/>
    <value nick="dodge-active" value="5"/>
  </enum>
  <schema id="net.launchpad.plank" path="/net/launchpad/plank/">
    <key name="enabled-docks" type="as"><default>['dock1']</default></key>
  </schema>
  <schema id="net.launchpad.plank.dock.settings">
    <key name="hide-mode" enum="PlankHideType"><default>'intelligent'</default></key>
    <key name="icon-size" type="i"><default>48</default></key>
  </schema>
)XML";

const QByteArray kDashToDockSchema = R"XML(  <schema id="org.gnome.shell.extensions.dash-to-dock" path="/org/gnome/shell/extensions/dash-to-dock/">
    <key name="dock-fixed" type="b"><default>true</default></key>
    <key name="autohide" type="b"><default>true</default></key>
  </schema>
)XML";

// A process environment as /proc shows it: each entry ended by a NUL.
QByteArray processEnvironment(std::initializer_list<const char*> entries)
{
    QByteArray bytes;
    for (const char* entry : entries)
        bytes.append(entry).append('\0');
    return bytes;
}

// A process folder as the kernel shows it, with the given names running, each with this
// environment (none: no environ file, as for a process whose environment can't be read).
void writeProcesses(const QString& root, const QList<QByteArray>& names,
                    const std::optional<QByteArray>& environment = processEnvironment({"HOME=/home/u", "DISPLAY=:5"}))
{
    QDir().mkpath(root + QStringLiteral("/self"));
    int pid = 100;
    for (const QByteArray& name : names) {
        const QString folder = root + QStringLiteral("/%1").arg(pid++);
        QDir().mkpath(folder);
        QFile comm(folder + QStringLiteral("/comm"));
        ASSERT_TRUE(comm.open(QIODevice::WriteOnly));
        comm.write(name + '\n');
        if (environment) {
            QFile file(folder + QStringLiteral("/environ"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*environment);
        }
    }
}

bool runGsettings(const tool_fakes::PrivateGsettings& gsettings, const QStringList& arguments)
{
    QProcess process;
    QStringList environment = gsettings.environment();
    environment << QStringLiteral("XDG_DATA_DIRS=/nonexistent");
    process.setEnvironment(environment);
    process.start(QStringLiteral("gsettings"), arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

TEST(DesktopShellSettingsTest, ARunningPlankIsTheDockAndEachOfItsDocksHidesAndShows)
{
    tool_fakes::PrivateGsettings gsettings(false, kPlankSchemas + kDashToDockSchema);
    tool_fakes::FakeXfconfQuery xfconf;
    if (!gsettings.ok)
        GTEST_SKIP() << "gsettings or the interface schema is not installed";
    ASSERT_TRUE(xfconf.ok);
    QTemporaryDir processes;
    ASSERT_NO_FATAL_FAILURE(writeProcesses(processes.path(), {"bash", "plank"}));
    const QString dock1 = QStringLiteral("net.launchpad.plank.dock.settings:/net/launchpad/plank/docks/dock1/");
    const QString dock2 = QStringLiteral("net.launchpad.plank.dock.settings:/net/launchpad/plank/docks/dock2/");
    // A name that is no path element of plank's is left alone.
    ASSERT_TRUE(runGsettings(gsettings, {QStringLiteral("set"), QStringLiteral("net.launchpad.plank"), QStringLiteral("enabled-docks"),
                                         QStringLiteral("['dock1', 'dock2', '../x']")}));
    ASSERT_TRUE(runGsettings(gsettings, {QStringLiteral("set"), dock2, QStringLiteral("hide-mode"), QStringLiteral("'window-dodge'")}));

    DesktopShellSettings::Options made = options(gsettings, xfconf);
    made.processRoot = processes.path();
    DesktopShellSettings shell(made);
    ASSERT_EQ(onWorker([&] { return shell.route(SystemSetting::dockAutoHide); }), DesktopShellSettings::Route::plank)
        << "a running plank comes before GNOME's dock";
    EXPECT_EQ(onWorker([&] { return shell.flag(SystemSetting::dockAutoHide); }), true) << "plank's own default hides it";

    ASSERT_TRUE(onWorker([&] { return shell.setFlag(SystemSetting::dockAutoHide, false); }).has_value());
    EXPECT_EQ(onWorker([&] { return shell.flag(SystemSetting::dockAutoHide); }), false);
    QByteArray keyfile = gsettings.keyfile();
    EXPECT_EQ(keyfile.count("hide-mode='none'"), 2) << keyfile.constData();
    EXPECT_FALSE(keyfile.contains("dash-to-dock")) << "GNOME's dock was written beside plank: " << keyfile.constData();

    // Hidden again, each dock hides the way it did before it was shown.
    ASSERT_TRUE(onWorker([&] { return shell.setFlag(SystemSetting::dockAutoHide, true); }).has_value());
    EXPECT_EQ(onWorker([&] { return shell.flag(SystemSetting::dockAutoHide); }), true);
    keyfile = gsettings.keyfile();
    EXPECT_EQ(keyfile.count("hide-mode='intelligent'"), 1) << keyfile.constData();
    EXPECT_EQ(keyfile.count("hide-mode='window-dodge'"), 1) << keyfile.constData();
    EXPECT_FALSE(keyfile.contains("hide-mode='auto'")) << keyfile.constData();
    EXPECT_FALSE(keyfile.contains("docks/../x")) << keyfile.constData();

    // Shown by the user meanwhile and hidden from here: plank's own way, not "auto".
    ASSERT_TRUE(runGsettings(gsettings, {QStringLiteral("set"), dock2, QStringLiteral("hide-mode"), QStringLiteral("'none'")}));
    ASSERT_TRUE(onWorker([&] { return shell.setFlag(SystemSetting::dockAutoHide, true); }).has_value());
    EXPECT_EQ(gsettings.keyfile().count("hide-mode='intelligent'"), 2) << gsettings.keyfile().constData();

    // A dock that hides its own way keeps it when hiding is asked again.
    ASSERT_TRUE(runGsettings(gsettings, {QStringLiteral("set"), dock1, QStringLiteral("hide-mode"), QStringLiteral("'dodge-active'")}));
    ASSERT_TRUE(onWorker([&] { return shell.setFlag(SystemSetting::dockAutoHide, true); }).has_value());
    EXPECT_TRUE(gsettings.keyfile().contains("hide-mode='dodge-active'")) << gsettings.keyfile().constData();
}

TEST(DesktopShellSettingsTest, AnInstalledPlankThatIsNotRunningYieldsToTheDesktopsOwnDock)
{
    const struct {
        const char* what;
        bool plankRuns;
        bool dashToDock;
        bool xfcePanel;
        DesktopShellSettings::Route dock;
    } cases[] = {
        {"plank running", true, false, true, DesktopShellSettings::Route::plank},
        {"GNOME's dock beside a stopped plank", false, true, false, DesktopShellSettings::Route::dashToDock},
        {"an Xfce panel beside a stopped plank", false, false, true, DesktopShellSettings::Route::xfceDockPanel},
        {"a stopped plank alone", false, false, false, DesktopShellSettings::Route::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tool_fakes::PrivateGsettings gsettings(false, kPlankSchemas + (c.dashToDock ? kDashToDockSchema : QByteArray()));
        tool_fakes::FakeXfconfQuery xfconf;
        if (!gsettings.ok)
            GTEST_SKIP() << "gsettings or the interface schema is not installed";
        ASSERT_TRUE(xfconf.ok);
        if (c.xfcePanel) {
            xfconf.setChannels("  xfce4-panel\n");
            xfconf.setValue(QStringLiteral("xfce4-panel"), QStringLiteral("/panels"), "Value is an array with 1 items:\n\n1\n");
        }
        QTemporaryDir processes;
        // A name longer than the kernel keeps is compared as the kernel keeps it.
        ASSERT_NO_FATAL_FAILURE(
            writeProcesses(processes.path(), c.plankRuns ? QList<QByteArray>{"xfce4-panel-gen", "plank"} : QList<QByteArray>{"xfce4-panel-gen", "plankton"}));
        DesktopShellSettings::Options made = options(gsettings, xfconf);
        made.processRoot = processes.path();
        DesktopShellSettings shell(made);
        EXPECT_EQ(onWorker([&] { return shell.route(SystemSetting::dockAutoHide); }), c.dock);
        if (c.dock == DesktopShellSettings::Route::none) {
            // Said as what it is, and nothing of plank's written.
            const auto read = onWorker([&] { return shell.flag(SystemSetting::dockAutoHide); });
            ASSERT_FALSE(read.has_value());
            EXPECT_TRUE(read.error().unavailable);
            EXPECT_EQ(read.error().lack, SystemSettingError::Lack::dockNotRunning) << qPrintable(read.error().message);
            EXPECT_FALSE(onWorker([&] { return shell.setFlag(SystemSetting::dockAutoHide, true); }).has_value());
            EXPECT_FALSE(gsettings.keyfile().contains("hide-mode")) << gsettings.keyfile().constData();
            // plank started later is the dock from then on.
            ASSERT_NO_FATAL_FAILURE(writeProcesses(processes.path(), {"xfce4-panel-gen", "plank"}));
            EXPECT_EQ(onWorker([&] { return shell.route(SystemSetting::dockAutoHide); }), DesktopShellSettings::Route::plank);
        }
    }
}

// Only the user's own plank on this display is the dock: another account's, one on another
// display, or one whose environment can't be read is not.
TEST(DesktopShellSettingsTest, OnlyTheUsersOwnPlankOnThisDisplayCounts)
{
    const unsigned me = unsigned(::getuid());
    const struct {
        const char* what;
        unsigned uid;
        std::optional<QByteArray> environment;
        QByteArray display;
        QByteArray waylandDisplay;
        bool counts;
    } cases[] = {
        {"own, same display", me, processEnvironment({"DISPLAY=:5"}), ":5", "", true},
        {"own, same display with a screen", me, processEnvironment({"A=1", "DISPLAY=:5.0"}), ":5", "", true},
        {"own, same Wayland display", me, processEnvironment({"WAYLAND_DISPLAY=wayland-1", "DISPLAY=:9"}), ":5", "wayland-1", true},
        {"own, another display", me, processEnvironment({"DISPLAY=:6"}), ":5", "", false},
        {"own, another host's display", me, processEnvironment({"DISPLAY=far:5"}), ":5", "", false},
        {"own, no display named", me, processEnvironment({"HOME=/h"}), ":5", "", false},
        // The folders are the test's own: the program's user is another uid here.
        {"another account's on this display", me + 1, processEnvironment({"DISPLAY=:5"}), ":5", "", false},
        {"environment unreadable", me, std::nullopt, ":5", "", false},
        {"no display of ours", me, processEnvironment({"DISPLAY="}), "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir processes;
        ASSERT_TRUE(processes.isValid());
        ASSERT_NO_FATAL_FAILURE(writeProcesses(processes.path(), {"bash", "plank"}, c.environment));
        EXPECT_EQ(DesktopShellSettings::ownProcessRuns(processes.path(), "plank", c.uid, c.display, c.waylandDisplay), c.counts);
    }
    const ProcessEnvironmentAnswers::DisplayNames names =
        ProcessEnvironmentAnswers::displayNames(processEnvironment({"DISPLAY=:1", "XDISPLAY=:2", "WAYLAND_DISPLAY=w", "DISPLAY=:3"}).chopped(1));
    EXPECT_EQ(names.display, QByteArray(":3"));
    EXPECT_EQ(names.waylandDisplay, QByteArray("w"));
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
