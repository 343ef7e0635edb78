#include "Platform/X11HotKeys.hpp"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

using namespace quaymark::platform;
using S = HotKeyShortcut;

namespace {

// A private X server for one test: started with -displayfd, which prints the display number
// once the server accepts clients.
class PrivateXServer {
public:
    PrivateXServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("640x480x24")});
        if (!m_process.waitForStarted(5000))
            return;
        QByteArray output;
        while (!output.contains('\n') && m_process.waitForReadyRead(10000))
            output += m_process.readAllStandardOutput();
        bool ok = false;
        const int number = output.trimmed().toInt(&ok);
        if (ok)
            m_display = ':' + QByteArray::number(number);
    }
    ~PrivateXServer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    const QByteArray& display() const { return m_display; }

private:
    QProcess m_process;
    QByteArray m_display;
};

const HotKeyID tabClose{HotKeyID::fourCharacterCode("BTSC"), 104};

// The real server decides: a key one client grabbed cannot be grabbed by another (BadAccess)
// until the first lets it go.
TEST(X11HotKeys, GrabsTheKeyOnTheRootWindowForEveryLockStateAndLetsItGo)
{
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    auto program = X11HotKeys::connect(server.display());
    auto other = X11HotKeys::connect(server.display());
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
    auto other = X11HotKeys::connect(server.display());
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

TEST(X11HotKeys, NoServerNoBackend)
{
    EXPECT_EQ(X11HotKeys::connect(":65000"), nullptr);
}

} // namespace
