#include "Views/QuickSwitches/KeyboardScreenCleanModeSession.hpp"
#include "Views/QuickSwitches/KeyboardScreenCleanModeOverlay.hpp"

#include "Simulated/SimulatedKeyboardCapture.hpp"
#include "Simulated/SimulatedPowerAssertions.hpp"
#include "Simulated/SimulatedSessionEvents.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <qcoro/qcorotask.h>

namespace quaymark {
namespace {

using platform::PowerAssertionKind;

class KeyboardScreenCleanModeSessionTest : public ::testing::Test {
public:
    std::shared_ptr<KeyboardScreenCleanModeSession> make()
    {
        KeyboardScreenCleanModeSession::Inputs inputs{keyboard, assertions, sessionEvents, [this] { return screens; }};
        session = std::make_shared<KeyboardScreenCleanModeSession>([this] { ++ends; }, inputs);
        return session;
    }
    // Nothing of a run is left: no keyboard hold, assertion, window or observer.
    void expectNothingHeld(const char* what)
    {
        EXPECT_EQ(keyboard->heldCount(), 0) << what;
        EXPECT_TRUE(assertions->held().isEmpty()) << what;
        EXPECT_TRUE(session->overlayWindows().isEmpty()) << what;
        EXPECT_EQ(session->observerCount(), 0) << what;
        EXPECT_FALSE(session->isActive()) << what;
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    std::shared_ptr<platform::SimulatedKeyboardCapture> keyboard = std::make_shared<platform::SimulatedKeyboardCapture>();
    std::shared_ptr<platform::SimulatedPowerAssertions> assertions = std::make_shared<platform::SimulatedPowerAssertions>();
    std::shared_ptr<platform::SimulatedSessionEvents> sessionEvents = std::make_shared<platform::SimulatedSessionEvents>();
    QList<QScreen*> screens{QGuiApplication::primaryScreen()};
    std::shared_ptr<KeyboardScreenCleanModeSession> session;
    int ends = 0;
};

TEST_F(KeyboardScreenCleanModeSessionTest, ARunHoldsTheKeyboardTheDisplayAndOneBlackWindowPerScreen)
{
    screens = {QGuiApplication::primaryScreen(), QGuiApplication::primaryScreen()};
    make();
    ASSERT_TRUE(QCoro::waitFor(session->start()).has_value());
    EXPECT_TRUE(session->isActive());
    EXPECT_EQ(keyboard->heldCount(), 1);
    ASSERT_EQ(assertions->held().size(), 1);
    EXPECT_EQ(assertions->held().begin()->kind, PowerAssertionKind::displaySleep);
    EXPECT_EQ(assertions->held().begin()->reason, KeyboardScreenCleanModeSession::assertionName);
    ASSERT_EQ(session->overlayWindows().size(), 2);
    for (const auto& overlay : session->overlayWindows()) {
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_EQ(overlay->geometry(), QGuiApplication::primaryScreen()->geometry());
        EXPECT_TRUE(overlay->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(overlay->grab().toImage().pixelColor(5, 5), QColor(Qt::black));
    }
    // Arming one screen's button leaves the other's alone; neither ends the mode.
    KeyboardScreenCleanModeExitButton* armed = session->overlayWindows()[0]->exitButton();
    const QRect circle = armed->geometry();
    armed->click();
    EXPECT_TRUE(armed->isConfirmingExit());
    // The wider capsule keeps the button's corner: it grows to the left.
    EXPECT_GT(armed->width(), circle.width());
    EXPECT_EQ(armed->geometry().right(), circle.right());
    EXPECT_EQ(armed->geometry().bottom(), circle.bottom());
    EXPECT_FALSE(session->overlayWindows()[1]->exitButton()->isConfirmingExit());
    EXPECT_TRUE(session->isActive());
    EXPECT_EQ(ends, 0);
    // The armed one, clicked again, ends it.
    session->overlayWindows()[0]->exitButton()->click();
    EXPECT_EQ(ends, 1);
    expectNothingHeld("after the exit");
}

TEST_F(KeyboardScreenCleanModeSessionTest, AFailedStartLeavesNothingBehind)
{
    struct Case {
        const char* what;
        std::function<void(KeyboardScreenCleanModeSessionTest&)> arrange;
        ScreenAwakeError::Kind kind;
        QString text;
    };
    const Case cases[] = {
        {"the keyboard is refused",
         [](KeyboardScreenCleanModeSessionTest& t) { t.keyboard->refuse(platform::KeyboardCaptureFailure::notGranted); },
         ScreenAwakeError::Kind::unsupported, QStringLiteral("Keyboard access is unavailable. Enable Accessibility permission first.")},
        {"the keyboard cannot be followed",
         [](KeyboardScreenCleanModeSessionTest& t) { t.keyboard->refuse(platform::KeyboardCaptureFailure::noMonitor); },
         ScreenAwakeError::Kind::commandFailed, QStringLiteral("Couldn’t start the keyboard monitor.")},
        {"the display assertion is refused",
         [](KeyboardScreenCleanModeSessionTest& t) { t.assertions->refuse(PowerAssertionKind::displaySleep, 3); },
         ScreenAwakeError::Kind::commandFailed, QStringLiteral("Couldn’t keep the display awake for Cleaning Mode.")},
        {"no screen", [](KeyboardScreenCleanModeSessionTest& t) { t.screens.clear(); }, ScreenAwakeError::Kind::unsupported,
         QStringLiteral("No display is available.")},
    };
    for (const Case& c : cases) {
        keyboard = std::make_shared<platform::SimulatedKeyboardCapture>();
        assertions = std::make_shared<platform::SimulatedPowerAssertions>();
        screens = {QGuiApplication::primaryScreen()};
        ends = 0;
        c.arrange(*this);
        make();
        const auto started = QCoro::waitFor(session->start());
        ASSERT_FALSE(started.has_value()) << c.what;
        EXPECT_EQ(started.error().kind, c.kind) << c.what;
        EXPECT_EQ(started.error().text, c.text) << c.what;
        EXPECT_EQ(ends, 0) << c.what;
        expectNothingHeld(c.what);
    }
}

TEST_F(KeyboardScreenCleanModeSessionTest, TheSystemEndsItOnce)
{
    struct Case {
        const char* what;
        std::function<void(KeyboardScreenCleanModeSessionTest&)> happen;
    };
    const Case cases[] = {
        {"the keyboard taken back twice in a row",
         [](KeyboardScreenCleanModeSessionTest& t) {
             t.keyboard->endHolds();
             t.keyboard->endHolds();
         }},
        {"the system goes to sleep", [](KeyboardScreenCleanModeSessionTest& t) { t.sessionEvents->send(platform::SessionInterruption::systemWillSleep); }},
        {"the session is locked", [](KeyboardScreenCleanModeSessionTest& t) { t.sessionEvents->send(platform::SessionInterruption::sessionLocked); }},
        {"the screens sleep", [](KeyboardScreenCleanModeSessionTest& t) { t.sessionEvents->send(platform::SessionInterruption::screensDidSleep); }},
        {"a window closes by itself", [](KeyboardScreenCleanModeSessionTest& t) { t.session->overlayWindows().first()->close(); }},
        {"the last screen goes",
         [](KeyboardScreenCleanModeSessionTest& t) {
             t.screens.clear();
             Q_EMIT qGuiApp->screenRemoved(QGuiApplication::primaryScreen());
         }},
    };
    for (const Case& c : cases) {
        ends = 0;
        make();
        ASSERT_TRUE(QCoro::waitFor(session->start()).has_value()) << c.what;
        c.happen(*this);
        settle();
        EXPECT_EQ(ends, 1) << c.what;
        expectNothingHeld(c.what);
        screens = {QGuiApplication::primaryScreen()};
    }
}

TEST_F(KeyboardScreenCleanModeSessionTest, AScreenChangeRebuildsTheWindowsForTheScreensLeft)
{
    screens = {QGuiApplication::primaryScreen(), QGuiApplication::primaryScreen()};
    make();
    ASSERT_TRUE(QCoro::waitFor(session->start()).has_value());
    session->overlayWindows()[1]->exitButton()->click();
    screens = {QGuiApplication::primaryScreen()};
    Q_EMIT qGuiApp->screenRemoved(QGuiApplication::primaryScreen());
    settle();
    EXPECT_TRUE(session->isActive());
    ASSERT_EQ(session->overlayWindows().size(), 1);
    // New windows start unarmed.
    EXPECT_FALSE(session->overlayWindows()[0]->exitButton()->isConfirmingExit());
    EXPECT_EQ(keyboard->heldCount(), 1);
    EXPECT_EQ(assertions->held().size(), 1);
    EXPECT_EQ(ends, 0);
}

} // namespace
} // namespace quaymark
