#pragma once

#include "Settings/AppSettings.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QUuid>

namespace quaymark {

// The built-in Trash shortcut: the Trash tile of the dock row, with a fixed identity. It is put
// into the settings' shortcut list when the Trash is switched on.
namespace TrashShortcut {

inline const QUuid id{QStringLiteral("E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F03")};
inline const QString address = QStringLiteral("quaymark://trash");

// Made anew on each call (its title is in the language chosen at launch).
ShortcutItem item();
// Its identifier is the built-in one, or its value is exactly the Trash address.
bool isTrashShortcut(const ShortcutItem& shortcut);
bool containsTrashShortcut(const AppSettings& settings);
// With the Trash shown and no Trash shortcut in the list, appends the built-in one; true when
// the settings changed.
bool migrate(AppSettings& settings);

} // namespace TrashShortcut
} // namespace quaymark
