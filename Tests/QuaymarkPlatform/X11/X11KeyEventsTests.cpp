// Keys for X11 applications through XTest, on a real X server and window manager (Xvfb and
// openbox); the test client reports each key it receives.
#include "X11/X11KeyEvents.hpp"
#include "Support/X11TestDesktop.hpp"

#include <gtest/gtest.h>

namespace quaymark::platform {
namespace {

using testing::PrivateX11Desktop;
using testing::processEventsUntil;

class RecordingKeyEvents final : public KeyEvents {
public:
    bool post(const KeyEvent& event, std::optional<qint32> targetPid) override
    {
        posted.append({event, targetPid});
        return true;
    }
    QList<std::pair<KeyEvent, std::optional<qint32>>> posted;
};

TEST(X11KeyEventsMapping, VirtualKeysAndFlagsBecomeKeysyms)
{
    const struct {
        quint16 virtualKey;
        std::optional<quint32> keysym;
    } keys[] = {
        {VirtualKey::N, 'n'},          {VirtualKey::W, 'w'},          {VirtualKey::Return, 0xFF0D},
        {VirtualKey::Escape, 0xFF1B},  {VirtualKey::Tab, 0xFF09},     {VirtualKey::LeftBracket, '['},
        {VirtualKey::DownArrow, 0xFF54}, {VirtualKey::Shift, 0xFFE1}, {VirtualKey::Control, 0xFFEB},
        {VirtualKey::Function, std::nullopt},
    };
    for (const auto& key : keys)
        EXPECT_EQ(X11KeyEvents::keysym(key.virtualKey), key.keysym) << key.virtualKey;
    EXPECT_EQ(X11KeyEvents::modifierKeysyms(commandFlag | quint64(KeyModifier::Shift)), (QList<quint32>{0xFFE3, 0xFFE1}));
    EXPECT_EQ(X11KeyEvents::modifierKeysyms(quint64(KeyModifier::Option) | quint64(KeyModifier::Control)),
              (QList<quint32>{0xFFE9, 0xFFEB}));
    EXPECT_TRUE(X11KeyEvents::modifierKeysyms(0).isEmpty());
}

class X11KeyEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (desktop.display().isEmpty())
            GTEST_SKIP() << desktop.skipReason().toStdString();
        actions = X11WindowActions::connect(desktop.display());
        ASSERT_TRUE(actions);
        keys = X11KeyEvents::connect(actions, fallback, desktop.display());
        ASSERT_TRUE(keys);
    }

    // The keys the client reported so far ("key <keysym> <state>").
    static QList<QByteArray> received(const PrivateX11Desktop::Client& client, QByteArray& buffer)
    {
        buffer += client.process->readAllStandardOutput();
        QList<QByteArray> lines = buffer.split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

    PrivateX11Desktop desktop;
    std::shared_ptr<X11WindowActions> actions;
    std::shared_ptr<RecordingKeyEvents> fallback = std::make_shared<RecordingKeyEvents>();
    std::shared_ptr<X11KeyEvents> keys;
};

TEST_F(X11KeyEventsTest, AKeyStrokeWithModifiersReachesTheFrontApplication)
{
    const auto client = desktop.startClient({"--class", "Notes"});
    ASSERT_NE(client.window, 0u);
    ASSERT_TRUE(processEventsUntil([&] { return desktop.activeWindow() == client.window; }));
    ASSERT_TRUE(keys->postKeyStroke(VirtualKey::N, commandFlag, client.pid()));
    ASSERT_TRUE(keys->post({VirtualKey::A, true, 0, QStringLiteral("Hi")}, client.pid()));
    ASSERT_TRUE(keys->post({VirtualKey::A, false, 0, QStringLiteral("Hi")}, client.pid()));
    QByteArray buffer;
    // Control (Command) down first, then n with Control held; then H shifted and i.
    const QList<QByteArray> expected{"key 65507 0", "key 110 4", "key 65505 0", "key 104 1", "key 105 0"};
    EXPECT_TRUE(processEventsUntil([&] { return received(client, buffer).size() >= expected.size(); }));
    EXPECT_EQ(received(client, buffer), expected);
    EXPECT_TRUE(fallback->posted.isEmpty());
}

TEST_F(X11KeyEventsTest, AProcessNotInFrontGetsNoKeyAndOthersGoToTheFallback)
{
    const auto behind = desktop.startClient({"--class", "Notes"});
    const auto front = desktop.startClient({"--class", "Paint"});
    ASSERT_NE(behind.window, 0u);
    ASSERT_NE(front.window, 0u);
    ASSERT_TRUE(processEventsUntil([&] { return desktop.activeWindow() == front.window; }));
    EXPECT_FALSE(keys->postKeyStroke(VirtualKey::W, commandFlag, behind.pid()));
    // Keys for a process with no X11 window (a demo desktop application) are the fallback's.
    const qint32 elsewhere = front.pid() + 100000;
    EXPECT_TRUE(keys->postKeyStroke(VirtualKey::W, commandFlag, elsewhere));
    ASSERT_EQ(fallback->posted.size(), 2);
    EXPECT_EQ(fallback->posted.first().second, elsewhere);
    // The front one still gets its key, and the one behind never got any.
    ASSERT_TRUE(keys->postKeyStroke(VirtualKey::Escape, 0, front.pid()));
    QByteArray frontBuffer;
    EXPECT_TRUE(processEventsUntil([&] { return !received(front, frontBuffer).isEmpty(); }));
    EXPECT_EQ(received(front, frontBuffer), (QList<QByteArray>{"key 65307 0"}));
    QByteArray behindBuffer;
    EXPECT_TRUE(received(behind, behindBuffer).isEmpty());
}

} // namespace
} // namespace quaymark::platform
