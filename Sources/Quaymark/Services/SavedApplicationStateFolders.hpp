#pragma once

#include <QString>

#include <optional>

namespace quaymark {

// Other applications' saved window state: one folder per application inside the saved-state
// folder. Names come from other applications' bundles, so a name is used only as one plain path
// component, the folder's parent must be the saved-state folder itself, and links are never followed.
class SavedApplicationStateFolders {
public:
    static constexpr auto folderSuffix = ".savedState";
    static constexpr auto discardMarker = ".QuaymarkTrash-";

    SavedApplicationStateFolders() = delete;

    // A non-empty name without separators, control characters or dot segments.
    static bool isPlainComponent(const QString& name);
    // root + "/" + name, or none when the name is not a plain component or root is empty.
    static std::optional<QString> folder(const QString& root, const QString& name);

    // Moves the folder aside within root (a new name, never replacing anything) and deletes it
    // there; when the move fails, deletes it in place. A link, something outside root or a missing
    // folder is left alone. Errors are ignored; answers whether the folder is gone.
    static bool discard(const QString& root, const QString& folderPath);
};

} // namespace quaymark
