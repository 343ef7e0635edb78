// The reduce-motion switch over a system in memory: turning it on and off gives back every value
// with its stored type, a failure leaves the switch where the system is, and operations asked for
// together run one after the other.
#include "Quaymark/Services/SystemMotion/FakeMotionDefaultsRunner.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Persistence/SystemMotionDefaultSettings.hpp"
#include "Platform/System/InMemoryPreferenceDomains.hpp"
#include "Services/SystemMotion/MotionDefaultsController.hpp"
#include "Services/SystemMotion/SystemMotionEffectsService.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

using namespace quaymark;
using platform::PreferenceValue;

namespace {

const QString kGlobal = QStringLiteral("NSGlobalDomain");
const QString kDock = QStringLiteral("com.apple.dock");

class SystemMotionEffectsServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        notifications.observe(SystemMotionEffectsService::externalStateDidChangeNotification, &context,
                              [this](const Notification&) { ++posts; });
        fresh();
    }

    // A new user: new stores, the user's own values, no notification yet.
    void fresh()
    {
        service.reset();
        ++generation;
        configuration = std::make_unique<QuaymarkConfigurationStore>(dir.filePath(QStringLiteral("configuration-%1.json").arg(generation)));
        runtime = std::make_unique<QuaymarkRuntimeStore>(dir.filePath(QStringLiteral("runtime-%1.json").arg(generation)));
        runner = std::make_shared<FakeMotionDefaultsRunner>();
        posts = 0;
        // The user's own values: a real that reads as a boolean, an integer 1, a real 0.0 and a
        // padded text; the other preferences are not set.
        runner->system = {
            {{kGlobal, QStringLiteral("NSWindowResizeTime")}, PreferenceValue::real(1.0)},
            {{kDock, QStringLiteral("launchanim")}, PreferenceValue::integer(1)},
            {{kDock, QStringLiteral("expose-animation-duration")}, PreferenceValue::real(0.0)},
            {{kGlobal, QStringLiteral("QLPanelAnimationDuration")}, PreferenceValue::string(QStringLiteral("fast"))},
        };
        userValues = runner->system;
        service = std::make_unique<SystemMotionEffectsService>(
            SystemMotionEffectsService::Environment{runner, configuration.get(), runtime.get(), &notifications, false});
    }

    MotionDefaultsResult setEnabled(bool enabled) { return QCoro::waitFor(service->setEnabled(enabled)); }
    MotionDefaultsResult select(QSet<QString> ids) { return QCoro::waitFor(service->setSelectedOptionIDs(std::move(ids))); }
    bool hasStoredBackup() const { return runtime->data(SystemMotionEffectsService::backupKey).has_value(); }
    platform::PreferenceValue reducedValue(const QString& optionID) const
    {
        for (const SystemMotionEffectOption& option : SystemMotionDefaultSettings::options())
            if (option.id == optionID)
                return option.setting.value.preferenceValue();
        return {};
    }

    QTemporaryDir dir;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    int generation = 0;
    std::shared_ptr<FakeMotionDefaultsRunner> runner;
    QHash<FakeMotionDefaultsRunner::Key, PreferenceValue> userValues;
    NotificationCenter notifications;
    QObject context;
    int posts = 0;
    std::unique_ptr<SystemMotionEffectsService> service;
};

} // namespace

TEST_F(SystemMotionEffectsServiceTest, OnThenOffGivesBackEveryValueWithItsStoredType)
{
    ASSERT_TRUE(setEnabled(true));
    EXPECT_TRUE(service->isEnabled());
    EXPECT_EQ(runner->count(QStringLiteral("read")), 15);
    EXPECT_EQ(runner->count(QStringLiteral("write")), 15);
    EXPECT_EQ(runner->calls.last(), QStringLiteral("restart"));
    EXPECT_EQ(runner->system.value({kGlobal, QStringLiteral("NSWindowResizeTime")}), PreferenceValue::real(0.001));
    EXPECT_EQ(runner->system.value({kDock, QStringLiteral("launchanim")}), PreferenceValue::boolean(false));
    EXPECT_EQ(posts, 1);
    ASSERT_TRUE(service->loadBackup());
    EXPECT_EQ(service->loadBackup()->snapshots.size(), 15);

    ASSERT_TRUE(setEnabled(false));
    EXPECT_FALSE(service->isEnabled());
    EXPECT_FALSE(hasStoredBackup());
    // The real 1.0 is a real again, the integer 1 an integer; keys that were not set are gone.
    EXPECT_EQ(runner->system, userValues);
    EXPECT_EQ(runner->count(QStringLiteral("delete")), 11);
    EXPECT_EQ(posts, 2);
}

