#pragma once

#include "Shortcuts/ShortcutItem.hpp"

#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace quaymark {

// The three built-in drawer shortcuts. Their order is the fixed display order.
enum class DrawerShortcutKind { settings, finder, application };

inline constexpr std::array<DrawerShortcutKind, 3> allDrawerShortcutKinds{
    DrawerShortcutKind::settings, DrawerShortcutKind::finder, DrawerShortcutKind::application};

// The raw value, also the drawer's id with the hover coordinator.
QString toRaw(DrawerShortcutKind kind);

// The fixed identifier of the kind's shortcut.
QUuid drawerShortcutID(DrawerShortcutKind kind);
// "quaymark://drawer/" followed by the raw value.
QString drawerShortcutValue(DrawerShortcutKind kind);
QString drawerShortcutSymbolName(DrawerShortcutKind kind);
// The name of the kind's icon file among the program's resources ("SettingsDrawer", ...).
QString drawerShortcutIconResourceName(DrawerShortcutKind kind);

// The kind whose fixed id the item carries or whose value it holds exactly (case-sensitive, not
// trimmed), tried in the fixed order; none for any other item.
std::optional<DrawerShortcutKind> drawerShortcutKind(const ShortcutItem& item);
// The item is this kind's drawer shortcut (by id or exact value).
bool isDrawerShortcut(const ShortcutItem& item, DrawerShortcutKind kind);

} // namespace quaymark
