#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Accessibility/ScriptRequest.hpp"
#include "Services/QuickSwitches/AppleScript.hpp"
#include "Services/QuickSwitches/Shell.hpp"
#include "Services/QuickSwitches/VeroVavoroError.hpp"
#include "Services/QuickSwitches/VeroVavoroSwitches.hpp"
#include "Freedesktop/Settings/GnomeSystemSettings.hpp"

#include "Quaymark/Services/QuickSwitches/ScriptedSwitchRunner.hpp"
#include "Support/FakeDesktopTools.hpp"
#include "Support/OwnPreferenceFolder.hpp"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace quaymark;
using namespace quaymark::quick_switch_test;
namespace op = quaymark::platform::ScriptOperation;

namespace vero_vavoro_switches_test {

class VeroVavoroSwitchesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tool->ok);
        ASSERT_TRUE(dir.isValid());
        runtime = std::make_unique<QuaymarkRuntimeStore>(dir.filePath(QStringLiteral("runtime.json")));
        environment->scriptRunner = runner;
        environment->runtimeStore = runtime.get();
        environment->restartProcess = [this](const QString& name) { restarted.append(name); };
    }
    void TearDown() override { SerialQueue::waitForSharedPoolWork(std::chrono::seconds(30)); }

    std::expected<SwitchStatusValue, VeroVavoroError> read(VeroVavoroKind kind)
    {
        return QCoro::waitFor(VeroVavoroSwitches::currentStatus(kind, environment));
    }
    std::optional<VeroVavoroError> set(VeroVavoroKind kind, bool on) { return QCoro::waitFor(VeroVavoroSwitches::set(kind, on, environment)); }
    std::optional<int> remembered() const
    {
        if (!runtime->data(VeroVavoroSwitches::lastMicrophoneVolumeKey))
            return std::nullopt;
        return runtime->value<int>(VeroVavoroSwitches::lastMicrophoneVolumeKey, -1);
    }
    QList<int> inputVolumesSet() const
    {
        QList<int> volumes;
        for (const auto& request : runner->requests) {
            if (request.operation == op::volumeSetInputVolume)
                volumes.append(request.parameters.value(QStringLiteral("volume")).toInt());
        }
        return volumes;
    }

    std::optional<quaymark::testing::OwnPreferenceFolder> tool{std::in_place};
    QTemporaryDir dir;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    std::shared_ptr<ScriptedSwitchRunner> runner = std::make_shared<ScriptedSwitchRunner>();
    std::shared_ptr<VeroVavoroEnvironment> environment = std::make_shared<VeroVavoroEnvironment>();
    QStringList restarted;
};

// Preference-backed switches read the stored value, with the fallback when it is missing.
TEST_F(VeroVavoroSwitchesTest, PreferenceSwitchesReadTheirKeys)
{
    struct Case {
        VeroVavoroKind kind;
        QString domain;
        QString key;
        std::optional<QByteArray> stored;
        bool isOn;
    };
    const std::vector<Case> cases{
        {VeroVavoroKind::hideDesktop, "com.apple.finder", "CreateDesktop", std::nullopt, false},
        {VeroVavoroKind::hideDesktop, "com.apple.finder", "CreateDesktop", "0\n", true},
        {VeroVavoroKind::darkMode, "-g", "AppleInterfaceStyle", std::nullopt, false},
        {VeroVavoroKind::darkMode, "-g", "AppleInterfaceStyle", "dARK\n", true},
        {VeroVavoroKind::darkMode, "-g", "AppleInterfaceStyle", "  \n", false},
        {VeroVavoroKind::autohideDock, "com.apple.dock", "autohide", "1\n", true},
        {VeroVavoroKind::autohideDock, "com.apple.dock", "autohide", "2\n", false},
        {VeroVavoroKind::autohideMenuBar, "-g", "_HIHideMenuBar", "YES\n", true},
        {VeroVavoroKind::hiddenFiles, "com.apple.Finder", "AppleShowAllFiles", "true", true},
        {VeroVavoroKind::backNoises, "com.apple.ComfortSounds", "comfortSoundsEnabled", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(toRaw(c.kind) + u' ' + QString::fromUtf8(c.stored.value_or("<none>"))));
        tool.reset(); // each case on a store of its own
        tool.emplace();
        ASSERT_TRUE(tool->ok);
        if (c.stored) {
            ASSERT_TRUE(tool->setValue(c.domain, c.key, *c.stored));
        }
        const auto status = read(c.kind);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->isOn, c.isOn);
        EXPECT_TRUE(status->isAvailable);
    }
}

