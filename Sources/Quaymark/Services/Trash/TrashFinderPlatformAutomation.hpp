#pragma once

#include "Services/Trash/TrashFinderPutBack.hpp"

#include <memory>
#include <mutex>

namespace quaymark {

namespace platform {
class Accessibility;
class FileManagerScripting;
class Workspace;
} // namespace platform

// The file manager's Put Back route over the platform: its scripting, its process among the
// running applications, its menus read and pressed through accessibility, its own tables for the
// command's titles (read once). Blocking; any thread.
class TrashFinderPlatformAutomation final : public TrashFinderAutomation {
public:
    TrashFinderPlatformAutomation(std::shared_ptr<platform::FileManagerScripting> fileManager,
                                  std::shared_ptr<platform::Workspace> workspace,
                                  std::shared_ptr<platform::Accessibility> accessibility);

    bool isAccessibilityTrusted() const override;
    TrashFinderScriptOutcome runAppleScript(const QString& script, Duration timeout) override;
    std::optional<RunningAppInfo> runningFinder() const override;
    QList<AppMenuItem> menuItems(const RunningAppInfo& finder) const override;
    bool perform(const AppMenuItem& item, const RunningAppInfo& finder) const override;
    QSet<QString> putBackTitles() const override;
    void wait(Duration duration) override;

private:
    std::shared_ptr<platform::FileManagerScripting> m_fileManager;
    std::shared_ptr<platform::Workspace> m_workspace;
    std::shared_ptr<platform::Accessibility> m_accessibility;
    mutable std::once_flag m_titlesRead;
    mutable QSet<QString> m_titles;
};

} // namespace quaymark
