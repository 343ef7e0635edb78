#pragma once

#include "Platform/Workspace/HotKeys.hpp"

#include <array>
#include <optional>

namespace quaymark::platform {

// The pure half of the X11 key grab: the stored shortcut form as an X keysym and modifier mask.
// Values are the X protocol's own (keysyms of the core and Latin-1 sets, the core modifier bits).
namespace X11KeyMapping {

inline constexpr quint16 shiftMask = 1u << 0;
inline constexpr quint16 lockMask = 1u << 1;
inline constexpr quint16 controlMask = 1u << 2;
inline constexpr quint16 mod1Mask = 1u << 3; // Alt
inline constexpr quint16 mod2Mask = 1u << 4; // NumLock
inline constexpr quint16 mod4Mask = 1u << 6; // Super
inline constexpr quint16 keyboardModifierBits = 0xFF;

// The keysym of a stored key code (letters as their lower-case keysym, which the keyboard
// mapping lists first); nothing for a code the key table does not know.
std::optional<quint32> keysym(quint32 carbonKeyCode);
// Command is Control, Option is Alt (Mod1) and Control is Super (Mod4), as HotKeyShortcut::toQt
// has it; nothing for a modifier bit outside those four.
std::optional<quint16> modifierMask(quint32 carbonModifiers);

// The lock states a grab must cover so that Caps Lock or Num Lock does not stop the key: none,
// Lock, NumLock, both.
constexpr std::array<quint16, 4> lockCombinations()
{
    return {quint16(0), lockMask, mod2Mask, quint16(lockMask | mod2Mask)};
}

// The modifiers of a key event as a grab compares them: keyboard bits only, locks left out.
constexpr quint16 withoutLocks(quint16 state)
{
    return quint16(state & keyboardModifierBits & ~(lockMask | mod2Mask));
}

struct Grab {
    quint32 keysym = 0;
    quint16 modifiers = 0;
    bool operator==(const Grab&) const = default;
};
std::optional<Grab> grab(const HotKeyShortcut& shortcut);

} // namespace X11KeyMapping

} // namespace quaymark::platform