TEST_F(SystemMotionEffectsServiceTest, TurningOnAgainWritesWithoutANewBackup)
{
    ASSERT_TRUE(setEnabled(true));
    const std::optional<QByteArray> first = runtime->data(SystemMotionEffectsService::backupKey);
    runner->calls.clear();
    ASSERT_TRUE(setEnabled(true));
    EXPECT_EQ(runner->count(QStringLiteral("read")), 0);
    EXPECT_EQ(runner->count(QStringLiteral("write")), 15);
    EXPECT_EQ(runner->count(QStringLiteral("restart")), 1);
    EXPECT_EQ(runtime->data(SystemMotionEffectsService::backupKey), first);
    ASSERT_TRUE(setEnabled(false));
    EXPECT_EQ(runner->system, userValues);
}

TEST_F(SystemMotionEffectsServiceTest, OffWithoutAUsableBackupOnlyClearsTheFlag)
{
    const QList<std::pair<const char*, std::optional<QByteArray>>> backups{
        {"none", std::nullopt},
        {"empty", QByteArray()},
        {"names another preference",
         R"({"snapshots":[{"domain":"com.apple.dock","key":"autohide","existed":true,"rawValue":"1","typeName":"Type is boolean"}]})"},
    };
    for (const auto& [name, backup] : backups) {
        runtime->set<bool>(true, SystemMotionEffectsService::activeKey);
        runtime->setData(backup, SystemMotionEffectsService::backupKey);
        runner->calls.clear();
        ASSERT_TRUE(setEnabled(false)) << name;
        EXPECT_TRUE(runner->calls.isEmpty()) << name;
        EXPECT_FALSE(service->isEnabled()) << name;
    }
    EXPECT_EQ(runner->system, userValues);
}

// After a failed write the switch shows what the system holds: off when the earlier values came
// back, on (backup kept, so turning off can try again) when they could not.
TEST_F(SystemMotionEffectsServiceTest, AFailedTurnOnLeavesTheSwitchWhereTheSystemIs)
{
    struct Case {
        const char* name;
        bool onBefore;
        QString failingKey;
        bool enabledAfter;
    };
    const QList<Case> cases{
        {"from off, the failing key was not set", false, QStringLiteral("NSScrollAnimationEnabled"), false},
        {"from on, the failing key was not set", true, QStringLiteral("NSScrollAnimationEnabled"), false},
        {"from off, the failing key must be written back too", false, QStringLiteral("NSWindowResizeTime"), true},
    };
    for (const Case& c : cases) {
        fresh();
        if (c.onBefore) {
            ASSERT_TRUE(setEnabled(true)) << c.name;
        }
        runner->failingKeys = {c.failingKey};
        runner->calls.clear();
        const int postsBefore = posts;
        const MotionDefaultsResult result = setEnabled(true);
        ASSERT_FALSE(result) << c.name;
        EXPECT_TRUE(result.error().description().contains(c.failingKey)) << c.name;
        EXPECT_EQ(service->isEnabled(), c.enabledAfter) << c.name;
        EXPECT_EQ(hasStoredBackup(), c.enabledAfter) << c.name;
        EXPECT_EQ(posts, postsBefore + 1) << c.name;
        if (!c.enabledAfter) {
            EXPECT_EQ(runner->system, userValues) << c.name;
        } else {
            runner->failingKeys.clear();
            ASSERT_TRUE(setEnabled(false)) << c.name;
            EXPECT_EQ(runner->system, userValues) << c.name;
        }
    }
}

TEST_F(SystemMotionEffectsServiceTest, AFailedTurnOffKeepsTheSwitchOnForAnotherTry)
{
    ASSERT_TRUE(setEnabled(true));
    runner->failingKeys = {QStringLiteral("NSWindowResizeTime")};
    EXPECT_FALSE(setEnabled(false));
    EXPECT_TRUE(service->isEnabled());
    EXPECT_TRUE(hasStoredBackup());
    runner->failingKeys.clear();
    ASSERT_TRUE(setEnabled(false));
    EXPECT_EQ(runner->system, userValues);
}

