#pragma once

#include <QByteArray>
#include <QKeyCombination>
#include <QObject>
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

// The global shortcut registrar: named shortcuts ("showMainPanel", "windowLayout") and the
// actions bound to them.
class HotKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HotKeys() override = default;

    // Replaces the name's shortcut; nothing clears it.
    virtual void setShortcut(const QString& name, std::optional<HotKeyShortcut> shortcut) = 0;
    virtual std::optional<HotKeyShortcut> shortcut(const QString& name) const = 0;
    // One action per name and phase; a new one replaces the old. It goes away with its context.
    virtual void setKeyDownAction(const QString& name, QObject* context, std::function<void()> action) = 0;
    virtual void setKeyUpAction(const QString& name, QObject* context, std::function<void()> action) = 0;

Q_SIGNALS:
    void shortcutChanged(const QString& name);
};

} // namespace quaymark::platform
