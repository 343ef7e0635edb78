#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quaymark {

// A key equivalent as a menu item reports it through accessibility. `modifiers` is the menu's own
// modifier value: 0 is Command alone, 1 Shift and Command.
struct BrowserNativeCommandShortcut {
    QString character; // empty when the item has none
    int modifiers = 0;
    std::optional<int> virtualKey;
    std::optional<int> glyph; // kept, never compared by matches

    bool operator==(const BrowserNativeCommandShortcut&) const = default;

    // Called on the item's shortcut with the command's expected one.
    bool matches(const BrowserNativeCommandShortcut& other) const;
};

// The five tab commands sent to browsers whose tabs are read through accessibility.
enum class BrowserInteractionCommand { back, forward, reopenClosed, closeTab, newTab };

inline constexpr std::array<BrowserInteractionCommand, 5> allBrowserInteractionCommands{
    BrowserInteractionCommand::back, BrowserInteractionCommand::forward, BrowserInteractionCommand::reopenClosed,
    BrowserInteractionCommand::closeTab, BrowserInteractionCommand::newTab};

// The command's expected menu shortcut (no glyph).
BrowserNativeCommandShortcut nativeShortcut(BrowserInteractionCommand command);
// The key-event flags of the posted shortcut: Command, or Command and Shift for reopenClosed.
quint64 postedShortcutFlags(BrowserInteractionCommand command);
QString toString(BrowserInteractionCommand command);

} // namespace quaymark
