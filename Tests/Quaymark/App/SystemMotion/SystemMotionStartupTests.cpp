// The started program on the demo desktop: the reduce-motion switch writes the reducing values into
// the desktop's preference domains and restarts its Dock and Finder, the options window opens
// through its window service at its fixed size, and Done there moves the system to the new choice.
// On a real X server, every click through XTest where the server shows the window's cards and
// buttons. Runs as SystemMotionStartupOnX11 under Xvfb (skipped elsewhere).
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Persistence/SystemMotionDefaultSettings.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/SystemMotion/SystemMotionEffectsService.hpp"
#include "Services/SystemMotion/SystemMotionEffectsSettingsWindowService.hpp"
#include "Views/SystemMotion/SystemMotionEffectsSelectionControls.hpp"
#include "Views/SystemMotion/SystemMotionEffectsSettingsView.hpp"

#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace quaymark;
using platform::PreferenceValue;

namespace system_motion_startup_test {

class SystemMotionOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as SystemMotionStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
    }

    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(SystemMotionOnX11, TheSwitchAndItsWindowWorkOnTheDemoDesktop)
{
    ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
    platform.displays = std::make_shared<platform::QtDisplays>();
    startDelegate();
    SystemMotionEffectsService* service = SystemMotionEffectsService::shared();
    SystemMotionEffectsSettingsWindowService* windows = SystemMotionEffectsSettingsWindowService::shared();
    ASSERT_NE(service, nullptr);
    ASSERT_NE(windows, nullptr);
    const std::shared_ptr<platform::PreferenceDomains> domains = platform.preferenceDomains;
    ASSERT_TRUE(domains);
    ASSERT_TRUE(domains->write(QStringLiteral("com.apple.dock"), QStringLiteral("expose-animation-duration"), PreferenceValue::real(0.5)));
    int changes = 0;
    QObject context;
    NotificationCenter::shared().observe(SystemMotionEffectsService::externalStateDidChangeNotification, &context,
                                         [&changes](const Notification&) { ++changes; });

    ASSERT_TRUE(QCoro::waitFor(service->setEnabled(true)));
    EXPECT_TRUE(service->isEnabled());
    EXPECT_EQ(domains->read(QStringLiteral("com.apple.dock"), QStringLiteral("launchanim")), PreferenceValue::boolean(false));
    EXPECT_EQ(domains->read(QStringLiteral("NSGlobalDomain"), QStringLiteral("NSWindowResizeTime")), PreferenceValue::real(0.001));
    EXPECT_EQ(desktop->systemProcessRestarts(QStringLiteral("Dock")), 1);
    EXPECT_EQ(desktop->systemProcessRestarts(QStringLiteral("Finder")), 1);
    EXPECT_EQ(desktop->systemProcessRestarts(QStringLiteral("cfprefsd")), 1);
    EXPECT_EQ(changes, 1);

    windows->open(13);
    QWidget* window = windows->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(550, 620));
    auto* view = qobject_cast<SystemMotionEffectsSettingsView*>(windows->content());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->selectedIDs(), SystemMotionDefaultSettings::allOptionIDs());
    // Opening again keeps one window with fresh content.
    windows->open(13);
    EXPECT_EQ(windows->window(), window);
    view = qobject_cast<SystemMotionEffectsSettingsView*>(windows->content());
    ASSERT_NE(view, nullptr);

    // Untick everything but Mission Control, then Done.
    for (const SystemMotionEffectOption& option : SystemMotionDefaultSettings::options())
        if (option.id != QLatin1String("missionControl")) {
            QWidget* card = view->card(option.id);
            ASSERT_NE(card, nullptr) << qPrintable(option.id);
            ASSERT_TRUE(user.clickOn(card, card->rect().center())) << "the click reached the card " << qPrintable(option.id);
        }
    ASSERT_EQ(view->selectedIDs(), QSet<QString>{QStringLiteral("missionControl")});
    ASSERT_TRUE(user.clickOn(view->doneButton(), view->doneButton()->rect().center())) << "the click reached Done";
    QDeadlineTimer deadline(30000);
    while (windows->window() && !deadline.hasExpired())
        QTest::qWait(10);
    EXPECT_EQ(windows->window(), nullptr);
    EXPECT_EQ(configuration->configuration().motionOptionIDs, QSet<QString>{QStringLiteral("missionControl")});
    // Only Mission Control's preference holds the reducing value now.
    EXPECT_FALSE(domains->read(QStringLiteral("com.apple.dock"), QStringLiteral("launchanim")));
    EXPECT_EQ(domains->read(QStringLiteral("com.apple.dock"), QStringLiteral("expose-animation-duration")), PreferenceValue::real(0.0));
    EXPECT_EQ(changes, 2);

    ASSERT_TRUE(QCoro::waitFor(service->setEnabled(false)));
    EXPECT_FALSE(service->isEnabled());
    EXPECT_EQ(domains->read(QStringLiteral("com.apple.dock"), QStringLiteral("expose-animation-duration")), PreferenceValue::real(0.5));
    // The Finder came back with its windows after each restart.
    const platform::SimulatedApplication* finder = desktop->installedApplication(QStringLiteral("com.apple.finder"));
    ASSERT_NE(finder, nullptr);
    EXPECT_TRUE(finder->isRunning);
}

} // namespace system_motion_startup_test
