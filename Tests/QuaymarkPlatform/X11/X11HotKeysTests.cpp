#include "X11/X11HotKeys.hpp"

#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <QThread>

using namespace quaymark::platform;
using quaymark::testing::PrivateXServer;
using quaymark::testing::processEventsUntil;
using quaymark::testing::XTestKeyboard;
using S = HotKeyShortcut;

namespace {

const HotKeyID tabClose{HotKeyID::fourCharacterCode("BTSC"), 104};

// The real server decides: a key one client grabbed cannot be grabbed by another (BadAccess)
// until the first lets it go.
TEST(X11HotKeys, GrabsTheKeyOnTheRootWindowForEveryLockStateAndLetsItGo)
{
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    auto program = X11HotKeys::connect(server.display());
    auto other = X11HotKeys::connectApart(server.display()); // another program's client
    ASSERT_TRUE(program && other);
    QStringList failures;
    QObject::connect(other.get(), &HotKeys::registrationFailed, [&](const QString& text) { failures << text; });

    const S optionSpace{0x31, S::optionModifier};
    program->setShortcut("showMainPanel", optionSpace);
    EXPECT_GE(program->grabCount(), 4);
    EXPECT_EQ(program->grabCount() % 4, 0) << "one grab per key code and lock state";

    other->setShortcut("showMainPanel", optionSpace);
    EXPECT_EQ(other->grabCount(), 0);
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(other->shortcut("showMainPanel"), optionSpace) << "the stored shortcut stays";

    // Identified hot keys: refused while the other client holds the key, taken once it is free.
    const S commandW{0x0D, S::commandModifier};
    ASSERT_TRUE(program->registerHotKey(tabClose, commandW, nullptr, [](HotKeyID) { return HotKeyResult::handled; }));
    const int withTabKey = program->grabCount();
    EXPECT_GT(withTabKey, 4);
    EXPECT_FALSE(other->registerHotKey(tabClose, commandW, nullptr, [](HotKeyID) { return HotKeyResult::handled; }));
    EXPECT_FALSE(other->isHotKeyRegistered(tabClose));
    EXPECT_EQ(failures.size(), 2);

    program->unregisterHotKey(tabClose);
    EXPECT_LT(program->grabCount(), withTabKey);
    EXPECT_TRUE(other->registerHotKey(tabClose, commandW, nullptr, [](HotKeyID) { return HotKeyResult::handled; }));

    // The main shortcut goes too when it is cleared, and the other client may take it.
    program->setShortcut("showMainPanel", std::nullopt);
    EXPECT_EQ(program->grabCount(), 0);
    const int otherBefore = other->grabCount();
    other->setShortcut("windowLayout", optionSpace);
    EXPECT_GT(other->grabCount(), otherBefore);
    EXPECT_EQ(failures.size(), 2);
}

TEST(X11HotKeys, AHotKeyIsReleasedWhenItsOwnerGoes)
{
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    auto program = X11HotKeys::connect(server.display());
    auto other = X11HotKeys::connectApart(server.display()); // another program's client
    ASSERT_TRUE(program && other);
    const S commandShiftT{0x11, S::commandModifier | S::shiftModifier};
    {
        QObject owner;
        ASSERT_TRUE(program->registerHotKey(tabClose, commandShiftT, &owner, [](HotKeyID) { return HotKeyResult::handled; }));
        EXPECT_GT(program->grabCount(), 0);
    }
    EXPECT_EQ(program->grabCount(), 0);
    EXPECT_FALSE(program->isHotKeyRegistered(tabClose));
    EXPECT_TRUE(other->registerHotKey(tabClose, commandShiftT, nullptr, [](HotKeyID) { return HotKeyResult::handled; }));
}

constexpr quint32 keysymSpace = 0x20;
constexpr quint32 keysymAltL = 0xffe9;

// Typed on the server's keyboard: one press is one key-down however long the key is held (the
// server repeats it every few tens of milliseconds), and its release one key-up.
TEST(X11HotKeys, AHeldKeyIsOnePressAndOneRelease)
{
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    auto hotKeys = X11HotKeys::connect(server.display());
    XTestKeyboard keyboard(server.display());
    ASSERT_TRUE(hotKeys && keyboard.isConnected());
    int downs = 0;
    QObject context;
    hotKeys->setShortcut("showMainPanel", S{0x31, S::optionModifier});
    hotKeys->setKeyDownAction("showMainPanel", &context, [&] { ++downs; });

    keyboard.press(keysymAltL);
    keyboard.press(keysymSpace);
    ASSERT_TRUE(processEventsUntil([&] { return downs > 0; }));
    // Held until the server has repeated it a few times.
    ASSERT_TRUE(processEventsUntil([&] { return hotKeys->skippedRepeatCount() >= 4 || downs > 1; }));
    EXPECT_EQ(downs, 1) << "a repeat reached the handler";
    // Alt goes first: the release still belongs to the shortcut.
    keyboard.release(keysymAltL);
    keyboard.release(keysymSpace);

    // The next press, a moment later, is a press again (a release and a press of one time is a
    // server's repeat).
    QThread::msleep(30);
    keyboard.press(keysymAltL);
    keyboard.press(keysymSpace);
    keyboard.release(keysymSpace);
    keyboard.release(keysymAltL);
    ASSERT_TRUE(processEventsUntil([&] { return downs > 1; }));
    EXPECT_EQ(downs, 2);
}

// In the server's own order of key events, with the server asked to repeat a held key as presses
// alone (what the program asks of every server with XKB): the held key is one press and one
// release, and a release and a new press a moment later, read together, are two presses. The
// release-and-press repeats of a server without XKB are not driven through a real server here: on
// a busy machine the reader may read the pair's halves apart, which no test can order.
TEST(X11HotKeys, TheServersRepeatsFoldIntoOnePressAndAQuickSecondPressStaysTwo)
{
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    struct Case {
        const char* what;
        X11HotKeys::Repeats repeats;
    };
    for (const Case c : {Case{"repeats as presses", X11HotKeys::Repeats::asPresses}}) {
        SCOPED_TRACE(c.what);
        auto hotKeys = X11HotKeys::connectApart(server.display(), nullptr, c.repeats);
        XTestKeyboard keyboard(server.display());
        ASSERT_TRUE(hotKeys && keyboard.isConnected());
        int downs = 0;
        QObject context;
        hotKeys->setShortcut("showMainPanel", S{0x31, S::optionModifier});
        hotKeys->setKeyDownAction("showMainPanel", &context, [&] { ++downs; });

        keyboard.press(keysymAltL);
        keyboard.press(keysymSpace);
        ASSERT_TRUE(processEventsUntil([&] { return hotKeys->skippedRepeatCount() >= 4 || downs > 1; }));
        EXPECT_EQ(downs, 1) << "a repeat reached the handler";
        keyboard.release(keysymSpace);
        QThread::msleep(30);

        // Released and pressed again a moment later, both read in one go: a press of its own.
        keyboard.press(keysymSpace);
        keyboard.release(keysymSpace);
        QThread::msleep(30);
        keyboard.press(keysymSpace);
        keyboard.release(keysymSpace);
        keyboard.release(keysymAltL);
        ASSERT_TRUE(processEventsUntil([&] { return downs >= 3; }));
        EXPECT_EQ(downs, 3) << "a quick second press was taken for a repeat";
    }
}

TEST(X11HotKeys, NoServerNoBackend)
{
    EXPECT_EQ(X11HotKeys::connect(":65000"), nullptr);
}

} // namespace
