#include "Platform/Workspace/InProcessHotKeys.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

using namespace quaymark::platform;

namespace {

using S = HotKeyShortcut;

TEST(HotKeyShortcut, StoredFormRoundTrips)
{
    const S shortcut{0x31, S::commandModifier | S::optionModifier};
    EXPECT_EQ(shortcut.toStoredData(), QByteArray(R"({"carbonKeyCode":49,"carbonModifiers":2304})"));
    EXPECT_EQ(S::fromStoredData(shortcut.toStoredData()), shortcut);
    EXPECT_EQ(S::fromStoredData(R"({"carbonModifiers":256,"carbonKeyCode":0,"extra":true})"), (S{0, 256}));
}

TEST(HotKeyShortcut, StoredFormRejectsWhatIsNoShortcut)
{
    for (const char* data : {"", "not json", "[]", "{}", R"({"carbonKeyCode":1})", R"({"carbonKeyCode":"1","carbonModifiers":0})",
                             R"({"carbonKeyCode":1.5,"carbonModifiers":0})", R"({"carbonKeyCode":-1,"carbonModifiers":0})",
                             R"({"carbonKeyCode":1,"carbonModifiers":null})"}) {
        EXPECT_EQ(S::fromStoredData(QByteArray(data)), std::nullopt) << data;
    }
}

TEST(HotKeyShortcut, MapsToQtKeysBothWays)
{
    struct Case {
        S stored;
        QKeyCombination qt;
    };
    const Case cases[] = {
        {{0x00, S::commandModifier}, QKeyCombination(Qt::ControlModifier, Qt::Key_A)},
        {{0x2B, S::commandModifier | S::shiftModifier}, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Comma)},
        {{0x31, S::optionModifier | S::controlModifier}, QKeyCombination(Qt::AltModifier | Qt::MetaModifier, Qt::Key_Space)},
        {{0x7A, 0}, QKeyCombination(Qt::Key_F1)},
        {{0x7E, S::controlModifier}, QKeyCombination(Qt::MetaModifier, Qt::Key_Up)},
        {{0x1D, S::commandModifier}, QKeyCombination(Qt::ControlModifier, Qt::Key_0)},
        {{0x75, 0}, QKeyCombination(Qt::Key_Delete)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.stored.toQt(), c.qt) << c.stored.carbonKeyCode;
        EXPECT_EQ(S::fromQt(c.qt), c.stored) << c.stored.carbonKeyCode;
    }
    EXPECT_EQ((S{0x0A, 0}).toQt(), std::nullopt);   // a code the table lacks
    EXPECT_EQ((S{0x00, 1u << 1}).toQt(), std::nullopt); // an unknown modifier bit
    EXPECT_EQ(S::fromQt(QKeyCombination(Qt::Key_MediaPlay)), std::nullopt);
}

TEST(InProcessHotKeys, NamedShortcutsFireTheirActionsUntilCleared)
{
    InProcessHotKeys hotKeys;
    QObject context;
    int downs = 0;
    hotKeys.setShortcut("showMainPanel", S{0x31, S::optionModifier});
    hotKeys.setKeyDownAction("showMainPanel", &context, [&] { ++downs; });

    const QKeyCombination optionSpace(Qt::AltModifier, Qt::Key_Space);
    EXPECT_TRUE(hotKeys.deliver(optionSpace, true));
    EXPECT_TRUE(hotKeys.deliver(optionSpace, false)) << "the release belongs to the shortcut too";
    EXPECT_FALSE(hotKeys.deliver(QKeyCombination(Qt::Key_Space), true));
    EXPECT_EQ(downs, 1);

    hotKeys.setShortcut("showMainPanel", std::nullopt);
    EXPECT_EQ(hotKeys.shortcut("showMainPanel"), std::nullopt);
    EXPECT_FALSE(hotKeys.deliver(optionSpace, true));
    EXPECT_EQ(downs, 1);
}

TEST(InProcessHotKeys, ActionGoesAwayWithItsContext)
{
    InProcessHotKeys hotKeys;
    int downs = 0;
    hotKeys.setShortcut("windowLayout", S{0x25, S::commandModifier});
    {
        QObject context;
        hotKeys.setKeyDownAction("windowLayout", &context, [&] { ++downs; });
    }
    hotKeys.deliver(QKeyCombination(Qt::ControlModifier, Qt::Key_L), true);
    EXPECT_EQ(downs, 0);
}

