#pragma once

#include "Platform/Workspace/ApplicationBundles.hpp"
#include "Platform/Workspace/Workspace.hpp"

#include <QString>
#include <QUrl>

#include <expected>
#include <functional>
#include <optional>

namespace quaymark {

// Why the configured player was not launched.
struct PlayerAppLaunchError {
    enum class Kind {
        notAnApplication, // the path names no installed application
        launchFailed,     // the workspace could not start it
    };
    Kind kind = Kind::notAnApplication;
    QString path;

    // A text for the user (localised) naming the path.
    QString message() const;
};

// The configured player application: its location from the setting's text, whether it is an
// installed application, the name to show for it and its launch. The workspace's applications are
// the bundles the platform reads (the simulated desktop's, or the desktop entries of the real one).
// No state; the launch goes through the workspace, never a shell.
namespace PlayerAppLauncher {

// A "file://" text that parses as a file URL is that URL; anything else is a path, a leading "~"
// standing for `home`.
QUrl appURL(const QString& text, const QString& home);

// True when the location has the extension "app" (any letter case) or "desktop" and the platform
// knows an installed application at its path.
bool isValidAppBundle(const QUrl& location, const platform::ApplicationBundles* bundles);

// The display name, else the bundle name, of the application at the path; none when the path is
// not an installed application or the application names itself neither way.
std::optional<QString> appDisplayName(const QString& path, const QString& home,
                                      const platform::ApplicationBundles* bundles);

// Starts the application at the path through the workspace. An invalid path starts nothing and
// fails at once; otherwise the launch has started and `finished` hears how it ended.
using LaunchFinished = std::function<void(const std::expected<void, PlayerAppLaunchError>&)>;
std::expected<void, PlayerAppLaunchError> launchApp(const QString& path, const QString& home,
                                                    const std::shared_ptr<platform::Workspace>& workspace,
                                                    const platform::ApplicationBundles* bundles,
                                                    LaunchFinished finished = {});

} // namespace PlayerAppLauncher

} // namespace quaymark
