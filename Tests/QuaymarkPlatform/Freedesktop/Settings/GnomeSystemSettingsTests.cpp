#include "Freedesktop/Settings/GnomeSystemSettings.hpp"
#include "Freedesktop/Settings/PortalDesktopAppearance.hpp"
#include "Freedesktop/Settings/SystemToolAnswers.hpp"

#include "QuaymarkPlatform/FakeSettingsPortal.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/FakeDesktopTools.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QTest>

#include <cstring>
#include <future>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quaymark;
using namespace quaymark::platform;

namespace gnome_system_settings_test {

// The settings block on their tools: off the test's thread, as the program runs them.
template <typename Work>
auto onWorker(Work work)
{
    return std::async(std::launch::async, std::move(work)).get();
}

class GnomeSystemSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gsettings.ok)
            GTEST_SKIP() << "gsettings or the interface schema is not installed";
        ASSERT_TRUE(pactl.ok);
    }

    GnomeSystemSettings::Options options(const tool_fakes::PrivateGsettings& backend) const
    {
        GnomeSystemSettings::Options options;
        options.environment = backend.environment();
        // The fake client's server: named, so the client is run.
        options.environment->append(tool_fakes::FakePactl::serverEntry());
        options.pactl = pactl.program();
        // No Xfce unless a test gives it one.
        options.xfconfQuery = QStringLiteral("/nonexistent/xfconf-query");
        options.timeout = seconds(30);
        return options;
    }

    tool_fakes::PrivateGsettings gsettings;
    tool_fakes::FakePactl pactl;
};

// Each flag is written where the desktop keeps it and reads back as written, both ways.
TEST_F(GnomeSystemSettingsTest, EachFlagIsWrittenToItsKeyAndReadBack)
{
    struct Case {
        SystemSetting setting;
        std::function<QByteArray()> stored;
        QByteArray onText;
        QByteArray offText;
    };
    const auto keyfile = [&] { return gsettings.keyfile(); };
    const std::vector<Case> cases{
        {SystemSetting::darkMode, keyfile, "color-scheme='prefer-dark'", "color-scheme='default'"},
        {SystemSetting::nightLight, keyfile, "night-light-enabled=true", "night-light-enabled=false"},
        {SystemSetting::showHiddenFiles, keyfile, "show-hidden=true", "show-hidden=false"},
        {SystemSetting::outputMuted, [&] { return pactl.mute(); }, "yes", "no"},
    };
    GnomeSystemSettings settings(options(gsettings));
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.setting));
        for (const bool on : {true, false}) {
            const auto written = onWorker([&] { return settings.setFlag(c.setting, on); });
            ASSERT_TRUE(written.has_value()) << qPrintable(written.error().message);
            EXPECT_TRUE(c.stored().contains(on ? c.onText : c.offText)) << c.stored().constData();
            const auto read = onWorker([&] { return settings.flag(c.setting); });
            ASSERT_TRUE(read.has_value()) << qPrintable(read.error().message);
            EXPECT_EQ(*read, on);
        }
    }
}

TEST_F(GnomeSystemSettingsTest, TheMicrophoneVolumeIsTheDefaultSourcesPercentage)
{
    GnomeSystemSettings settings(options(gsettings));
    pactl.setVolume(40);
    EXPECT_EQ(onWorker([&] { return settings.inputVolume(); }), 40);
    EXPECT_EQ(onWorker([&] { return settings.flag(SystemSetting::inputVolume); }), false);
    ASSERT_TRUE(onWorker([&] { return settings.setInputVolume(0); }).has_value());
    EXPECT_EQ(pactl.volume(), "0");
    EXPECT_EQ(onWorker([&] { return settings.flag(SystemSetting::inputVolume); }), true);
}

