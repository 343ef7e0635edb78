#include "X11/X11KeyMapping.hpp"

#include <algorithm>

namespace quaymark::platform::X11KeyMapping {

namespace {

struct SpecialKey {
    Qt::Key key;
    quint32 keysym;
};

constexpr std::array specialKeys{
    SpecialKey{Qt::Key_Return, 0xFF0D},   SpecialKey{Qt::Key_Tab, 0xFF09},      SpecialKey{Qt::Key_Backspace, 0xFF08},
    SpecialKey{Qt::Key_Escape, 0xFF1B},   SpecialKey{Qt::Key_Delete, 0xFFFF},   SpecialKey{Qt::Key_Help, 0xFF6A},
    SpecialKey{Qt::Key_Home, 0xFF50},     SpecialKey{Qt::Key_End, 0xFF57},      SpecialKey{Qt::Key_PageUp, 0xFF55},
    SpecialKey{Qt::Key_PageDown, 0xFF56}, SpecialKey{Qt::Key_Left, 0xFF51},     SpecialKey{Qt::Key_Up, 0xFF52},
    SpecialKey{Qt::Key_Right, 0xFF53},    SpecialKey{Qt::Key_Down, 0xFF54},
};

} // namespace

std::optional<quint32> keysym(quint32 carbonKeyCode)
{
    const auto combination = HotKeyShortcut{carbonKeyCode, 0}.toQt();
    if (!combination)
        return std::nullopt;
    const int key = combination->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint32(key - Qt::Key_A + 'a');
    // Digits, space and punctuation: Qt's key value is the Latin-1 keysym.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return quint32(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return quint32(0xFFBE + (key - Qt::Key_F1));
    const auto special = std::find_if(specialKeys.begin(), specialKeys.end(),
                                      [key](const SpecialKey& s) { return s.key == key; });
    if (special == specialKeys.end())
        return std::nullopt;
    return special->keysym;
}

std::optional<quint16> modifierMask(quint32 carbonModifiers)
{
    struct Bit {
        quint32 carbon;
        quint16 x11;
    };
    constexpr std::array bits{
        Bit{HotKeyShortcut::commandModifier, controlMask},
        Bit{HotKeyShortcut::shiftModifier, shiftMask},
        Bit{HotKeyShortcut::optionModifier, mod1Mask},
        Bit{HotKeyShortcut::controlModifier, mod4Mask},
    };
    quint16 mask = 0;
    quint32 known = 0;
    for (const Bit& bit : bits) {
        if (carbonModifiers & bit.carbon) {
            mask |= bit.x11;
            known |= bit.carbon;
        }
    }
    if (carbonModifiers & ~known)
        return std::nullopt;
    return mask;
}

std::optional<Grab> grab(const HotKeyShortcut& shortcut)
{
    const auto sym = keysym(shortcut.carbonKeyCode);
    const auto mask = modifierMask(shortcut.carbonModifiers);
    if (!sym || !mask)
        return std::nullopt;
    return Grab{*sym, *mask};
}

} // namespace quaymark::platform::X11KeyMapping
