#pragma once

#include "Services/Shortcuts/ShortcutEditorDraft.hpp"
#include "Services/Shortcuts/ShortcutIconStore.hpp"

#include <functional>
#include <optional>

namespace quaymark {

class AppState;

// What the shortcut editor's Done and Delete do to the stored shortcuts, through the central
// state (which saves the configuration). Main thread.
namespace ShortcutEditorCommit {

enum class Outcome {
    stored,   // the shortcut was added or replaced in place
    nothing,  // a new shortcut with a blank target: nothing to store
    missing,  // the edited shortcut is no longer stored
    refused,  // the draft may not be stored (see ShortcutEditorDraft::canCommit)
};

// The path to keep for a chosen custom image: trimmed; an image outside the icon folder is
// copied in as the shortcut's custom icon, else its own path is kept. None for a blank path.
std::optional<QString> savedIconPath(const QString& path, const QUuid& shortcutID, const ShortcutIconStore* icons);

// Stores the draft: an existing shortcut keeps its place, a new one is appended; then its
// placement (main panel or "More Links") is saved.
Outcome commit(AppState& state, const ShortcutEditorDraft& draft, const ShortcutEditorNaming& naming,
               const ShortcutIconStore* icons);

// Removes the shortcut and its placement mark; `removed` then hears of the item (a built-in drawer
// shortcut turns its preference off there). False when no shortcut has that id.
bool remove(AppState& state, const QUuid& id, const std::function<void(const ShortcutItem&)>& removed = {});

} // namespace ShortcutEditorCommit

} // namespace quaymark
