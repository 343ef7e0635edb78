#pragma once

#include "Settings/AppSettings.hpp"

namespace quaymark {

// The clean-up run when the shortcuts widget shows and around every insertion of a dragged-in
// application. Only shortcuts that carry nothing of the user's go: a title of its own or an icon
// of its own keeps a shortcut whose target is empty, so nothing the user made vanishes unasked.
namespace ShortcutPlaceholders {

// Whether the shortcut holds nothing the user set: its title is blank or the blank item's, and it
// has no icon image, text icon, stored default icon or chosen icon style.
bool isUntouched(const ShortcutItem& shortcut);
// An untouched shortcut whose value is the empty text.
bool isUnusedEmptyPlaceholder(const ShortcutItem& shortcut);
// An untouched application shortcut whose value is blank and which is no built-in drawer shortcut.
bool isBrokenLaunchpadShortcut(const ShortcutItem& shortcut);

// Each drops its shortcuts from the list, keeping the order of the rest; true when any went.
bool removeUnusedEmptyPlaceholders(AppSettings& settings);
bool removeBrokenLaunchpadShortcuts(AppSettings& settings);
// Both, in that order.
bool removeUnusedShortcuts(AppSettings& settings);

} // namespace ShortcutPlaceholders

} // namespace quaymark