// Preference writes go to the switch's key, then restart the reading process; a refused write
// restarts nothing and fails with the tool's words.
TEST_F(VeroVavoroSwitchesTest, PreferenceWritesRestartTheirReaderOnlyAfterSuccess)
{
    struct Case {
        VeroVavoroKind kind;
        QString domain;
        QString key;
        QByteArray storedWhenOn;
        QString process;
    };
    const std::vector<Case> cases{
        {VeroVavoroKind::hideDesktop, "com.apple.finder", "CreateDesktop", "0", "Finder"},
        {VeroVavoroKind::hiddenFiles, "com.apple.Finder", "AppleShowAllFiles", "1", "Finder"},
        {VeroVavoroKind::backNoises, "com.apple.ComfortSounds", "comfortSoundsEnabled", "1", "heard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(toRaw(c.kind)));
        restarted.clear();
        EXPECT_EQ(set(c.kind, true), std::nullopt);
        EXPECT_EQ(tool->value(c.domain, c.key), c.storedWhenOn);
        EXPECT_EQ(restarted, QStringList{c.process});
        EXPECT_TRUE(read(c.kind)->isOn);
    }
    tool->refuseWrites();
    restarted.clear();
    const std::optional<VeroVavoroError> refused = set(VeroVavoroKind::hiddenFiles, false);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->kind, VeroVavoroError::Kind::commandFailed);
    EXPECT_TRUE(refused->text.contains(QLatin1String("Cannot write"))) << qPrintable(refused->text);
    EXPECT_TRUE(restarted.isEmpty());
}

// Muting remembers the volume before it (50 without an input device) unless it is already 0;
// unmuting gives it back, 50 when nothing is remembered.
TEST_F(VeroVavoroSwitchesTest, TheMicrophoneRemembersItsVolumeAcrossMutes)
{
    struct Case {
        QString answer;
        std::optional<int> rememberedBefore;
        std::optional<int> rememberedAfter;
        bool readsMuted;
    };
    const std::vector<Case> cases{
        {"30\n", std::nullopt, 30, false},
        {"0\n", 40, 40, true},
        {"missing value\n", std::nullopt, 50, false},
        {"-5", 20, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.answer));
        runtime->setData(std::nullopt, VeroVavoroSwitches::lastMicrophoneVolumeKey);
        if (c.rememberedBefore)
            runtime->set(*c.rememberedBefore, VeroVavoroSwitches::lastMicrophoneVolumeKey);
        runner->requests.clear();
        runner->answers.insert(op::volumeInputVolume, c.answer);
        EXPECT_EQ(read(VeroVavoroKind::muteMicrophone)->isOn, c.readsMuted);
        EXPECT_EQ(set(VeroVavoroKind::muteMicrophone, true), std::nullopt);
        EXPECT_EQ(remembered(), c.rememberedAfter);
        EXPECT_EQ(inputVolumesSet(), QList<int>{0});
    }
    runner->requests.clear();
    runtime->setData(std::nullopt, VeroVavoroSwitches::lastMicrophoneVolumeKey);
    EXPECT_EQ(set(VeroVavoroKind::muteMicrophone, false), std::nullopt);
    runtime->set(35, VeroVavoroSwitches::lastMicrophoneVolumeKey);
    EXPECT_EQ(set(VeroVavoroKind::muteMicrophone, false), std::nullopt);
    EXPECT_EQ(inputVolumesSet(), (QList<int>{50, 35}));
}

