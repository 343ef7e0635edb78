#pragma once

#include "Shortcuts/ShortcutItem.hpp"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class Workspace;
}

// Opens what a pinned shortcut points at through the workspace. Main thread.
namespace ShortcutLauncher {

// What a shortcut opens: an application bundle (opened and activated) or a URL.
struct Target {
    enum class Kind { application, url };
    Kind kind = Kind::url;
    QString applicationPath; // for an application
    QUrl url;                // for a URL

    bool operator==(const Target&) const = default;
};

// The value trimmed; none for an empty value or one that is no file, web address or URL. An
// application shortcut opens the bundle that holds its path (a path inside a ".app" bundle opens
// that bundle); a path that is no bundle opens as a file. Other values: an absolute path or
// "file:" URL as a file, then a web address, then any URL with a scheme.
std::optional<Target> target(const ShortcutItem& shortcut);

// Opens the target, if any; returns at once.
void launch(const ShortcutItem& shortcut, const std::shared_ptr<platform::Workspace>& workspace);

} // namespace ShortcutLauncher
} // namespace quaymark