// A key the desktop lacks, or a tool it lacks, is unavailable; a tool that fails is a failure.
TEST_F(GnomeSystemSettingsTest, MissingKeysAndToolsAreUnavailableNotFailures)
{
    tool_fakes::PrivateGsettings lacking(true);
    ASSERT_TRUE(lacking.ok);
    GnomeSystemSettings::Options withoutPactl = options(lacking);
    withoutPactl.pactl = QStringLiteral("/nonexistent/pactl");
    GnomeSystemSettings settings(withoutPactl);

    const auto night = onWorker([&] { return settings.flag(SystemSetting::nightLight); });
    ASSERT_FALSE(night.has_value());
    EXPECT_TRUE(night.error().unavailable);
    const auto nightWrite = onWorker([&] { return settings.setFlag(SystemSetting::nightLight, true); });
    ASSERT_FALSE(nightWrite.has_value());
    EXPECT_TRUE(nightWrite.error().unavailable);
    const auto mute = onWorker([&] { return settings.flag(SystemSetting::outputMuted); });
    ASSERT_FALSE(mute.has_value());
    EXPECT_TRUE(mute.error().unavailable);
    EXPECT_EQ(mute.error().lack, SystemSettingError::Lack::soundClient) << "the missing pactl is not named";
    EXPECT_EQ(night.error().lack, SystemSettingError::Lack::setting);

    GnomeSystemSettings::Options failing = options(gsettings);
    failing.pactl = QStringLiteral("/bin/false");
    GnomeSystemSettings broken(failing);
    const auto volume = onWorker([&] { return broken.inputVolume(); });
    ASSERT_FALSE(volume.has_value());
    EXPECT_FALSE(volume.error().unavailable);
}

// With no sound server listening the client is never run (it would make $XDG_RUNTIME_DIR/pulse
// or start a server): the sound switches are unavailable; with the server's socket there it runs.
TEST_F(GnomeSystemSettingsTest, TheSoundClientRunsOnlyWhereAServerListens)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    // A client that leaves what the real one leaves behind on a machine without a server.
    const QString client = tools.filePath(QStringLiteral("pactl"));
    {
        QFile file(client);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nmkdir -p \"$XDG_RUNTIME_DIR/pulse\"\necho 'Mute: no'\n");
        file.close();
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    QStringList environment = gsettings.environment();
    environment.erase(std::remove_if(environment.begin(), environment.end(),
                                     [](const QString& entry) {
                                         return entry.startsWith(QLatin1String("PULSE_SERVER=")) || entry.startsWith(QLatin1String("XDG_RUNTIME_DIR="));
                                     }),
                      environment.end());
    environment << QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path();
    GnomeSystemSettings::Options silent;
    silent.environment = environment;
    silent.pactl = client;
    silent.timeout = seconds(30);
    GnomeSystemSettings settings(silent);
    const auto read = onWorker([&] { return settings.flag(SystemSetting::outputMuted); });
    ASSERT_FALSE(read.has_value());
    EXPECT_TRUE(read.error().unavailable) << qPrintable(read.error().message);
    EXPECT_EQ(read.error().lack, SystemSettingError::Lack::soundServer) << "the missing sound server is not named";
    const auto write = onWorker([&] { return settings.setFlag(SystemSetting::outputMuted, true); });
    ASSERT_FALSE(write.has_value());
    EXPECT_TRUE(write.error().unavailable);
    const auto volume = onWorker([&] { return settings.inputVolume(); });
    ASSERT_FALSE(volume.has_value());
    EXPECT_TRUE(volume.error().unavailable);
    EXPECT_FALSE(onWorker([&] { return settings.setInputVolume(10); }).has_value());
    EXPECT_FALSE(QFileInfo::exists(runtime.filePath(QStringLiteral("pulse")))) << "the client ran without a server";

    // A server's socket in the runtime folder: the client is asked.
    ASSERT_TRUE(QDir(runtime.path()).mkdir(QStringLiteral("pulse")));
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(runtime.filePath(QStringLiteral("pulse/native")));
    ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    const auto muted = onWorker([&] { return settings.flag(SystemSetting::outputMuted); });
    ::close(server);
    ASSERT_TRUE(muted.has_value()) << qPrintable(muted.error().message);
    EXPECT_FALSE(*muted);
}

