#pragma once

#include <QString>

#include <optional>

namespace quaymark {

// Other applications' saved window state: one folder per application inside the saved-state
// folder, named after its bundle identifier. Identifiers come from other applications' bundles, so
// only a checked identifier names a folder, the folder's parent must be the saved-state folder
// itself, and links are never followed.
class SavedApplicationStateFolders {
public:
    static constexpr auto folderSuffix = ".savedState";
    static constexpr auto discardMarker = ".QuaymarkTrash-";

    SavedApplicationStateFolders() = delete;

    // A non-empty name without separators, control characters or dot segments.
    static bool isPlainComponent(const QString& name);
    // A bundle identifier that may name a folder: ASCII letters, digits, '.' and '-' only, not
    // empty and not made of dots alone.
    static bool isCheckedBundleIdentifier(const QString& identifier);
    // root + "/" + name, or none when the name is not a plain component or root is empty.
    static std::optional<QString> folder(const QString& root, const QString& name);

    // Moves the folder aside within root (a new name, never replacing anything) and deletes it
    // there; when the move fails, deletes it in place. A link, something outside root or a missing
    // folder is left alone. Errors are ignored; answers whether the folder is gone.
    static bool discard(const QString& root, const QString& folderPath);
};

} // namespace quaymark