// The desktop's own settings serve the switches they have; one it lacks is unavailable with a text.
TEST_F(VeroVavoroSwitchesTest, DesktopSettingsServeTheirSwitches)
{
    tool_fakes::PrivateGsettings gsettings(true);
    tool_fakes::FakePactl pactl;
    if (!gsettings.ok)
        GTEST_SKIP() << "gsettings or the interface schema is not installed";
    ASSERT_TRUE(pactl.ok);
    platform::GnomeSystemSettings::Options options;
    options.environment = gsettings.environment();
    options.environment->append(tool_fakes::FakePactl::serverEntry());
    options.pactl = pactl.program();
    environment->systemSettings = std::make_shared<platform::GnomeSystemSettings>(options);
    struct Case {
        VeroVavoroKind kind;
        std::function<QByteArray()> stored;
        QByteArray onText;
    };
    const std::vector<Case> cases{
        {VeroVavoroKind::darkMode, [&] { return gsettings.keyfile(); }, "color-scheme='prefer-dark'"},
        {VeroVavoroKind::hiddenFiles, [&] { return gsettings.keyfile(); }, "show-hidden=true"},
        {VeroVavoroKind::mute, [&] { return pactl.mute(); }, "yes"},
        {VeroVavoroKind::muteMicrophone, [&] { return pactl.volume(); }, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(toRaw(c.kind)));
        EXPECT_FALSE(read(c.kind)->isOn);
        EXPECT_EQ(set(c.kind, true), std::nullopt);
        EXPECT_TRUE(c.stored().contains(c.onText)) << c.stored().constData();
        EXPECT_TRUE(read(c.kind)->isOn);
    }
    // The microphone comes back at the volume it had (the fake's 65).
    EXPECT_EQ(set(VeroVavoroKind::muteMicrophone, false), std::nullopt);
    EXPECT_EQ(pactl.volume(), "65");
    EXPECT_TRUE(runner->requests.isEmpty());

    const auto night = read(VeroVavoroKind::nightShift);
    ASSERT_TRUE(night.has_value());
    EXPECT_FALSE(night->isAvailable);
    EXPECT_EQ(night->info, QStringLiteral("Night Shift is not supported on this Mac"));
}

// Without a sound server, or without its client, the sound switches say which is missing; the
// plain "does not offer" is for settings the desktop lacks.
TEST_F(VeroVavoroSwitchesTest, TheSoundSwitchesNameTheMissingSoundServerOrClient)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    tool_fakes::FakePactl pactl;
    ASSERT_TRUE(pactl.ok);
    const QStringList noServer{QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path(), QStringLiteral("PATH=/nonexistent")};
    const QStringList withServer{tool_fakes::FakePactl::serverEntry(), QStringLiteral("PATH=/nonexistent")};
    const struct {
        const char* name;
        QStringList environment;
        QString client;
        const char* said;
    } cases[] = {
        {"no server", noServer, pactl.program(), "PipeWire"},
        {"no client", withServer, dir.filePath(QStringLiteral("no-pactl")), "pactl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::GnomeSystemSettings::Options options;
        options.environment = c.environment;
        options.pactl = c.client;
        options.gsettings = dir.filePath(QStringLiteral("no-gsettings"));
        environment->systemSettings = std::make_shared<platform::GnomeSystemSettings>(options);
        for (const VeroVavoroKind kind : {VeroVavoroKind::mute, VeroVavoroKind::muteMicrophone}) {
            SCOPED_TRACE(qPrintable(toRaw(kind)));
            const auto status = read(kind);
            ASSERT_TRUE(status.has_value());
            EXPECT_FALSE(status->isAvailable);
            EXPECT_TRUE(status->info.contains(QLatin1String(c.said))) << qPrintable(status->info);
            EXPECT_FALSE(status->info.contains(QLatin1String("does not offer"))) << qPrintable(status->info);
            const std::optional<VeroVavoroError> refused = set(kind, true);
            ASSERT_TRUE(refused.has_value());
            EXPECT_TRUE(refused->description().contains(QLatin1String(c.said))) << qPrintable(refused->description());
        }
        EXPECT_TRUE(pactl.mute().isEmpty()) << "the client ran without a server";
    }
    EXPECT_TRUE(runner->requests.isEmpty());
}

