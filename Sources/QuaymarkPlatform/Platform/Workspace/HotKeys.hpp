#pragma once

#include <QByteArray>
#include <QKeyCombination>
#include <QObject>
#include <QHashFunctions>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark::platform {

// A recorded global shortcut in its stored form: the key's virtual key code and the modifiers in
// the Carbon event-modifier encoding. Stored as the UTF-8 text of a JSON object with the integer
// members "carbonKeyCode" and "carbonModifiers".
struct HotKeyShortcut {
    static constexpr quint32 commandModifier = 1u << 8;
    static constexpr quint32 shiftModifier = 1u << 9;
    static constexpr quint32 optionModifier = 1u << 11;
    static constexpr quint32 controlModifier = 1u << 12;

    quint32 carbonKeyCode = 0;
    quint32 carbonModifiers = 0;

    bool operator==(const HotKeyShortcut&) const = default;

    // Nothing when the bytes are not such an object (missing member, not a whole number,
    // negative, not JSON).
    static std::optional<HotKeyShortcut> fromStoredData(const QByteArray& data);
    QByteArray toStoredData() const;

    // Qt's own convention for these keyboards: Command is Qt's Control modifier, Control is Meta,
    // Option is Alt. Nothing for a key code or modifier the table does not know.
    std::optional<QKeyCombination> toQt() const;
    static std::optional<HotKeyShortcut> fromQt(QKeyCombination combination);
};

// A hot key registered by identifier: a four-character signature and a number.
struct HotKeyID {
    quint32 signature = 0;
    quint32 number = 0;

    static constexpr quint32 fourCharacterCode(const char (&code)[5])
    {
        return (quint32(quint8(code[0])) << 24) | (quint32(quint8(code[1])) << 16) | (quint32(quint8(code[2])) << 8) |
               quint32(quint8(code[3]));
    }

    bool operator==(const HotKeyID&) const = default;
};

inline size_t qHash(const HotKeyID& id, size_t seed = 0)
{
    return qHashMulti(seed, id.signature, id.number);
}

// What a hot key's handler made of a press: a declined press is left to whoever else wants it
// where the backend can pass it on.
enum class HotKeyResult { handled, notHandled };
using HotKeyHandler = std::function<HotKeyResult(HotKeyID)>;

// The global shortcut registrar: named shortcuts ("showMainPanel", "windowLayout") and the
// actions bound to them, and hot keys registered by identifier while their owner wants them.
class HotKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HotKeys() override = default;

    // Replaces the name's shortcut; nothing clears it.
    virtual void setShortcut(const QString& name, std::optional<HotKeyShortcut> shortcut) = 0;
    virtual std::optional<HotKeyShortcut> shortcut(const QString& name) const = 0;
    // One action per name, run as its key goes down; a new one replaces the old. It goes away
    // with its context.
    virtual void setKeyDownAction(const QString& name, QObject* context, std::function<void()> action) = 0;

    // Takes the key for the identifier until it is unregistered or the context goes; a second
    // registration of an identifier replaces the first. False when the key cannot be taken (no
    // such key here, or another program holds it); nothing is registered then.
    virtual bool registerHotKey(HotKeyID id, HotKeyShortcut shortcut, QObject* context, HotKeyHandler handler) = 0;
    virtual void unregisterHotKey(HotKeyID id) = 0;
    virtual bool isHotKeyRegistered(HotKeyID id) const = 0;

Q_SIGNALS:
    void shortcutChanged(const QString& name);
    // A named shortcut or a hot key could not be taken; the text names the key, never a typed key.
    void registrationFailed(const QString& description);
};

} // namespace quaymark::platform
