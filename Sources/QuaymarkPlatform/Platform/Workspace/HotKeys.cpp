#include "Platform/Workspace/HotKeys.hpp"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cmath>

namespace quaymark::platform {

namespace {

struct KeyMapping {
    quint32 carbonKeyCode;
    Qt::Key key;
};

// The one table between stored virtual key codes and Qt keys.
constexpr std::array keyTable{
    KeyMapping{0x00, Qt::Key_A}, KeyMapping{0x01, Qt::Key_S}, KeyMapping{0x02, Qt::Key_D},
    KeyMapping{0x03, Qt::Key_F}, KeyMapping{0x04, Qt::Key_H}, KeyMapping{0x05, Qt::Key_G},
    KeyMapping{0x06, Qt::Key_Z}, KeyMapping{0x07, Qt::Key_X}, KeyMapping{0x08, Qt::Key_C},
    KeyMapping{0x09, Qt::Key_V}, KeyMapping{0x0B, Qt::Key_B}, KeyMapping{0x0C, Qt::Key_Q},
    KeyMapping{0x0D, Qt::Key_W}, KeyMapping{0x0E, Qt::Key_E}, KeyMapping{0x0F, Qt::Key_R},
    KeyMapping{0x10, Qt::Key_Y}, KeyMapping{0x11, Qt::Key_T}, KeyMapping{0x12, Qt::Key_1},
    KeyMapping{0x13, Qt::Key_2}, KeyMapping{0x14, Qt::Key_3}, KeyMapping{0x15, Qt::Key_4},
    KeyMapping{0x16, Qt::Key_6}, KeyMapping{0x17, Qt::Key_5}, KeyMapping{0x18, Qt::Key_Equal},
    KeyMapping{0x19, Qt::Key_9}, KeyMapping{0x1A, Qt::Key_7}, KeyMapping{0x1B, Qt::Key_Minus},
    KeyMapping{0x1C, Qt::Key_8}, KeyMapping{0x1D, Qt::Key_0}, KeyMapping{0x1E, Qt::Key_BracketRight},
    KeyMapping{0x1F, Qt::Key_O}, KeyMapping{0x20, Qt::Key_U}, KeyMapping{0x21, Qt::Key_BracketLeft},
    KeyMapping{0x22, Qt::Key_I}, KeyMapping{0x23, Qt::Key_P}, KeyMapping{0x24, Qt::Key_Return},
    KeyMapping{0x25, Qt::Key_L}, KeyMapping{0x26, Qt::Key_J}, KeyMapping{0x27, Qt::Key_Apostrophe},
    KeyMapping{0x28, Qt::Key_K}, KeyMapping{0x29, Qt::Key_Semicolon}, KeyMapping{0x2A, Qt::Key_Backslash},
    KeyMapping{0x2B, Qt::Key_Comma}, KeyMapping{0x2C, Qt::Key_Slash}, KeyMapping{0x2D, Qt::Key_N},
    KeyMapping{0x2E, Qt::Key_M}, KeyMapping{0x2F, Qt::Key_Period}, KeyMapping{0x30, Qt::Key_Tab},
    KeyMapping{0x31, Qt::Key_Space}, KeyMapping{0x32, Qt::Key_QuoteLeft}, KeyMapping{0x33, Qt::Key_Backspace},
    KeyMapping{0x35, Qt::Key_Escape}, KeyMapping{0x40, Qt::Key_F17}, KeyMapping{0x4F, Qt::Key_F18},
    KeyMapping{0x50, Qt::Key_F19}, KeyMapping{0x5A, Qt::Key_F20}, KeyMapping{0x60, Qt::Key_F5},
    KeyMapping{0x61, Qt::Key_F6}, KeyMapping{0x62, Qt::Key_F7}, KeyMapping{0x63, Qt::Key_F3},
    KeyMapping{0x64, Qt::Key_F8}, KeyMapping{0x65, Qt::Key_F9}, KeyMapping{0x67, Qt::Key_F11},
    KeyMapping{0x69, Qt::Key_F13}, KeyMapping{0x6A, Qt::Key_F16}, KeyMapping{0x6B, Qt::Key_F14},
    KeyMapping{0x6D, Qt::Key_F10}, KeyMapping{0x6F, Qt::Key_F12}, KeyMapping{0x71, Qt::Key_F15},
    KeyMapping{0x72, Qt::Key_Help}, KeyMapping{0x73, Qt::Key_Home}, KeyMapping{0x74, Qt::Key_PageUp},
    KeyMapping{0x75, Qt::Key_Delete}, KeyMapping{0x76, Qt::Key_F4}, KeyMapping{0x77, Qt::Key_End},
    KeyMapping{0x78, Qt::Key_F2}, KeyMapping{0x79, Qt::Key_PageDown}, KeyMapping{0x7A, Qt::Key_F1},
    KeyMapping{0x7B, Qt::Key_Left}, KeyMapping{0x7C, Qt::Key_Right}, KeyMapping{0x7D, Qt::Key_Down},
    KeyMapping{0x7E, Qt::Key_Up},
};

struct ModifierMapping {
    quint32 carbon;
    Qt::KeyboardModifier qt;
};

constexpr std::array modifierTable{
    ModifierMapping{HotKeyShortcut::commandModifier, Qt::ControlModifier},
    ModifierMapping{HotKeyShortcut::shiftModifier, Qt::ShiftModifier},
    ModifierMapping{HotKeyShortcut::optionModifier, Qt::AltModifier},
    ModifierMapping{HotKeyShortcut::controlModifier, Qt::MetaModifier},
};

std::optional<quint32> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number < 0 || number > 0xFFFFFFFF || std::floor(number) != number)
        return std::nullopt;
    return static_cast<quint32>(number);
}

} // namespace

