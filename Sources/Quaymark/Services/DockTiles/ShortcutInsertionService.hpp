#pragma once

#include "Shortcuts/ShortcutItem.hpp"

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

class ApplicationDrawerPinningState;

// Where an application's shortcut stands: in the dock row (the ordinary group) or among the pinned
// Quick Apps (the uncommon group), and the one toggle the application menus change it with. Every
// change goes through the state, which saves it. Main thread only.
class ShortcutInsertionService {
public:
    // The two places, for the callers' menus: mainPanel is the ordinary group, pinned the uncommon one.
    enum class Placement { mainPanel, pinned };

    explicit ShortcutInsertionService(ApplicationDrawerPinningState& state) : m_state(state) {}

    // A pure query: none when no application shortcut opens the path; false when the last one
    // that does is in the dock row; true when it is pinned. Duplicates are left as they are.
    std::optional<bool> shortcutSelection(const QString& appPath) const;
    // The user's choice of a place. No shortcut: one is added there. The last matching one
    // already there: every matching shortcut is removed. In the other place: it moves (keeping
    // its place in the list, title and icon) and the earlier duplicates go. A path without a
    // normalised form changes nothing.
    void toggleShortcut(const QString& title, const QString& appPath, bool isUncommon);

    // Trimmed; a "file://" URL's standardised path, else the path with a leading tilde expanded,
    // "." and ".." resolved and no trailing slash; none when blank.
    static std::optional<QString> normalizedAppPath(const QString& text, const QString& home);
    static std::optional<QString> normalizedAppPath(const QString& text);
    // The indexes of the application shortcuts (kind app) whose value normalises to the path, in
    // list order.
    static QList<qsizetype> matchingShortcuts(const QList<ShortcutItem>& shortcuts, const QString& appPath);

private:
    ApplicationDrawerPinningState& m_state;
};

} // namespace quaymark
