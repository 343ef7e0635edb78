// The started program's quick switches: the service is installed with the program, reads every
// switch, and Dark Mode toggled through it changes the setting where the desktop keeps it (the
// demo desktop's preferences, or GNOME's key on a private GSettings keyfile) and reads back; light
// or dark changed by another program afterwards is followed by the panel's colours and the switch.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Freedesktop/Settings/GnomeSystemSettings.hpp"
#include "Freedesktop/Settings/GsettingsColorSchemeFollower.hpp"
#include "Freedesktop/Settings/PortalDesktopAppearance.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/QuickSwitches/AppleScript.hpp"
#include "Services/QuickSwitches/ScreenAwakeService.hpp"
#include "Services/QuickSwitches/Shell.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"
#include "Services/QuickSwitches/VeroVavoroSwitches.hpp"
#include "Services/SystemMotion/SystemMotionEffectsService.hpp"
#include "Support/FakeDesktopTools.hpp"
#include "Support/OwnPreferenceFolder.hpp"

#include "Support/Style/QuaymarkThemeColors.hpp"
#include "QuaymarkPlatform/FakeSettingsPortal.hpp"

#include <QApplication>
#include <QMessageBox>

#include <QProcess>

#include <QThread>
#include <qcoro/qcorotask.h>

using namespace quaymark;
using namespace std::chrono_literals;

