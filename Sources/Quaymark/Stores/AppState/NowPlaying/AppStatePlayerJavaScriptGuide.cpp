#include "Stores/AppState/AppState.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Platform/System/Permissions.hpp"
#include "Models/Browsers/BrowserCapabilityCatalog.hpp"
#include "Services/Permissions/BrowserJavaScriptAccessStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"

#include <algorithm>

namespace quaymark {

void AppStatePlayers::presentBrowserJavaScriptGuideIfBlocked(const NowPlayingInfo& item)
{
    // No script runs on the user's own desktop: there is no scripting permission to guide to.
    if (QuaymarkDesktopWords::isOwnDesktop())
        return;
    const MediaCommandTarget::SystemNowPlaying* target = item.commandTarget.asSystemNowPlaying();
    if (!target || target->bundleIdentifier.isEmpty() || !m_env.permissionFlow)
        return;
    const QString& bundle = target->bundleIdentifier;
    const auto& targets = BrowserJavaScriptAccessStore::automationTargets();
    if (std::none_of(targets.cbegin(), targets.cend(), [&](const std::pair<QString, QString>& t) {
            return t.second.compare(bundle, Qt::CaseInsensitive) == 0;
        }))
        return;
    const std::optional<KnownBrowserCapability> browser = BrowserCapabilityCatalog::knownBrowser(bundle);
    if (!browser || browser->recentActivityFamily != BrowserRecentActivityFamily::chromium)
        return;
    const std::optional<QString> name = BrowserJavaScriptAccessStore::appName(bundle);
    if (!name)
        return;
    const bool automationAllowed =
        m_env.permissions && m_env.permissions->automationStatus(bundle) == platform::PermissionStatus::Allowed;
    if (automationAllowed && !BrowserJavaScriptAccessStore::shared().isDisabled(bundle))
        return;

    PermissionActionRequest request;
    request.featureName = QuaymarkL10n::string(QStringLiteral("feature.playerControl"), QStringLiteral("Control Web Videos"));
    request.permissions = {QuaymarkPermission::automation(bundle, *name), QuaymarkPermission::browserJavaScript(bundle, *name)};
    request.resumePolicy = PermissionResumePolicy::manualRetry;
    request.presentationContext = interactionPresentationContext();
    request.isStillValid = [] { return true; };
    m_env.permissionFlow->setPendingRequest(std::move(request));
    m_env.permissionFlow->refresh(true, PermissionFlowCoordinator::CheckIntent::presentationOnly, std::nullopt);
}

} // namespace quaymark
