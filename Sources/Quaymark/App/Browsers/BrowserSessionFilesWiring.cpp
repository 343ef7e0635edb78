#include "App/Browsers/BrowserSessionFilesWiring.hpp"

#include "Foundation/NativePath.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"
#include "Services/Browsers/BrowserTabChangeFollower.hpp"
#include "Services/Browsers/Sessions/BrowserSessionFiles.hpp"

#include <QDir>

namespace quaymark {

namespace {

// The demo desktop's applications are simulated whatever else is real (its scripts stay
// simulated on the user's own desktop too): its workspace tells.
bool isUsersOwnDesktop(const platform::Platform& platform)
{
    return platform.workspace && !dynamic_cast<const platform::SimulatedWorkspace*>(platform.workspace.get());
}

} // namespace

std::shared_ptr<BrowserTabChangeFollower>
BrowserSessionFilesWiring::makeTabChangeFollower(const platform::Platform& platform, std::shared_ptr<platform::FileEvents> fileEvents)
{
    if (!isUsersOwnDesktop(platform))
        return nullptr;
    return std::make_shared<BrowserTabChangeFollower>(platform.accessibility, std::move(fileEvents));
}

std::shared_ptr<BrowserSessionTabLookup> BrowserSessionFilesWiring::make(const platform::Platform& platform)
{
    if (!isUsersOwnDesktop(platform))
        return nullptr;
    BrowserSessionFiles::Folders folders;
    folders.home = NativePath::toNative(QDir::homePath());
    // Chromium-family browsers keep their folders in $XDG_CONFIG_HOME when it is an absolute path.
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    folders.configHome = configHome.startsWith('/') ? configHome : folders.home + "/.config";
    folders.processes = "/proc";
    return std::make_shared<BrowserSessionFiles>(std::move(folders));
}

} // namespace quaymark