namespace quick_switches_startup_test {

class QuickSwitchesStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(preferences.ok);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
    }

    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 3000 && !done(); ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(20ms);
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        return done();
    }

    // Starts the program, waits for its first full read and toggles Dark Mode once.
    VeroVavoroService& startAndToggleDarkMode(bool& ok)
    {
        startDelegate();
        VeroVavoroService* service = VeroVavoroService::shared();
        ok = delegate->didStart() && service;
        if (!ok)
            return *service;
        service->refresh(true);
        ok = settleUntil([&] { return !service->isRefreshing(); });
        const VeroVavoroState before = service->state(VeroVavoroKind::darkMode);
        ok = ok && before.isAvailable && !before.isOn;
        service->toggle(VeroVavoroKind::darkMode);
        ok = ok && settleUntil([&] {
            const VeroVavoroState state = service->state(VeroVavoroKind::darkMode);
            return state.isOn && !state.isBusy && !state.isLoading;
        });
        return *service;
    }

    // After Dark Mode from the switch, another program sets light and then dark again: through
    // GNOME's key, and with a portal, through the portal's change too (as GNOME's portal tells a
    // change of the key) or through the portal's change alone. The panel's colours and the
    // switch follow each.
    void followSchemesChangedElsewhere(bool portalRuns)
    {
        tool_fakes::PrivateGsettings gsettings;
        tool_fakes::FakePactl pactl;
        if (!gsettings.ok)
            GTEST_SKIP() << "gsettings or the interface schema is not installed";
        ASSERT_TRUE(pactl.ok);
        platform::testing::PrivateBus bus;
        ASSERT_TRUE(bus.isUp()) << "no dbus-daemon";
        QDBusConnection server = bus.connect(QStringLiteral("scheme-portal"));
        QDBusConnection client = bus.connect(QStringLiteral("scheme-client"));
        portal_test::FakeSettingsPortal portal;
        const QString appearance = platform::PortalAppearanceSettings::appearanceNamespace;
        portal.values.insert(appearance + QStringLiteral(" color-scheme"), 0u);
        if (portalRuns) {
            ASSERT_TRUE(server.registerObject(platform::PortalDesktopAppearance::objectPath, &portal,
                                              QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals));
            ASSERT_TRUE(server.registerService(platform::PortalDesktopAppearance::service));
        }
        platform::GnomeSystemSettings::Options options;
        options.environment = gsettings.environment();
        options.pactl = pactl.program();
        options.portalBus = client;
        platform.systemSettings = std::make_shared<platform::GnomeSystemSettings>(options);
        // As the program composes it on a real display.
        auto key = std::make_shared<platform::GsettingsColorSchemeFollower>(
            platform::GsettingsColorSchemeFollower::Options{QStringLiteral("gsettings"), gsettings.environment()});
        platform.desktopAppearance = std::make_shared<platform::PortalDesktopAppearance>(client, key);
        QuaymarkAppearance::shared().setSystemDark(false);
        ASSERT_TRUE(settleUntil([&] { return key->isFollowing(); })) << "gsettings monitor does not run";

        bool ok = false;
        VeroVavoroService& service = startAndToggleDarkMode(ok);
        ASSERT_TRUE(ok) << qPrintable(alerts().join(u'\n'));
        // The panel's window colour, as it paints it.
        const auto panelIsDark = [] {
            return QuaymarkThemeColors::windowBackground().resolve(QuaymarkAppearance::shared().environment()).lightness() < 128;
        };
        ASSERT_TRUE(panelIsDark()) << "the panel follows the dark it wrote";

        const auto setKey = [&](const char* value) {
            QProcess tool;
            tool.setEnvironment(gsettings.environment());
            tool.start(QStringLiteral("gsettings"), {QStringLiteral("set"), platform::GsettingsColorSchemeFollower::schema,
                                                     QStringLiteral("color-scheme"), QString::fromLatin1(value)});
            return tool.waitForFinished(30000) && tool.exitCode() == 0;
        };
        const auto shows = [&](bool dark) {
            const VeroVavoroState state = service.state(VeroVavoroKind::darkMode);
            return panelIsDark() == dark && QuaymarkAppearance::shared().systemIsDark() == dark && state.isOn == dark && !state.isBusy
                   && !service.isRefreshing();
        };
        ASSERT_TRUE(setKey("default"));
        if (portalRuns)
            portal.change(appearance, QStringLiteral("color-scheme"), 0u);
        EXPECT_TRUE(settleUntil([&] { return shows(false); }))
            << "light set elsewhere: panel dark " << panelIsDark() << ", switch on " << service.state(VeroVavoroKind::darkMode).isOn;

        if (portalRuns)
            portal.change(appearance, QStringLiteral("color-scheme"), 1u); // the portal alone: the key stays
        else
            ASSERT_TRUE(setKey("prefer-dark"));
        EXPECT_TRUE(settleUntil([&] { return shows(true); }))
            << "dark set elsewhere: panel dark " << panelIsDark() << ", switch on " << service.state(VeroVavoroKind::darkMode).isOn;
        EXPECT_TRUE(alerts().isEmpty()) << qPrintable(alerts().join(u'\n'));
        server.unregisterService(platform::PortalDesktopAppearance::service);
        QDBusConnection::disconnectFromBus(QStringLiteral("scheme-portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("scheme-client"));
    }

    // The preference tool beside the program keeps this test's values in a folder of its own.
    quaymark::testing::OwnPreferenceFolder preferences;
    // The program's alerts on screen, "title:message".
    static QStringList alerts()
    {
        QStringList shown;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                shown << box->text() + u':' + box->informativeText();
        return shown;
    }
};

TEST_F(QuickSwitchesStartup, ASchemeTheSettingsPortalChangesIsFollowedByThePanelAndTheSwitch)
{
    followSchemesChangedElsewhere(true);
}

TEST_F(QuickSwitchesStartup, WithoutAPortalGnomesKeyChangedElsewhereIsFollowedByThePanelAndTheSwitch)
{
    followSchemesChangedElsewhere(false);
}

TEST_F(QuickSwitchesStartup, DarkModeOnTheDemoDesktopGoesToItsAppearancePreference)
{
    bool ok = false;
    VeroVavoroService& service = startAndToggleDarkMode(ok);
    ASSERT_TRUE(ok) << qPrintable(alerts().join(u'\n'));
    const auto style = desktop->preferenceDomains()->read(QStringLiteral("-g"), QStringLiteral("AppleInterfaceStyle"));
    ASSERT_TRUE(style.has_value());
    EXPECT_EQ(style->value.toString(), QStringLiteral("Dark"));
    EXPECT_EQ(service.items().size(), 12);
    for (VeroVavoroKind kind : allVeroVavoroKinds)
        EXPECT_FALSE(service.state(kind).isLoading) << qPrintable(toRaw(kind));

    // Menu-bar hiding goes through the simulated System Events script.
    service.toggle(VeroVavoroKind::autohideMenuBar);
    const auto menuBar = [&] { return desktop->preferenceDomains()->read(QStringLiteral("-g"), QStringLiteral("_HIHideMenuBar")); };
    ASSERT_TRUE(settleUntil([&] { return menuBar().has_value() && !service.state(VeroVavoroKind::autohideMenuBar).isBusy; }));
    EXPECT_TRUE(menuBar()->value.toBool());

    service.toggle(VeroVavoroKind::darkMode);
    ASSERT_TRUE(settleUntil([&] {
        const VeroVavoroState state = service.state(VeroVavoroKind::darkMode);
        return !state.isOn && !state.isBusy;
    }));
    EXPECT_FALSE(desktop->preferenceDomains()->read(QStringLiteral("-g"), QStringLiteral("AppleInterfaceStyle")).has_value());
    EXPECT_TRUE(alerts().isEmpty()) << qPrintable(alerts().join(u'\n'));
}

TEST_F(QuickSwitchesStartup, DarkModeOnADesktopWithGsettingsGoesToGnomesKey)
{
    tool_fakes::PrivateGsettings gsettings;
    tool_fakes::FakePactl pactl;
    if (!gsettings.ok)
        GTEST_SKIP() << "gsettings or the interface schema is not installed";
    ASSERT_TRUE(pactl.ok);
    platform::GnomeSystemSettings::Options options;
    options.environment = gsettings.environment();
    options.pactl = pactl.program();
    platform.systemSettings = std::make_shared<platform::GnomeSystemSettings>(options);
    // The desktop's appearance as the program reads it on a real display, on a bus where no
    // settings portal answers: nothing tells it of the key written.
    platform::testing::PrivateBus bus;
    ASSERT_TRUE(bus.isUp()) << "no dbus-daemon";
    platform.desktopAppearance = std::make_shared<platform::PortalDesktopAppearance>(
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("quick-switches-appearance")));
    QuaymarkAppearance::shared().setSystemDark(false);

    bool ok = false;
    VeroVavoroService& service = startAndToggleDarkMode(ok);
    ASSERT_TRUE(ok) << qPrintable(alerts().join(u'\n'));
    EXPECT_TRUE(gsettings.keyfile().contains("color-scheme='prefer-dark'")) << gsettings.keyfile().constData();
    EXPECT_TRUE(QuaymarkAppearance::shared().systemIsDark()) << "the panel follows the dark it wrote to the desktop";
    service.toggle(VeroVavoroKind::darkMode);
    ASSERT_TRUE(settleUntil([&] {
        const VeroVavoroState state = service.state(VeroVavoroKind::darkMode);
        return !state.isOn && !state.isBusy;
    }));
    EXPECT_FALSE(QuaymarkAppearance::shared().systemIsDark()) << "and the light";
    QDBusConnection::disconnectFromBus(QStringLiteral("quick-switches-appearance"));
    EXPECT_FALSE(desktop->preferenceDomains()->read(QStringLiteral("-g"), QStringLiteral("AppleInterfaceStyle")).has_value());
    EXPECT_TRUE(service.state(VeroVavoroKind::nightShift).isAvailable);
    EXPECT_TRUE(alerts().isEmpty()) << qPrintable(alerts().join(u'\n'));
}

