#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace quaymark::platform {

// Modifier flags of a keyboard event, as the system's event flags spell them.
enum class KeyModifier : quint64 {
    None = 0,
    Shift = 0x20000,
    Control = 0x40000,
    Option = 0x80000,
    Command = 0x100000,
    Function = 0x800000, // the fn key: with an arrow it stands for Page Up / Page Down
};

inline constexpr quint64 commandFlag = static_cast<quint64>(KeyModifier::Command);

// ANSI-layout virtual key codes used by the program.
namespace VirtualKey {
inline constexpr quint16 A = 0; // carries typed text (the event's Unicode string)
inline constexpr quint16 W = 13;
inline constexpr quint16 RightBracket = 30;
inline constexpr quint16 LeftBracket = 33;
inline constexpr quint16 R = 15;
inline constexpr quint16 T = 17;
inline constexpr quint16 P = 35;
inline constexpr quint16 Return = 36;
inline constexpr quint16 L = 37;
inline constexpr quint16 N = 45;
inline constexpr quint16 Tab = 48;
inline constexpr quint16 Escape = 53;
inline constexpr quint16 Shift = 56;
inline constexpr quint16 Control = 59;
inline constexpr quint16 Function = 63;
inline constexpr quint16 DownArrow = 125;
inline constexpr quint16 UpArrow = 126;
} // namespace VirtualKey

struct KeyEvent {
    quint16 virtualKey = 0;
    bool isKeyDown = true;
    quint64 flags = 0;
    // Typed text the event carries in place of its key's character (UTF-16, whole, in one event).
    QString unicodeText;
    bool operator==(const KeyEvent&) const = default;
};

// Synthesised keyboard input: posted to one process, or to the system's event stream where it
// reaches the frontmost application.
class KeyEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~KeyEvents() override = default;

    // False when no event could be made or posted.
    virtual bool post(const KeyEvent& event, std::optional<qint32> targetPid = std::nullopt) = 0;

    // A key-down and key-up pair.
    bool postKeyStroke(quint16 virtualKey, quint64 flags, std::optional<qint32> targetPid = std::nullopt)
    {
        return post({virtualKey, true, flags}, targetPid) && post({virtualKey, false, flags}, targetPid);
    }
};

} // namespace quaymark::platform
