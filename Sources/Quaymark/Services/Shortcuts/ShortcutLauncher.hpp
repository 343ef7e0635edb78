#pragma once

#include "Foundation/PoolResult.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class AppBindings;
class Workspace;
} // namespace platform

// Opens what a pinned shortcut points at. Keeps nothing between calls, shows and reports nothing.
// Main thread.
namespace ShortcutLauncher {

// What a shortcut opens: an application (started, or activated when it runs) or a URL.
struct Target {
    enum class Kind { application, url };
    Kind kind = Kind::url;
    QString applicationPath; // for an application: its bundle or desktop entry
    QUrl url;                // for a URL

    bool operator==(const Target&) const = default;
};

// The value trimmed; none for an empty value or one that is no file, web address or URL. An
// application shortcut opens the outermost application (".app" bundle or desktop entry) that
// holds its path, else the path itself when it is one; any other path opens as a file. Other
// values: a path (a leading "~" is the home folder) or "file://" URL as a file, then a web
// address, then any URL with a scheme.
std::optional<Target> target(const ShortcutItem& shortcut);

// How a URL opens, found by `route` off the main thread.
struct Route {
    bool opens = false;              // false: a local item that is not there
    std::optional<QString> handler;  // the default application's entry; none: the desktop decides
    // A local file (not a folder) whose type the desktop's associations give no application: the
    // desktop's opener is not asked either.
    bool noApplication = false;

    bool operator==(const Route&) const = default;
};

// A local item's default application (nothing opens when the item is missing); any other URL's
// "x-scheme-handler/<scheme>" application. Reads the disk: call it off the main thread.
Route route(const QUrl& url, const platform::AppBindings* bindings);

struct Environment {
    std::shared_ptr<platform::Workspace> workspace;
    // The desktop's default applications; none: every URL goes to the desktop's opener.
    std::shared_ptr<const platform::AppBindings> bindings;
    // The desktop's own opener, for a URL without a handler or whose handler fails to start;
    // none: the workspace's default.
    std::function<bool(const QUrl&)> openWithDesktop;
    // Runs the handler look-up off the main thread; none: the shared pool.
    PoolResult::Runner runner;
};

// Opens the shortcut's target, if any; returns at once.
void launch(const ShortcutItem& shortcut, const Environment& environment);
// Opens a file, folder or link as a shortcut to it opens: a local item in its type's default
// application (mimeapps.list, started by its entry's Exec), a link in its scheme's handler, else
// through the desktop's opener. Returns at once; `done` hears whether anything opened it (false
// for a local item that is not there).
void open(const QUrl& url, const Environment& environment, std::function<void(bool opened)> done = {});

} // namespace ShortcutLauncher
} // namespace quaymark