TEST_F(SystemMotionEffectsServiceTest, AChoiceWhileOffIsOnlyStored)
{
    ASSERT_TRUE(select({QStringLiteral("quickLook"), QStringLiteral("warpDrive")}));
    EXPECT_TRUE(runner->calls.isEmpty());
    EXPECT_EQ(configuration->configuration().motionOptionIDs, QSet<QString>{QStringLiteral("quickLook")});
    EXPECT_EQ(posts, 1);
    ASSERT_TRUE(select({QStringLiteral("warpDrive")}));
    EXPECT_TRUE(configuration->configuration().motionOptionIDs.isEmpty());
    EXPECT_EQ(service->selectedOptionIDs(), SystemMotionDefaultSettings::allOptionIDs());
}

TEST_F(SystemMotionEffectsServiceTest, AChoiceWhileOnMovesTheSystemOver)
{
    ASSERT_TRUE(setEnabled(true));
    runner->calls.clear();
    ASSERT_TRUE(select({QStringLiteral("quickLook")}));
    // The old values back without a restart, then one read, one write and one restart.
    const qsizetype restore = runner->calls.indexOf(QStringLiteral("read QLPanelAnimationDuration"));
    ASSERT_EQ(restore, 15);
    EXPECT_EQ(runner->calls.mid(15), (QStringList{QStringLiteral("read QLPanelAnimationDuration"),
                                                  QStringLiteral("write QLPanelAnimationDuration"), QStringLiteral("restart")}));
    EXPECT_EQ(runner->count(QStringLiteral("restart")), 1);
    QHash<FakeMotionDefaultsRunner::Key, PreferenceValue> expected = userValues;
    expected.insert({kGlobal, QStringLiteral("QLPanelAnimationDuration")}, reducedValue(QStringLiteral("quickLook")));
    EXPECT_EQ(runner->system, expected);
    ASSERT_TRUE(service->loadBackup());
    EXPECT_EQ(service->loadBackup()->snapshots.size(), 1);
    ASSERT_TRUE(setEnabled(false));
    EXPECT_EQ(runner->system, userValues);
}

TEST_F(SystemMotionEffectsServiceTest, AChoiceThatFailsToApplyTurnsTheSwitchOffWhenTheValuesCameBack)
{
    ASSERT_TRUE(setEnabled(true));
    runner->failingKeys = {QStringLiteral("springboard-page-duration")};
    EXPECT_FALSE(select({QStringLiteral("quickLook"), QStringLiteral("launchpadPage")}));
    EXPECT_EQ(runner->system, userValues);
    EXPECT_FALSE(service->isEnabled());
    EXPECT_FALSE(hasStoredBackup());
}

// Asked for together, the operations run one at a time in the order asked: the switch ends off
// with every value back. Interleaved, the turn-off would find no backup yet and the turn-on
// would leave reduced values behind.
TEST_F(SystemMotionEffectsServiceTest, OverlappingOperationsRunOneAfterTheOther)
{
    QCoro::Task<MotionDefaultsResult> on = service->setEnabled(true);
    QCoro::Task<MotionDefaultsResult> choice = service->setSelectedOptionIDs({QStringLiteral("windowResize"), QStringLiteral("dockLaunch")});
    QCoro::Task<MotionDefaultsResult> off = service->setEnabled(false);
    EXPECT_EQ(service->pendingOperations(), 3);
    EXPECT_TRUE(QCoro::waitFor(std::move(on)));
    EXPECT_TRUE(QCoro::waitFor(std::move(choice)));
    EXPECT_TRUE(QCoro::waitFor(std::move(off)));
    EXPECT_EQ(service->pendingOperations(), 0);
    EXPECT_FALSE(service->isEnabled());
    EXPECT_FALSE(hasStoredBackup());
    EXPECT_EQ(runner->system, userValues);
    // The turn-on's fifteen writes and restart came before anything of the choice.
    EXPECT_EQ(runner->calls.indexOf(QStringLiteral("restart")), 30);
    EXPECT_EQ(posts, 3);
}