// The switches other services own are joined to them: keep awake through the quick switches
// holds the system awake, reduced motion reduces the motion preferences, and each goes off again.
TEST_F(QuickSwitchesStartup, KeepAwakeAndReducedMotionAreTheirServicesOwnSwitches)
{
    startDelegate();
    ASSERT_TRUE(delegate->didStart());
    VeroVavoroService* service = VeroVavoroService::shared();
    ASSERT_NE(service, nullptr);
    service->refresh(true);
    ASSERT_TRUE(settleUntil([&] { return !service->isRefreshing(); }));
    ScreenAwakeService* awake = ScreenAwakeService::shared();
    SystemMotionEffectsService* motion = SystemMotionEffectsService::shared();
    ASSERT_TRUE(awake && motion);
    const auto settled = [&](VeroVavoroKind kind, bool on) {
        return settleUntil([&] {
            const VeroVavoroState state = service->state(kind);
            return state.isOn == on && !state.isBusy && !state.isLoading;
        });
    };
    for (const VeroVavoroKind kind : {VeroVavoroKind::keepScreenAwake, VeroVavoroKind::reduceSystemMotion}) {
        SCOPED_TRACE(qPrintable(toRaw(kind)));
        EXPECT_TRUE(service->state(kind).isAvailable);
        ASSERT_FALSE(service->state(kind).isOn);
        service->toggle(kind);
        ASSERT_TRUE(settled(kind, true)) << qPrintable(alerts().join(u'\n'));
    }
    EXPECT_TRUE(awake->isEnabled());
    EXPECT_TRUE(motion->isEnabled());

    for (const VeroVavoroKind kind : {VeroVavoroKind::keepScreenAwake, VeroVavoroKind::reduceSystemMotion}) {
        service->toggle(kind);
        ASSERT_TRUE(settled(kind, false)) << qPrintable(toRaw(kind));
    }
    EXPECT_FALSE(awake->isEnabled());
    EXPECT_FALSE(motion->isEnabled());
    EXPECT_TRUE(alerts().isEmpty()) << qPrintable(alerts().join(u'\n'));
}

