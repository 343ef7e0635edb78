#pragma once

#include "Models/Shortcuts/DrawerShortcutKind.hpp"

#include "Settings/AppSettings.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QImage>
#include <QString>

#include <optional>

namespace quaymark {

class ApplicationDrawerPinningState;
class QuaymarkConfigurationStore;
struct QuaymarkConfiguration;

// The built-in drawer shortcuts in the user's shortcut list: their items, titles and icons, the
// list operations that put them back at their fixed places or take them out, and the sync of the
// list with the three "show as shortcut" preferences. Main thread.
namespace DrawerShortcuts {

// The localised title (the widget shows this, never the stored title).
QString title(DrawerShortcutKind kind);
// The stored form: the fixed id, the title now, the internal URL, kind scheme, the kind's symbol.
ShortcutItem item(DrawerShortcutKind kind);

// Puts the kind's shortcut in front of the next drawer shortcut of the fixed order, else in front
// of the Trash shortcut, else at the end; nothing while any item already is it. True: inserted.
bool restore(DrawerShortcutKind kind, AppSettings& settings);
// Removes every item that is the kind's shortcut; true when the list got shorter.
bool remove(DrawerShortcutKind kind, AppSettings& settings);
// The drawer shortcuts exchange places among the slots they hold so that they follow the fixed
// order; no other item moves. True when the order of ids changed.
bool sort(AppSettings& settings);

// The kind's preference in the configuration.
bool isEnabled(DrawerShortcutKind kind, const QuaymarkConfiguration& configuration);
bool isEnabled(DrawerShortcutKind kind, const QuaymarkConfigurationStore& configuration);
void setEnabled(DrawerShortcutKind kind, bool enabled, QuaymarkConfigurationStore& configuration);

// Brings the shortcut list in line with the three preferences: restores or removes each kind,
// takes a restored or removed kind's id out of the uncommon set, then sorts. Writes the settings
// only when something changed; true then.
bool syncWithPreferences(ApplicationDrawerPinningState& state, const QuaymarkConfigurationStore& configuration);

// The path of the icon file "<name>.icns" among the program's resources; none when absent.
std::optional<QString> iconResourcePath(const QString& name, const QString& resourceDirectory);
std::optional<QString> iconResourcePath(const QString& name);
// The tile image of a drawer shortcut at the clamped shortcut icon size; none without its file
// (the button then draws its default icon).
std::optional<QImage> drawerImage(DrawerShortcutKind kind, double shortcutIconSize);
// The Trash shortcut's tile image: full while the Trash holds items, else empty.
std::optional<QImage> trashImage(int trashItemCount);

} // namespace DrawerShortcuts

} // namespace quaymark
