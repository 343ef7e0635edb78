#pragma once

#include "Models/Shortcuts/DrawerShortcutKind.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace quaymark {

// What a shortcut button does with a shortcut, decided in this order: the Trash, a built-in
// drawer, an existing local file or folder (no package), a web address with a host, any other
// link, else nothing but magnification (applications, blanks).
enum class ShortcutClass { trash, drawer, fileOrFolder, web, link, plain };

namespace ShortcutClasses {

// The built-in drawer a shortcut stands for: its fixed id or its exact value, kinds tried in the
// order settings, Finder, application.
std::optional<DrawerShortcutKind> drawerKind(const ShortcutItem& shortcut);
QUuid drawerShortcutID(DrawerShortcutKind kind);
QString drawerShortcutValue(DrawerShortcutKind kind);
// The drawer's title in the current language.
QString drawerTitle(DrawerShortcutKind kind);

// The value holds nothing but white space and line breaks (or nothing).
bool isBlank(const ShortcutItem& shortcut);
// A scheme-kind shortcut that is neither the Trash nor a drawer and not blank.
bool isLinkShortcut(const ShortcutItem& shortcut);

// `fileURL` gives the existing, non-package local target of a shortcut (none: no such target).
using FileTargetReader = std::function<std::optional<QUrl>(const ShortcutItem&)>;
ShortcutClass classify(const ShortcutItem& shortcut, const FileTargetReader& fileURL);

// The name shown by the tip and the drag image: a drawer's title, the Trash's title, else the
// stored title as it is.
QString displayTitle(const ShortcutItem& shortcut);
// The title drawn as a letter icon: with no symbol, or the "plus" symbol without an image path.
std::optional<QString> defaultLetterIconTitle(const ShortcutItem& shortcut);

// "shortcut:" and the upper-case UUID: the tile's key in the hover magnifier.
QString hoverKey(const QUuid& id);
// "finder.link." and the upper-case UUID: the Finder drawer's link hover in the coordinator.
QString finderLinkDrawerID(const QUuid& id);
// "quaymark.website." or "quaymark.link." and the upper-case UUID.
QString previewAppID(const QUuid& id, bool web);

} // namespace ShortcutClasses
} // namespace quaymark