// The portal's colour scheme decides dark mode; "no preference" leaves it to GNOME's key.
TEST_F(GnomeSystemSettingsTest, DarkModeReadsThePortalFirst)
{
    platform::testing::PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QDBusConnection server = bus.connect(QStringLiteral("quick-switch-portal-server"));
    QDBusConnection client = bus.connect(QStringLiteral("quick-switch-portal-client"));
    portal_test::FakeSettingsPortal portal;
    ASSERT_TRUE(server.registerObject(PortalDesktopAppearance::objectPath, &portal,
                                      QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals));
    ASSERT_TRUE(server.registerService(PortalDesktopAppearance::service));
    GnomeSystemSettings::Options withPortal = options(gsettings);
    withPortal.portalBus = client;
    GnomeSystemSettings settings(withPortal);
    ASSERT_TRUE(onWorker([&] { return settings.setFlag(SystemSetting::darkMode, false); }).has_value());

    const auto readWhileServing = [&] {
        auto read = std::async(std::launch::async, [&] { return settings.flag(SystemSetting::darkMode); });
        while (read.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return read.get();
    };
    portal.values = {{PortalAppearanceSettings::appearanceNamespace + QStringLiteral(" color-scheme"), 1u}};
    EXPECT_EQ(readWhileServing(), true);
    portal.values = {{PortalAppearanceSettings::appearanceNamespace + QStringLiteral(" color-scheme"), 0u}};
    EXPECT_EQ(readWhileServing(), false);
    portal.hasReadOne = false; // an older portal answers through Read
    portal.values = {{PortalAppearanceSettings::appearanceNamespace + QStringLiteral(" color-scheme"), 1u}};
    EXPECT_EQ(readWhileServing(), true);
}

// On Xfce dark mode writes Xfce's own themes too: the widget theme's dark variant (an installed
// Adwaita-dark where it has none) and the icon theme's where one is installed; light again puts
// back the themes it had. A theme folder without GTK 3's part is no theme to draw by, and where no
// dark theme is installed nothing is written and the switch says why.
TEST_F(GnomeSystemSettingsTest, DarkModeOnXfceWritesXfcesOwnThemes)
{
    tool_fakes::FakeXfconfQuery xfconf;
    ASSERT_TRUE(xfconf.ok);
    QTemporaryDir data;
    QTemporaryDir withAdwaitaDark;
    ASSERT_TRUE(data.isValid() && withAdwaitaDark.isValid());
    for (const char* folder : {"themes/Greybird/gtk-3.0", "themes/Greybird-dark/gtk-3.0", "themes/Numix-dark/xfwm4", "icons/elementary-xfce",
                               "icons/elementary-xfce-dark", "icons/Lonely"})
        ASSERT_TRUE(QDir(data.path()).mkpath(QLatin1String(folder)));
    for (const char* index : {"icons/elementary-xfce/index.theme", "icons/elementary-xfce-dark/index.theme", "icons/Lonely/index.theme"}) {
        QFile file(data.filePath(QLatin1String(index)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(withAdwaitaDark.path()).mkpath(QStringLiteral("themes/Adwaita-dark/gtk-3.0")));
    const auto withXfce = [&](bool adwaitaDark) {
        GnomeSystemSettings::Options result = options(gsettings);
        result.xfconfQuery = xfconf.program();
        result.environment->removeIf([](const QString& entry) {
            return entry.startsWith(QLatin1String("XDG_DATA_HOME=")) || entry.startsWith(QLatin1String("XDG_DATA_DIRS="));
        });
        result.environment->append(QStringLiteral("XDG_DATA_HOME=") + data.path());
        result.environment->append(QStringLiteral("XDG_DATA_DIRS=") + (adwaitaDark ? withAdwaitaDark.path() : data.filePath(QStringLiteral("none"))));
        return result;
    };
    const struct {
        const char* what;
        bool adwaitaDark;
        QByteArray theme;
        QByteArray icons;
        QByteArray darkTheme; // empty: nothing can be dark, nothing is written
        QByteArray darkIcons;
    } cases[] = {
        {"both have dark variants", false, "Greybird", "elementary-xfce", "Greybird-dark", "elementary-xfce-dark"},
        {"no variant, Adwaita-dark installed: it, the icons kept", true, "Numix", "Lonely", "Adwaita-dark", "Lonely"},
        {"already dark", false, "Greybird-dark", "elementary-xfce-dark", "Greybird-dark", "elementary-xfce-dark"},
        {"no dark theme GTK 3 draws by", false, "Numix", "elementary-xfce", "", ""},
        {"Adwaita without its dark theme", false, "Adwaita", "elementary-xfce", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        xfconf.setValue(GnomeSystemSettings::xsettingsChannel, GnomeSystemSettings::xfceThemeProperty, c.theme + '\n');
        xfconf.setValue(GnomeSystemSettings::xsettingsChannel, GnomeSystemSettings::xfceIconThemeProperty, c.icons + '\n');
        ASSERT_TRUE(onWorker([&] { return GnomeSystemSettings(options(gsettings)).setFlag(SystemSetting::darkMode, false); }).has_value());
        GnomeSystemSettings settings(withXfce(c.adwaitaDark));
        // The switch reads Xfce's own theme.
        const auto before = onWorker([&] { return settings.flag(SystemSetting::darkMode); });
        ASSERT_TRUE(before.has_value());
        EXPECT_EQ(*before, c.theme.endsWith("-dark"));
        const auto dark = onWorker([&] { return settings.setFlag(SystemSetting::darkMode, true); });
        if (c.darkTheme.isEmpty()) {
            ASSERT_FALSE(dark.has_value()) << "dark mode with nothing to draw it by";
            EXPECT_FALSE(dark.error().unavailable);
            EXPECT_TRUE(dark.error().message.contains(QStringLiteral("Xfce has no dark theme installed"))) << qPrintable(dark.error().message);
            // Each theme looked for is named once.
            EXPECT_EQ(dark.error().message.count(QStringLiteral("Adwaita-dark")), 1) << qPrintable(dark.error().message);
            EXPECT_TRUE(dark.error().message.contains(QString::fromLatin1(c.theme + "-dark"))) << qPrintable(dark.error().message);
            EXPECT_EQ(xfconf.value(GnomeSystemSettings::xsettingsChannel, GnomeSystemSettings::xfceThemeProperty), c.theme);
            EXPECT_FALSE(gsettings.keyfile().contains("color-scheme='prefer-dark'")) << "GNOME's key was written alone";
            continue;
        }
        ASSERT_TRUE(dark.has_value()) << qPrintable(dark.error().message);
        EXPECT_EQ(xfconf.value(GnomeSystemSettings::xsettingsChannel, GnomeSystemSettings::xfceThemeProperty), c.darkTheme);
        EXPECT_EQ(xfconf.value(GnomeSystemSettings::xsettingsChannel, GnomeSystemSettings::xfceIconThemeProperty), c.darkIcons);
        EXPECT_TRUE(gsettings.keyfile().contains("color-scheme='prefer-dark'")) << "GNOME's key as well";
        const auto reads = onWorker([&] { return settings.flag(SystemSetting::darkMode); });
        EXPECT_TRUE(reads.has_value() && *reads) << "the switch reads on";
        const auto light = onWorker([&] { return settings.setFlag(SystemSetting::darkMode, false); });
        ASSERT_TRUE(light.has_value()) << qPrintable(light.error().message);
        // The themes it had; an already dark theme goes to its light one.
        const bool wasDark = c.theme.endsWith("-dark");
        EXPECT_EQ(xfconf.value(GnomeSystemSettings::xsettingsChannel, GnomeSystemSettings::xfceThemeProperty),
                  wasDark ? QByteArray("Greybird") : c.theme);
        EXPECT_EQ(xfconf.value(GnomeSystemSettings::xsettingsChannel, GnomeSystemSettings::xfceIconThemeProperty),
                  wasDark ? QByteArray("elementary-xfce") : c.icons);
    }
}

TEST(GnomeSystemSettingsThemes, TheVariantOfAThemeInDarkAndLight)
{
    const QStringList installed{QStringLiteral("Arc"), QStringLiteral("Arc-Dark"), QStringLiteral("Papirus"), QStringLiteral("Papirus-Dark"),
                                QStringLiteral("Plain-dark")};
    const auto has = [&](const QString& name) { return installed.contains(name); };
    const struct {
        const char* theme;
        bool dark;
        bool icons;
        std::optional<QString> expected;
    } cases[] = {
        {"Arc", true, false, QStringLiteral("Arc-Dark")},
        {"Arc-Dark", false, false, QStringLiteral("Arc")},
        {"Arc-Dark", true, false, QStringLiteral("Arc-Dark")},
        {"Arc", false, false, QStringLiteral("Arc")},
        {"Adwaita", true, false, std::nullopt},
        {"Adwaita-dark", false, false, QStringLiteral("Adwaita")},
        {"Unknown", true, false, std::nullopt},
        {"Plain-dark", false, false, QStringLiteral("Adwaita")},
        {"Papirus", true, true, QStringLiteral("Papirus-Dark")},
        {"Unknown", true, true, std::nullopt},
        {"Plain-dark", false, true, std::nullopt},
        {"Adwaita", true, true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GnomeSystemSettings::themeVariant(QLatin1String(c.theme), c.dark, c.icons, has), c.expected)
            << c.theme << (c.dark ? " dark" : " light") << (c.icons ? " icons" : "");
    // An installed dark Adwaita stands for a widget theme without a dark variant, never for icons.
    const auto withAdwaitaDark = [&](const QString& name) { return has(name) || name == QLatin1String("Adwaita-dark"); };
    EXPECT_EQ(GnomeSystemSettings::themeVariant(QStringLiteral("Unknown"), true, false, withAdwaitaDark), QStringLiteral("Adwaita-dark"));
    EXPECT_EQ(GnomeSystemSettings::themeVariant(QStringLiteral("Adwaita"), true, false, withAdwaitaDark), QStringLiteral("Adwaita-dark"));
    EXPECT_EQ(GnomeSystemSettings::themeVariant(QStringLiteral("Unknown"), true, true, withAdwaitaDark), std::nullopt);
}

TEST(SystemToolAnswers, XfconfThemeNames)
{
    const struct {
        QByteArray output;
        std::optional<QString> name;
    } cases[] = {
        {"Greybird\n", QStringLiteral("Greybird")},
        {"  Adwaita-dark  \n", QStringLiteral("Adwaita-dark")},
        {"Th\xc3\xa8me", QStringLiteral(u"Thème")},
        {"", std::nullopt},
        {"..", std::nullopt},
        {"../../etc", std::nullopt},
        {"a\x01b", std::nullopt},
        {"two\nlines", std::nullopt},
        {"\xff\xfe", std::nullopt},
        {QByteArray(256, 'a'), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XfconfAnswers::parseThemeName(c.output), c.name) << c.output.toStdString();
}

TEST(SystemToolAnswers, GsettingsValues)
{
    struct Case {
        QByteArray output;
        std::optional<bool> boolean;
        std::optional<QString> string;
    };
    const std::vector<Case> cases{
        {"true\n", true, std::nullopt},
        {"  false ", false, std::nullopt},
        {"True", std::nullopt, std::nullopt},
        {"'prefer-dark'\n", std::nullopt, QStringLiteral("prefer-dark")},
        {"\"it's\"", std::nullopt, QStringLiteral("it's")},
        {"'a\\'b'", std::nullopt, QStringLiteral("a'b")},
        {"'a'b'", std::nullopt, std::nullopt},
        {"'unterminated", std::nullopt, std::nullopt},
        {"'", std::nullopt, std::nullopt},
        {"'\\'", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.constData());
        EXPECT_EQ(GsettingsAnswers::parseBoolean(c.output), c.boolean);
        EXPECT_EQ(GsettingsAnswers::parseString(c.output), c.string);
    }
    EXPECT_TRUE(GsettingsAnswers::isMissingKey("No such schema “org.gnome.settings-daemon.plugins.color”\n"));
    EXPECT_TRUE(GsettingsAnswers::isMissingKey("No such key “night-light”\n"));
    EXPECT_FALSE(GsettingsAnswers::isMissingKey("failed to commit changes to dconf"));
}

TEST(SystemToolAnswers, PactlMuteAndVolume)
{
    struct Case {
        QByteArray output;
        std::optional<bool> mute;
        std::optional<int> volume;
    };
    const std::vector<Case> cases{
        {"Mute: yes\n", true, std::nullopt},
        {"Mute: no\n", false, std::nullopt},
        {"Mute: maybe\n", std::nullopt, std::nullopt},
        {"Volume: front-left: 32768 /  50% / -18.06 dB,   front-right: 32768 /  50% / -18.06 dB\n", std::nullopt, 50},
        {"Volume: mono: 0 /   0% / -inf dB\n", std::nullopt, 0},
        {"Volume: front-left: 98304 / 150% / 10.57 dB\n", std::nullopt, 150},
        {"Volume: front-left: 32768 / % /\n", std::nullopt, std::nullopt},
        {"Volume: 99999999999%\n", std::nullopt, std::nullopt},
        {"50%\n", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.constData());
        EXPECT_EQ(PactlAnswers::parseMute(c.output), c.mute);
        EXPECT_EQ(PactlAnswers::parseVolumePercent(c.output), c.volume);
    }
}

} // namespace gnome_system_settings_test