TEST(InProcessHotKeys, KeysTypedInTheProgramsWindowsReachTheRegistrar)
{
    InProcessHotKeys hotKeys;
    int downs = 0;
    hotKeys.setShortcut("showMainPanel", S{0x2B, S::commandModifier});
    hotKeys.setKeyDownAction("showMainPanel", nullptr, [&] { ++downs; });
    QWidget widget;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Comma, Qt::ControlModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Comma, Qt::ControlModifier);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_Period, Qt::ControlModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QCoreApplication::sendEvent(&widget, &release);
    QCoreApplication::sendEvent(&widget, &other);
    EXPECT_EQ(downs, 1);
    EXPECT_TRUE(press.isAccepted());
}

} // namespace

namespace {

const HotKeyID tabClose{HotKeyID::fourCharacterCode("BTSC"), 104};
const HotKeyID settingsKey{HotKeyID::fourCharacterCode("ODCK"), 1};

struct KeyRecorder final : QWidget {
    int presses = 0;
    void keyPressEvent(QKeyEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

TEST(HotKeyID, FourCharacterCodesReadLikeTheirText)
{
    EXPECT_EQ(HotKeyID::fourCharacterCode("ODCK"), 0x4F44434Bu);
    EXPECT_EQ(HotKeyID::fourCharacterCode("BTSC"), 0x42545343u);
}

TEST(InProcessHotKeys, AHotKeyHandlesItsPressUntilUnregisteredAndADeclinedPressTravelsOn)
{
    InProcessHotKeys hotKeys;
    QObject owner;
    QList<HotKeyID> seen;
    HotKeyResult answer = HotKeyResult::handled;
    ASSERT_TRUE(hotKeys.registerHotKey(tabClose, S{0x0D, S::commandModifier}, &owner, [&](HotKeyID id) {
        seen << id;
        return answer;
    }));
    EXPECT_TRUE(hotKeys.isHotKeyRegistered(tabClose));
    const QKeyCombination commandW(Qt::ControlModifier, Qt::Key_W);

    EXPECT_TRUE(hotKeys.deliver(commandW, true));
    EXPECT_FALSE(hotKeys.deliver(commandW, false)) << "a hot key answers presses only";
    EXPECT_FALSE(hotKeys.deliver(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_W), true));

    // Declined: the window the key was typed in gets it.
    answer = HotKeyResult::notHandled;
    KeyRecorder widget;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendEvent(&widget, &press);
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(widget.presses, 1);
    EXPECT_EQ(seen.first(), tabClose);

    hotKeys.unregisterHotKey(tabClose);
    EXPECT_FALSE(hotKeys.isHotKeyRegistered(tabClose));
    EXPECT_FALSE(hotKeys.deliver(commandW, true));
    EXPECT_EQ(seen.size(), 2);
}

TEST(InProcessHotKeys, HotKeysGoWithTheirOwnerAndADeclineFallsBackToANamedShortcut)
{
    InProcessHotKeys hotKeys;
    int named = 0;
    hotKeys.setShortcut("showMainPanel", S{0x2B, S::commandModifier});
    hotKeys.setKeyDownAction("showMainPanel", nullptr, [&] { ++named; });
    {
        QObject owner;
        ASSERT_TRUE(hotKeys.registerHotKey(settingsKey, S{0x2B, S::commandModifier}, &owner,
                                           [](HotKeyID) { return HotKeyResult::notHandled; }));
        EXPECT_TRUE(hotKeys.deliver(QKeyCombination(Qt::ControlModifier, Qt::Key_Comma), true));
        EXPECT_EQ(named, 1);
    }
    EXPECT_FALSE(hotKeys.isHotKeyRegistered(settingsKey));
    // A key the table cannot express is refused, not half-registered.
    EXPECT_FALSE(hotKeys.registerHotKey(tabClose, S{0x0A, 0}, nullptr, [](HotKeyID) { return HotKeyResult::handled; }));
    EXPECT_FALSE(hotKeys.isHotKeyRegistered(tabClose));
}

TEST(InProcessHotKeys, AHandlerMayUnregisterItselfWhileItRuns)
{
    InProcessHotKeys hotKeys;
    int runs = 0;
    hotKeys.registerHotKey(tabClose, S{0x0D, S::commandModifier}, nullptr, [&](HotKeyID id) {
        ++runs;
        hotKeys.unregisterHotKey(id);
        return HotKeyResult::notHandled;
    });
    EXPECT_FALSE(hotKeys.deliver(QKeyCombination(Qt::ControlModifier, Qt::Key_W), true));
    EXPECT_FALSE(hotKeys.deliver(QKeyCombination(Qt::ControlModifier, Qt::Key_W), true));
    EXPECT_EQ(runs, 1);
}

} // namespace