// On the user's own desktop the icons, Dock, menu bar and sounds switches act on the desktop's
// settings, and where it has none they are unavailable with the reason: no simulated preference
// is written and no script runs.
TEST_F(VeroVavoroSwitchesTest, OnTheOwnDesktopTheShellSwitchesUseItsSettingsOrSayWhyNot)
{
    const QByteArray ding = R"XML(  <schema id="org.gnome.shell.extensions.ding" path="/org/gnome/shell/extensions/ding/">
    <key name="show-home" type="b"><default>true</default></key>
    <key name="show-trash" type="b"><default>true</default></key>
    <key name="show-volumes" type="b"><default>true</default></key>
  </schema>
)XML";
    tool_fakes::PrivateGsettings gsettings(false, ding);
    if (!gsettings.ok)
        GTEST_SKIP() << "gsettings or the interface schema is not installed";
    platform::GnomeSystemSettings::Options options;
    QStringList variables = gsettings.environment().filter(QRegularExpression(QStringLiteral("^(?!XDG_DATA_DIRS=)")));
    variables << QStringLiteral("XDG_DATA_DIRS=/nonexistent");
    options.environment = variables;
    options.xfconfQuery = dir.filePath(QStringLiteral("no-xfconf-query"));
    environment->systemSettings = std::make_shared<platform::GnomeSystemSettings>(options);
    environment->shellSwitchesFromDesktop = true;

    EXPECT_FALSE(read(VeroVavoroKind::hideDesktop)->isOn);
    EXPECT_EQ(set(VeroVavoroKind::hideDesktop, true), std::nullopt);
    EXPECT_TRUE(gsettings.keyfile().contains("show-home=false")) << gsettings.keyfile().constData();
    EXPECT_TRUE(read(VeroVavoroKind::hideDesktop)->isOn);

    const struct {
        VeroVavoroKind kind;
        const char* reason;
    } missing[] = {
        {VeroVavoroKind::autohideDock, "no dock that hides itself"},
        {VeroVavoroKind::autohideMenuBar, "top bar cannot hide itself"},
        {VeroVavoroKind::backNoises, "no background sounds"},
    };
    for (const auto& c : missing) {
        SCOPED_TRACE(qPrintable(toRaw(c.kind)));
        const auto status = read(c.kind);
        ASSERT_TRUE(status.has_value());
        EXPECT_FALSE(status->isAvailable);
        EXPECT_TRUE(status->info.contains(QLatin1String(c.reason))) << qPrintable(status->info);
        const std::optional<VeroVavoroError> refused = set(c.kind, true);
        ASSERT_TRUE(refused.has_value());
    }
    EXPECT_TRUE(tool->writtenDomains().isEmpty()) << "no simulated preference written: " << qPrintable(tool->writtenDomains().join(u'|'));
    EXPECT_TRUE(runner->requests.isEmpty());
    EXPECT_TRUE(restarted.isEmpty());
}

TEST(VeroVavoroError, DescribesItselfByItsText)
{
    EXPECT_EQ(VeroVavoroError::commandFailed(QString()).description(), QStringLiteral("macOS did not accept this action."));
    EXPECT_EQ(VeroVavoroError::commandFailed(QStringLiteral("no")).description(), QStringLiteral("no"));
    EXPECT_EQ(VeroVavoroError::unsupported(QString()).description(), QString());
}

TEST(AppleScriptAnswers, AutomationDenialIsRecognisedByNumberOrWords)
{
    struct Case {
        QString output;
        bool denied;
    };
    const std::vector<Case> cases{
        {"execution error: Not authorized to send Apple events to System Events. (-1743)", true},
        {"error -1743", true},
        {"Operation NOT PERMITTED", true},
        {"execution error: (-17430)", false},
        {"execution error: Can’t get volume settings. (-1728)", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppleScript::isAutomationDenied(c.output), c.denied) << qPrintable(c.output);
}

TEST(AppleScriptAnswers, BooleanAnswersCountOnlyTrueYesAndOne)
{
    struct Case {
        QString answer;
        bool value;
    };
    const std::vector<Case> cases{{"true\n", true}, {"YES", true}, {"1", true}, {"missing value\n", false}, {"false", false}, {"", false}};
    auto runner = std::make_shared<ScriptedSwitchRunner>();
    auto environment = std::make_shared<VeroVavoroEnvironment>();
    environment->scriptRunner = runner;
    for (const Case& c : cases) {
        runner->answers.insert(op::volumeOutputMuted, c.answer);
        const auto value = QCoro::waitFor(AppleScript::boolean(environment, VeroVavoroSwitches::readOutputMutedScript()));
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, c.value) << qPrintable(c.answer);
    }
}

} // namespace vero_vavoro_switches_test
