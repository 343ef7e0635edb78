#include "X11/X11KeyMapping.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quaymark::platform;
namespace M = X11KeyMapping;
using S = HotKeyShortcut;

namespace {

TEST(X11KeyMapping, StoredKeyCodesBecomeTheirKeysyms)
{
    struct Case {
        quint32 carbonKeyCode;
        quint32 keysym;
    };
    const Case cases[] = {
        {0x00, 'a'},    {0x0D, 'w'},    {0x11, 't'},    {0x2D, 'n'},    {0x1D, '0'},    {0x12, '1'},
        {0x2B, ','},    {0x21, '['},    {0x1E, ']'},    {0x32, '`'},    {0x27, '\''},   {0x31, ' '},
        {0x24, 0xFF0D}, {0x30, 0xFF09}, {0x33, 0xFF08}, {0x35, 0xFF1B}, {0x75, 0xFFFF}, {0x7A, 0xFFBE}, // F1
        {0x6F, 0xFFC9}, // F12
        {0x5A, 0xFFD1}, // F20
        {0x7B, 0xFF51}, {0x7E, 0xFF52}, {0x7C, 0xFF53}, {0x7D, 0xFF54}, {0x73, 0xFF50}, {0x79, 0xFF56},
    };
    for (const Case& c : cases)
        EXPECT_EQ(M::keysym(c.carbonKeyCode), c.keysym) << c.carbonKeyCode;
    EXPECT_EQ(M::keysym(0x0A), std::nullopt); // the ISO section key: not in the table
    EXPECT_EQ(M::keysym(0x1000), std::nullopt);
}

TEST(X11KeyMapping, StoredModifiersBecomeCoreModifierBits)
{
    struct Case {
        quint32 carbon;
        std::optional<quint16> mask;
    };
    const Case cases[] = {
        {0, quint16(0)},
        {S::commandModifier, M::controlMask},
        {S::shiftModifier, M::shiftMask},
        {S::optionModifier, M::mod1Mask},
        {S::controlModifier, M::mod4Mask},
        {S::commandModifier | S::shiftModifier, quint16(M::controlMask | M::shiftMask)}, // 768
        {S::commandModifier | S::optionModifier | S::controlModifier | S::shiftModifier,
         quint16(M::controlMask | M::mod1Mask | M::mod4Mask | M::shiftMask)},
        {1u << 10, std::nullopt}, // Caps Lock in the stored form: no shortcut holds it
        {S::commandModifier | 1u, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(M::modifierMask(c.carbon), c.mask) << c.carbon;
}

TEST(X11KeyMapping, GrabsCoverEveryLockStateAndEventsCompareWithoutLocks)
{
    const auto locks = M::lockCombinations();
    const std::array<quint16, 4> expected{0, 0x02, 0x10, 0x12}; // none, Lock, NumLock, both
    EXPECT_EQ(locks, expected);
    // No lock bit collides with a modifier a shortcut can hold.
    for (const quint16 lock : locks)
        for (const quint32 carbon : {S::commandModifier, S::shiftModifier, S::optionModifier, S::controlModifier})
            EXPECT_EQ(lock & *M::modifierMask(carbon), 0) << lock << " " << carbon;

    struct Case {
        quint16 state;
        quint16 compared;
    };
    const Case cases[] = {
        {M::controlMask, M::controlMask},
        {quint16(M::controlMask | M::lockMask), M::controlMask},
        {quint16(M::controlMask | M::mod2Mask | M::lockMask), M::controlMask},
        {quint16(M::mod1Mask | M::shiftMask | M::mod2Mask), quint16(M::mod1Mask | M::shiftMask)},
        {quint16(M::controlMask | 0x100), M::controlMask}, // a held mouse button is no modifier
        {M::mod2Mask, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(M::withoutLocks(c.state), c.compared) << c.state;
}

TEST(X11KeyMapping, TheStoredShortcutFormGrabsItsKeyAndModifiers)
{
    struct Case {
        S shortcut;
        std::optional<M::Grab> grab;
    };
    const Case cases[] = {
        {{0x31, S::optionModifier}, M::Grab{' ', M::mod1Mask}},
        {{0x2B, S::commandModifier}, M::Grab{',', M::controlMask}},
        {{0x11, S::commandModifier | S::shiftModifier}, M::Grab{'t', quint16(M::controlMask | M::shiftMask)}},
        {{0x0D, S::commandModifier}, M::Grab{'w', M::controlMask}},
        {{0x0A, S::commandModifier}, std::nullopt},
        {{0x0D, 1u << 10}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(M::grab(c.shortcut), c.grab) << c.shortcut.carbonKeyCode << " " << c.shortcut.carbonModifiers;
}

} // namespace
