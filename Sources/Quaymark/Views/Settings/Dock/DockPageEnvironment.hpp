#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"
#include "Platform/System/SettingsPanes.hpp"
#include "Platform/Workspace/ApplicationBundles.hpp"
#include "Platform/Workspace/Workspace.hpp"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// What the Dock page uses of the program; start-up fills it, a test gives fakes. Every hook may
// stay empty (the page then does nothing for it).
struct DockPageEnvironment {
    // Opens the application drawer beside the panel as the settings preview.
    std::function<void()> showApplicationDrawerPreview;
    // Ends the preview and hides the application drawer, posting its close notification.
    std::function<void()> endApplicationDrawerPreview;
    // The desktop's settings program (the touchpad page).
    std::shared_ptr<platform::SettingsPanes> settingsPanes;
    // Where a bundle identifier's application lives.
    std::shared_ptr<platform::Workspace> workspace;
    std::shared_ptr<platform::ApplicationBundles> bundles;
    // The home folder a leading "~" stands for.
    QString home;
    // The installed applications (desktop entries), sorted by name, with their icons once loaded.
    std::function<QList<LaunchpadAppInfo>()> applications;
    // Links other than the page's own: the desktop's default handler.
    std::function<void(const QUrl&)> openExternalLink;
};

} // namespace quaymark
