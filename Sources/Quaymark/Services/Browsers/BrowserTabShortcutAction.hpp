#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace quaymark {

// The browser-tab keys the panel answers. The order is fixed: it indexes the key table, gives the
// hot-key identifiers and matches the first four browser interaction commands.
enum class BrowserTabShortcutAction { back, forward, reopenClosed, close };

// One action's keys and texts.
struct BrowserTabShortcutBinding {
    BrowserTabShortcutAction action;
    const char* titleKey;
    const char* englishTitle;
    const char* featureNameKey;
    const char* englishFeatureName;
    quint16 keyCode;          // virtual key code
    char menuKeyEquivalent;
    quint32 hotKeyModifiers;  // the hot-key registrar's modifier bits
    quint64 eventFlags;       // keyboard-event flags, also the menu item's modifier mask
    quint32 hotKeyIdentifier; // registered under the signature 'BTSC'
};

namespace BrowserTabShortcutKeys {
inline constexpr quint32 hotKeyCommand = 256;
inline constexpr quint32 hotKeyCommandShift = 768;
inline constexpr quint64 shiftFlag = 0x20000;
inline constexpr quint64 controlFlag = 0x40000;
inline constexpr quint64 optionFlag = 0x80000;
inline constexpr quint64 commandFlag = 0x100000;
inline constexpr quint64 commandShiftFlags = commandFlag | shiftFlag;
// Only these four decide a match; Caps Lock, Function and keypad bits are ignored.
inline constexpr quint64 matchedModifierFlags = shiftFlag | controlFlag | optionFlag | commandFlag;
} // namespace BrowserTabShortcutKeys

namespace BrowserTabShortcutActions {

inline constexpr std::array<BrowserTabShortcutAction, 4> allCases{
    BrowserTabShortcutAction::back, BrowserTabShortcutAction::forward, BrowserTabShortcutAction::reopenClosed,
    BrowserTabShortcutAction::close};

inline constexpr std::array<BrowserTabShortcutBinding, 4> bindings{{
    {BrowserTabShortcutAction::back, "browser.back", "Back", "permission.feature.browserBack", "Browser Back", 33, '[',
     BrowserTabShortcutKeys::hotKeyCommand, BrowserTabShortcutKeys::commandFlag, 101},
    {BrowserTabShortcutAction::forward, "browser.forward", "Forward", "permission.feature.browserForward",
     "Browser Forward", 30, ']', BrowserTabShortcutKeys::hotKeyCommand, BrowserTabShortcutKeys::commandFlag, 102},
    {BrowserTabShortcutAction::reopenClosed, "browser.reopenClosed", "Reopen Closed Tab",
     "permission.feature.reopenBrowserTab", "Reopen Closed Browser Tab", 17, 't',
     BrowserTabShortcutKeys::hotKeyCommandShift, BrowserTabShortcutKeys::commandShiftFlags, 103},
    {BrowserTabShortcutAction::close, "browser.closeTab", "Close Tab", "permission.feature.closeBrowserTab",
     "Close Browser Tab", 13, 'w', BrowserTabShortcutKeys::hotKeyCommand, BrowserTabShortcutKeys::commandFlag, 104},
}};

constexpr int position(BrowserTabShortcutAction action)
{
    return static_cast<int>(action);
}

constexpr const BrowserTabShortcutBinding& binding(BrowserTabShortcutAction action)
{
    return bindings[static_cast<std::size_t>(position(action))];
}

// Looked up in the "Localizable" table, the English text as the default.
QString title(BrowserTabShortcutAction action);
QString permissionFeatureName(BrowserTabShortcutAction action);

// The action of a key press: its key code, and exactly the action's modifiers among Shift,
// Control, Option and Command.
std::optional<BrowserTabShortcutAction> matching(quint16 keyCode, quint64 eventFlags);

// Only close and reopen are coalesced into a queue of repeats.
constexpr bool coalescesRepeats(BrowserTabShortcutAction action)
{
    return action == BrowserTabShortcutAction::close || action == BrowserTabShortcutAction::reopenClosed;
}

} // namespace BrowserTabShortcutActions

} // namespace quaymark
