#include "Services/Trash/TrashFinderPlatformAutomation.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/System/FileManagerScripting.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Apps/AppMenuService.hpp"

#include <QUrl>

#include <thread>

namespace quaymark {

TrashFinderPlatformAutomation::TrashFinderPlatformAutomation(std::shared_ptr<platform::FileManagerScripting> fileManager,
                                                             std::shared_ptr<platform::Workspace> workspace,
                                                             std::shared_ptr<platform::Accessibility> accessibility)
    : m_fileManager(std::move(fileManager)), m_workspace(std::move(workspace)), m_accessibility(std::move(accessibility))
{
}

bool TrashFinderPlatformAutomation::isAccessibilityTrusted() const
{
    return m_accessibility && m_accessibility->isProcessTrusted();
}

TrashFinderScriptOutcome TrashFinderPlatformAutomation::runAppleScript(const QString& script, Duration timeout)
{
    const TrashService::FinderCommandOutcome outcome =
        TrashService::runFinderCommand(m_fileManager.get(), script, QStringLiteral("AppleScript"), timeout);
    return {outcome.result, outcome.output};
}

std::optional<RunningAppInfo> TrashFinderPlatformAutomation::runningFinder() const
{
    if (!m_workspace)
        return std::nullopt;
    for (const platform::RunningApplication& app : m_workspace->runningApplications()) {
        if (app.bundleIdentifier != platform::fileManagerBundleIdentifier)
            continue;
        std::optional<QUrl> bundleURL;
        if (!app.bundlePath.isEmpty())
            bundleURL = QUrl::fromLocalFile(app.bundlePath);
        return TrashFinderPutBack::finderRecord(app.pid, std::move(bundleURL));
    }
    return std::nullopt;
}

QList<AppMenuItem> TrashFinderPlatformAutomation::menuItems(const RunningAppInfo& finder) const
{
    // A service of its own for each use.
    return AppMenuService(m_accessibility).menuItems(finder, true);
}

bool TrashFinderPlatformAutomation::perform(const AppMenuItem& item, const RunningAppInfo& finder) const
{
    return AppMenuService(m_accessibility).perform(item, finder, true);
}

QSet<QString> TrashFinderPlatformAutomation::putBackTitles() const
{
    std::call_once(m_titlesRead, [this] {
        if (m_fileManager)
            m_titles = TrashFinderPutBack::putBackTitles(m_fileManager->commandTitleTables());
    });
    return m_titles;
}

void TrashFinderPlatformAutomation::wait(Duration duration)
{
    std::this_thread::sleep_for(duration);
}

} // namespace quaymark
