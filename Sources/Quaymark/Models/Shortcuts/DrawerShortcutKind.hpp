#pragma once

#include <QString>

#include <optional>

namespace quaymark {

// The three built-in drawer shortcuts.
enum class DrawerShortcutKind { settings, finder, application };

QString toRaw(DrawerShortcutKind kind);
std::optional<DrawerShortcutKind> drawerShortcutKindFromRaw(const QString& raw);

} // namespace quaymark
