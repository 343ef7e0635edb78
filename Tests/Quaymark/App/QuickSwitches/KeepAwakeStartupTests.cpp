// The started program keeps the system and its display awake through logind and the screen saver
// while keep-awake is on, and lets go at its end; the cleaning mode holds the display, covers the
// screen after the confirmation and ends when logind announces sleep.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Freedesktop/Session/FreedesktopPowerAssertions.hpp"
#include "Freedesktop/Session/LogindSessionEvents.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Services/QuickSwitches/KeyboardScreenCleanModeService.hpp"
#include "Services/QuickSwitches/ScreenAwakeService.hpp"
#include "Simulated/SimulatedKeyboardCapture.hpp"
#include "Views/QuickSwitches/KeyboardScreenCleanModeDialogs.hpp"
#include "Views/QuickSwitches/KeyboardScreenCleanModeOverlay.hpp"
#include "Views/QuickSwitches/KeyboardScreenCleanModeSession.hpp"

#include "QuaymarkPlatform/Freedesktop/Session/FakeSleepServices.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/X11TestServer.hpp"

#include <QAbstractButton>
#include <QMessageBox>

#include <qcoro/qcorotask.h>

using namespace quaymark;
using namespace quaymark::sleep_test;
using quaymark::platform::testing::PrivateBus;
using quaymark::testing::processEventsUntil;

namespace keep_awake_startup_test {

class KeepAwakeStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (!sessionBus.isUp() || !systemBus.isUp())
            GTEST_SKIP() << "no dbus-daemon";
        sessionServer = sessionBus.connect(QStringLiteral("session-server"));
        systemServer = systemBus.connect(QStringLiteral("system-server"));
        ASSERT_TRUE(serve(sessionServer, screenSaver, systemServer, logind));
        loadDemoDesktop();
        desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Allowed);
        // The buses' services, as the program chooses them where the buses have them.
        const QDBusConnection sessionClient = sessionBus.connect(QStringLiteral("session-client"));
        const QDBusConnection systemClient = systemBus.connect(QStringLiteral("system-client"));
        ASSERT_TRUE(platform::FreedesktopPowerAssertions::busesHaveServices(sessionClient, systemClient));
        platform.powerAssertions = std::make_shared<platform::FreedesktopPowerAssertions>(sessionClient, systemClient);
        auto events = std::make_shared<platform::LogindSessionEvents>(systemClient, sessionClient, quint32(QCoreApplication::applicationPid()));
        sessionEvents = events;
        platform.sessionEvents = events;
        NotificationCenter::shared().observe(veroVavoroExternalStateDidChange, &context, [this](const Notification&) { ++posted; });
        startDelegate();
        ASSERT_TRUE(processEventsUntil([&] { return !events->sessionPath().isEmpty(); }));
    }

    // Gone after the connections that serve them.
    FakeScreenSaver screenSaver;
    FakeLogind logind;
    PrivateBus sessionBus;
    PrivateBus systemBus;
    QDBusConnection sessionServer{QString()};
    QDBusConnection systemServer{QString()};
    std::shared_ptr<platform::LogindSessionEvents> sessionEvents;
    QObject context;
    int posted = 0;
};

TEST_F(KeepAwakeStartup, KeepAwakeHoldsBothInhibitorsWhileOnAndDropsThemAtTheEnd)
{
    ScreenAwakeService* keepAwake = ScreenAwakeService::shared();
    ASSERT_NE(keepAwake, nullptr);
    EXPECT_FALSE(keepAwake->isEnabled());
    const auto enabled = QCoro::waitFor(keepAwake->setEnabled(true));
    ASSERT_TRUE(enabled.has_value()) << qPrintable(enabled.error().text);
    EXPECT_TRUE(keepAwake->isEnabled());
    EXPECT_EQ(posted, 1);
    ASSERT_EQ(screenSaver.inhibitors.size(), 1);
    EXPECT_EQ(screenSaver.inhibitors.first(), QStringLiteral("Quaymark: Quaymark screen awake"));
    ASSERT_EQ(logind.inhibitors.size(), 1);
    EXPECT_EQ(logind.inhibitors[0].why, QStringLiteral("Quaymark screen awake"));
    EXPECT_TRUE(processEventsUntil([&] { return logind.openCount() == 1; }));

    delegate->applicationWillTerminate();
    EXPECT_FALSE(keepAwake->isEnabled());
    EXPECT_EQ(posted, 2);
    EXPECT_TRUE(processEventsUntil([&] { return screenSaver.inhibitors.isEmpty() && logind.openCount() == 0; }));
}

TEST_F(KeepAwakeStartup, CleaningModeStartsAfterTheConfirmationAndEndsWhenTheSystemSleeps)
{
    KeyboardScreenCleanModeService* cleanMode = KeyboardScreenCleanModeService::shared();
    ASSERT_NE(cleanMode, nullptr);
    auto keyboard = std::dynamic_pointer_cast<platform::SimulatedKeyboardCapture>(platform.keyboardCapture);
    ASSERT_TRUE(keyboard);

    std::optional<std::expected<void, ScreenAwakeError>> started;
    auto turnOn = [&]() -> QCoro::Task<void> { started = co_await cleanMode->setEnabled(true); };
    QCoro::Task<void> turning = turnOn();
    // The confirmation is up; Continue goes on.
    QMessageBox* confirmation = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String(KeyboardScreenCleanModeDialogs::confirmationName) && widget->isVisible())
                confirmation = qobject_cast<QMessageBox*>(widget);
        return confirmation != nullptr;
    }));
    EXPECT_EQ(confirmation->text(), QStringLiteral("Start Cleaning Mode?"));
    ASSERT_EQ(confirmation->buttons().size(), 2);
    QAbstractButton* continueButton = nullptr;
    for (QAbstractButton* button : confirmation->buttons())
        if (button->text() == QStringLiteral("Continue"))
            continueButton = button;
    ASSERT_NE(continueButton, nullptr);
    continueButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return started.has_value(); }));
    ASSERT_EQ(screenSaver.inhibitors.size(), 1);
    ASSERT_TRUE(started->has_value()) << qPrintable(started->error().text);
    EXPECT_TRUE(cleanMode->isEnabled());
    EXPECT_EQ(keyboard->heldCount(), 1);
    EXPECT_EQ(screenSaver.inhibitors.first(), QStringLiteral("Quaymark: ") + KeyboardScreenCleanModeSession::assertionName);
    int overlays = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        overlays += qobject_cast<KeyboardScreenCleanModeOverlay*>(widget) && widget->isVisible() ? 1 : 0;
    EXPECT_EQ(overlays, int(QGuiApplication::screens().size()));
    const int postedWhenOn = posted;

    ASSERT_TRUE(FakeLogind::sendPrepareForSleep(systemServer, true));
    ASSERT_TRUE(processEventsUntil([&] { return !cleanMode->isEnabled(); }));
    EXPECT_EQ(posted, postedWhenOn + 1);
    EXPECT_EQ(keyboard->heldCount(), 0);
    EXPECT_TRUE(processEventsUntil([&] { return screenSaver.inhibitors.isEmpty(); }));
    EXPECT_TRUE(processEventsUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<KeyboardScreenCleanModeOverlay*>(widget) && widget->isVisible())
                return false;
        return true;
    }));
}

} // namespace keep_awake_startup_test