std::optional<HotKeyShortcut> HotKeyShortcut::fromStoredData(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto keyCode = wholeNumber(object.value(QLatin1String("carbonKeyCode")));
    const auto modifiers = wholeNumber(object.value(QLatin1String("carbonModifiers")));
    if (!keyCode || !modifiers)
        return std::nullopt;
    return HotKeyShortcut{*keyCode, *modifiers};
}

QByteArray HotKeyShortcut::toStoredData() const
{
    QJsonObject object;
    object.insert(QLatin1String("carbonKeyCode"), static_cast<qint64>(carbonKeyCode));
    object.insert(QLatin1String("carbonModifiers"), static_cast<qint64>(carbonModifiers));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QKeyCombination> HotKeyShortcut::toQt() const
{
    const auto key = std::find_if(keyTable.begin(), keyTable.end(),
                                  [this](const KeyMapping& m) { return m.carbonKeyCode == carbonKeyCode; });
    if (key == keyTable.end())
        return std::nullopt;
    Qt::KeyboardModifiers modifiers;
    quint32 known = 0;
    for (const ModifierMapping& m : modifierTable) {
        if (carbonModifiers & m.carbon) {
            modifiers |= m.qt;
            known |= m.carbon;
        }
    }
    if (carbonModifiers & ~known)
        return std::nullopt;
    return QKeyCombination(modifiers, key->key);
}

std::optional<HotKeyShortcut> HotKeyShortcut::fromQt(QKeyCombination combination)
{
    const auto key = std::find_if(keyTable.begin(), keyTable.end(),
                                  [&](const KeyMapping& m) { return m.key == combination.key(); });
    if (key == keyTable.end())
        return std::nullopt;
    quint32 modifiers = 0;
    Qt::KeyboardModifiers rest = combination.keyboardModifiers() & ~Qt::KeypadModifier;
    for (const ModifierMapping& m : modifierTable) {
        if (rest & m.qt) {
            modifiers |= m.carbon;
            rest &= ~Qt::KeyboardModifiers(m.qt);
        }
    }
    if (rest)
        return std::nullopt;
    return HotKeyShortcut{key->carbonKeyCode, modifiers};
}

} // namespace quaymark::platform
