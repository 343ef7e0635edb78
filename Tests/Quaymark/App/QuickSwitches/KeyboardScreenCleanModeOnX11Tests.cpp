// On a real X server the cleaning mode takes the whole keyboard: keys typed through XTest while it
// runs reach no other client, even the one holding the focus; two clicks on the exit button end
// it and the keys reach that client again. Runs under Xvfb through xcb (skipped elsewhere).
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/QuickSwitches/KeyboardScreenCleanModeService.hpp"
#include "Views/QuickSwitches/KeyboardScreenCleanModeDialogs.hpp"
#include "Views/QuickSwitches/KeyboardScreenCleanModeOverlay.hpp"
#include "X11/X11KeyboardCapture.hpp"

#include "Support/X11TestServer.hpp"

#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QWindow>

#include <qcoro/qcorotask.h>

using namespace quaymark;
using quaymark::testing::processEventsUntil;
using quaymark::testing::XTestKeyboard;

namespace clean_mode_x11_test {

constexpr quint32 keyA = 0x61, keyB = 0x62, keyX = 0x78, keyShift = 0xffe1;

class KeyboardScreenCleanModeOnX11 : public DemoDesktopStartup {
protected:
    void TearDown() override
    {
        if (client.state() != QProcess::NotRunning) {
            client.kill();
            client.waitForFinished(5000);
        }
        DemoDesktopStartup::TearDown();
    }
    // The keysyms the client saw pressed so far.
    QList<quint32> keysSeen()
    {
        output += client.readAllStandardOutput();
        QList<quint32> keys;
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith("key "))
                keys << line.split(' ').value(1).toUInt();
        return keys;
    }
    void type(XTestKeyboard& keyboard, quint32 keysym)
    {
        keyboard.press(keysym);
        keyboard.release(keysym);
    }
    void click(XTestKeyboard& keyboard, QWidget* widget)
    {
        const QPoint centre = widget->mapToGlobal(widget->rect().center());
        keyboard.movePointer(centre.x(), centre.y());
        keyboard.pressButton(1, true);
        keyboard.pressButton(1, false);
    }

    QProcess client;
    QByteArray output;
};

TEST_F(KeyboardScreenCleanModeOnX11, KeysReachNoClientUntilTheExitButtonIsClickedTwice)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (runs as KeyboardScreenCleanModeOnX11 under Xvfb)";
    const QByteArray display = qgetenv("DISPLAY");
    XTestKeyboard keyboard(display);
    ASSERT_TRUE(keyboard.isConnected());

    client.start(QStringLiteral(QUAYMARK_X11_TEST_CLIENT), {QStringLiteral("--title"), QStringLiteral("Typing target"), QStringLiteral("--geometry"),
                                                           QStringLiteral("300x200+40+40")});
    ASSERT_TRUE(client.waitForStarted(10000));
    ASSERT_TRUE(processEventsUntil([&] { return client.waitForReadyRead(100) || client.canReadLine(); }));
    const quint32 window = client.readLine().trimmed().toUInt();
    ASSERT_NE(window, 0u);
    keyboard.focus(window);
    type(keyboard, keyA);
    ASSERT_TRUE(processEventsUntil([&] { return keysSeen().contains(keyA); })) << output.constData();

    loadDemoDesktop();
    // As the program chooses it on an X server.
    platform.keyboardCapture = std::make_shared<platform::X11KeyboardCapture>(display);
    startDelegate();
    KeyboardScreenCleanModeService* cleanMode = KeyboardScreenCleanModeService::shared();
    ASSERT_NE(cleanMode, nullptr);
    std::optional<std::expected<void, ScreenAwakeError>> started;
    auto turnOn = [&]() -> QCoro::Task<void> { started = co_await cleanMode->setEnabled(true); };
    QCoro::Task<void> turning = turnOn();
    QMessageBox* confirmation = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String(KeyboardScreenCleanModeDialogs::confirmationName) && widget->isVisible())
                confirmation = qobject_cast<QMessageBox*>(widget);
        return confirmation != nullptr;
    }));
    // Continue clicked with the pointer, once the dialog shows on the server.
    QAbstractButton* proceed = nullptr;
    for (QAbstractButton* button : confirmation->buttons())
        if (button->text() == QStringLiteral("Continue"))
            proceed = button;
    ASSERT_NE(proceed, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return confirmation->windowHandle() && confirmation->windowHandle()->isExposed(); }));
    click(keyboard, proceed);
    ASSERT_TRUE(processEventsUntil([&] { return started.has_value(); })) << "the click on Continue reached the dialog";
    ASSERT_TRUE(started->has_value()) << qPrintable(started->error().text);
    ASSERT_TRUE(cleanMode->isEnabled());
    KeyboardScreenCleanModeOverlay* overlay = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<KeyboardScreenCleanModeOverlay*>(widget); candidate && candidate->isVisible())
            overlay = candidate;
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return keyboard.showsTopLevel(KeyboardScreenCleanModeOverlay::windowTitle.toUtf8()); }));

    // The focus stays with the client, yet nothing reaches it.
    keyboard.focus(window);
    type(keyboard, keyX);
    keyboard.press(keyShift);
    type(keyboard, keyX);
    keyboard.release(keyShift);
    // The first click arms the button and ends nothing.
    click(keyboard, overlay->exitButton());
    ASSERT_TRUE(processEventsUntil([&] { return overlay->exitButton()->isConfirmingExit(); }));
    EXPECT_TRUE(cleanMode->isEnabled());
    type(keyboard, keyX);
    // The second ends it.
    QPointer<KeyboardScreenCleanModeExitButton> button(overlay->exitButton());
    click(keyboard, button);
    ASSERT_TRUE(processEventsUntil([&] { return !cleanMode->isEnabled(); }));
    ASSERT_TRUE(processEventsUntil([&] { return !keyboard.showsTopLevel(KeyboardScreenCleanModeOverlay::windowTitle.toUtf8()); }));

    keyboard.focus(window);
    type(keyboard, keyB);
    ASSERT_TRUE(processEventsUntil([&] { return keysSeen().contains(keyB); })) << output.constData();
    const QList<quint32> seen = keysSeen();
    EXPECT_FALSE(seen.contains(keyX)) << output.constData();
    EXPECT_FALSE(seen.contains(keyShift)) << output.constData();
}

} // namespace clean_mode_x11_test
