#include "Services/QuickSwitches/AppleScript.hpp"

#include "Services/Permissions/Alerts/SystemPermissionAlertService.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Platform/Accessibility/ScriptRunner.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/QuickSwitches/Shell.hpp"

#include <QRegularExpression>

namespace quaymark {

namespace {

QCoro::Task<std::expected<QString, VeroVavoroError>> runScript(std::shared_ptr<const VeroVavoroEnvironment> environment,
                                                               AppleScript::Script script)
{
    if (!environment || !environment->scriptRunner)
        co_return std::unexpected(VeroVavoroError::commandFailed(QString()));
    platform::ScriptRequest request;
    request.targetBundleIdentifier = script.targetBundleIdentifier;
    request.language = platform::ScriptLanguage::AppleScript;
    request.source = script.source;
    request.operation = script.operation;
    request.parameters = script.parameters;
    request.timeout = Shell::timeout;
    const platform::ScriptResult result = co_await environment->scriptRunner->run(std::move(request));
    if (!result)
        co_return std::unexpected(VeroVavoroError::commandFailed(result.error().message));
    co_return *result;
}

} // namespace

bool AppleScript::isAutomationDenied(const QString& output)
{
    return SystemPermissionAlertService::isAutomationPermissionError(output);
}

void AppleScript::startAutomationGuidance(PermissionFlowCoordinator& coordinator)
{
    PermissionActionRequest request;
    request.featureName = QuaymarkL10n::text(QStringLiteral("veroVavoro.permissionFeature"), QStringLiteral("Quick Settings"));
    request.permissions = {QuaymarkPermission::automation(systemEventsBundle, QStringLiteral("System Events"))};
    request.resumePolicy = PermissionResumePolicy::manualRetry;
    request.presentationContext = QuaymarkWindowPresentationContext::of(QuaymarkWindowStyle::interactionScreen(nullptr));
    coordinator.setPendingRequest(std::move(request));
    coordinator.refresh(true, PermissionFlowCoordinator::CheckIntent::presentationOnly, std::nullopt);
}

QCoro::Task<std::expected<void, VeroVavoroError>> AppleScript::run(std::shared_ptr<const VeroVavoroEnvironment> environment, Script script)
{
    const std::expected<QString, VeroVavoroError> result = co_await runScript(environment, std::move(script));
    if (result)
        co_return std::expected<void, VeroVavoroError>{};
    if (environment && environment->permissionFlow && isAutomationDenied(result.error().text))
        startAutomationGuidance(*environment->permissionFlow);
    co_return std::unexpected(result.error());
}

QCoro::Task<std::expected<QString, VeroVavoroError>> AppleScript::string(std::shared_ptr<const VeroVavoroEnvironment> environment,
                                                                         Script script)
{
    const std::expected<QString, VeroVavoroError> result = co_await runScript(std::move(environment), std::move(script));
    if (!result)
        co_return std::unexpected(result.error());
    co_return result->trimmed();
}

QCoro::Task<std::expected<bool, VeroVavoroError>> AppleScript::boolean(std::shared_ptr<const VeroVavoroEnvironment> environment,
                                                                       Script script)
{
    const std::expected<QString, VeroVavoroError> answer = co_await string(std::move(environment), std::move(script));
    if (!answer)
        co_return std::unexpected(answer.error());
    const QString value = answer->toLower();
    co_return value == QLatin1String("true") || value == QLatin1String("yes") || value == QLatin1String("1");
}

} // namespace quaymark
