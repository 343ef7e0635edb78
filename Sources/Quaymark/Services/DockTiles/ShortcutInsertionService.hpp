#pragma once

#include <QString>

#include <optional>

namespace quaymark {

class ApplicationDrawerPinningState;

// Where an application's shortcut stands: in the dock row (the ordinary group) or among the pinned
// Quick Apps (the uncommon group), and the one toggle the application menus change it with. Every
// change goes through the state, which saves it. Main thread only.
class ShortcutInsertionService {
public:
    explicit ShortcutInsertionService(ApplicationDrawerPinningState& state) : m_state(state) {}

    // None: no shortcut opens the path; false: it is in the dock row; true: pinned.
    std::optional<bool> shortcutSelection(const QString& appPath) const;
    // No shortcut: one is added to the group asked for. One in that group: it is removed. One in
    // the other group: it moves to this one (it is never doubled).
    void toggleShortcut(const QString& title, const QString& appPath, bool isUncommon);

private:
    ApplicationDrawerPinningState& m_state;
};

} // namespace quaymark