// The runner over the system's preference domains: a domain that did not exist is created by the
// write and left empty by the restore, and every type comes back as it was stored.
TEST(ProcessMotionDefaultsRunner, RestoresStoredTypesInThePreferenceDomains)
{
    auto domains = std::make_shared<platform::InMemoryPreferenceDomains>();
    ASSERT_TRUE(domains->write(kDock, QStringLiteral("expose-animation-duration"), PreferenceValue::real(0.0)));
    ASSERT_TRUE(domains->write(kDock, QStringLiteral("launchanim"), PreferenceValue::integer(0)));
    QStringList restarted;
    ProcessMotionDefaultsRunner runner(domains, [&restarted](const QString& name) {
        restarted.append(name);
        return true;
    });
    const QList<MotionDefaultSetting> settings = SystemMotionDefaultSettings::settings(SystemMotionDefaultSettings::allOptionIDs());
    const MotionDefaultsController controller(runner, settings);
    const MotionDefaultsBackup backup = QCoro::waitFor(controller.makeBackup());
    ASSERT_EQ(backup.snapshots.size(), 15);
    ASSERT_TRUE(QCoro::waitFor(controller.apply()));
    EXPECT_EQ(restarted, ProcessMotionDefaultsRunner::affectedProcesses);
    EXPECT_EQ(domains->read(QStringLiteral("com.apple.finder"), QStringLiteral("DisableAllAnimations")), PreferenceValue::boolean(true));
    EXPECT_EQ(domains->read(kDock, QStringLiteral("launchanim")), PreferenceValue::boolean(false));

    ASSERT_TRUE(QCoro::waitFor(controller.restore(backup, true)));
    EXPECT_EQ(domains->read(kDock, QStringLiteral("expose-animation-duration")), PreferenceValue::real(0.0));
    EXPECT_EQ(domains->read(kDock, QStringLiteral("launchanim")), PreferenceValue::integer(0));
    EXPECT_EQ(domains->persistentDomain(QStringLiteral("com.apple.finder")), platform::PreferenceDictionary());
    EXPECT_FALSE(domains->read(kGlobal, QStringLiteral("NSWindowResizeTime")));
    EXPECT_EQ(restarted.size(), 6);
}

TEST(ProcessMotionDefaultsRunner, AWriteTheStoreRefusesNamesItsPreference)
{
    ProcessMotionDefaultsRunner runner(nullptr, {});
    const MotionDefaultsResult result =
        QCoro::waitFor(runner.write(kGlobal, QStringLiteral("NSWindowResizeTime"), MotionDefaultValue::real(0.001)));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description(), QStringLiteral("Couldn’t update system preference: NSGlobalDomain/NSWindowResizeTime"));
    // The desktop's switch without a desktop to hold it: nothing to write, nothing read.
    EXPECT_TRUE(QCoro::waitFor(runner.write(SystemMotionDefaultSettings::desktopAnimationsSetting().domain,
                                            SystemMotionDefaultSettings::desktopAnimationsSetting().key, MotionDefaultValue::boolean(false))));
    EXPECT_FALSE(QCoro::waitFor(runner.read(kDock, QStringLiteral("launchanim"))).existed);
}

// On the user's own desktop only its animation switch changes: none of the options that only
// macOS has is read or written as a simulated preference.
TEST_F(SystemMotionEffectsServiceTest, OnTheOwnDesktopOnlyTheDesktopsAnimationSwitchChanges)
{
    for (const bool hasSwitch : {true, false}) {
        SCOPED_TRACE(hasSwitch ? "with an animation switch" : "without one");
        service.reset();
        runner = std::make_shared<FakeMotionDefaultsRunner>();
        SystemMotionEffectsService::Environment environment{runner, configuration.get(), runtime.get(), &notifications, hasSwitch};
        environment.desktopOnly = true;
        service = std::make_unique<SystemMotionEffectsService>(environment);
        EXPECT_EQ(service->hasAnythingToChange(), hasSwitch);
        ASSERT_TRUE(setEnabled(true));
        const MotionDefaultSetting& desktop = SystemMotionDefaultSettings::desktopAnimationsSetting();
        for (const QString& call : runner->calls) {
            if (call.startsWith(QLatin1String("read")) || call.startsWith(QLatin1String("write"))) {
                EXPECT_TRUE(call.contains(desktop.key)) << qPrintable(call);
            }
        }
        EXPECT_EQ(runner->count(QStringLiteral("write")), hasSwitch ? 1 : 0);
        ASSERT_TRUE(setEnabled(false));
    }
}