// A script System Events refuses (its automation denied) leaves the quick switches' guidance
// pending in the program's own permission flow and still fails with the interpreter's words;
// asking for a script's answer starts no guidance.
TEST_F(QuickSwitchesStartup, ARefusedScriptLeavesTheSystemEventsGuidancePending)
{
    desktop->setAutomationPermission(AppleScript::systemEventsBundle, platform::PermissionStatus::Denied);
    startDelegate();
    ASSERT_TRUE(delegate->didStart());
    PermissionFlowCoordinator* flow = delegate->appState()->permissionFlow().get();
    ASSERT_NE(flow, nullptr);
    auto environment = std::make_shared<VeroVavoroEnvironment>();
    environment->scriptRunner = platform.scriptRunner;
    environment->permissionFlow = flow;
    const AppleScript::Script darkMode = VeroVavoroSwitches::darkModeScript(true);

    const auto answer = QCoro::waitFor(AppleScript::string(environment, darkMode));
    ASSERT_FALSE(answer.has_value());
    EXPECT_TRUE(AppleScript::isAutomationDenied(answer.error().text)) << qPrintable(answer.error().text);
    EXPECT_FALSE(flow->pendingRequest().has_value()) << "an answer asked for starts no guidance";

    const auto ran = QCoro::waitFor(AppleScript::run(environment, darkMode));
    ASSERT_FALSE(ran.has_value());
    EXPECT_EQ(ran.error().kind, VeroVavoroError::Kind::commandFailed);
    EXPECT_TRUE(AppleScript::isAutomationDenied(ran.error().text)) << qPrintable(ran.error().text);
    ASSERT_TRUE(flow->pendingRequest().has_value());
    const PermissionActionRequest& request = *flow->pendingRequest();
    EXPECT_EQ(request.featureName, QStringLiteral("Quick Settings"));
    ASSERT_EQ(request.permissions.size(), 1);
    EXPECT_EQ(request.resumePolicy, PermissionResumePolicy::manualRetry);
    EXPECT_FALSE(desktop->preferenceDomains()->read(QStringLiteral("-g"), QStringLiteral("AppleInterfaceStyle")).has_value())
        << "the refused script changed nothing";
}

} // namespace quick_switches_startup_test
