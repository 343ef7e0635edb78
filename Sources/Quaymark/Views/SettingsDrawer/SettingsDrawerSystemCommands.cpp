#include "Views/SettingsDrawer/SettingsDrawerActions.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/Permissions/QuaymarkPermission.hpp"
#include "Platform/Workspace/ApplicationPresence.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"
#include "Support/Widgets/VisibleAlert.hpp"

#include <QMessageBox>
#include <QPushButton>

namespace quaymark {

namespace {

using platform::SessionCommand;
using platform::SessionCommandFailure;

QuaymarkPermission systemEventsAutomation()
{
    return QuaymarkPermission::automation(QStringLiteral("com.apple.systemevents"), QStringLiteral("System Events"));
}

// The permissions a command waits for, in this order, and how it comes back once they are granted.
QList<QuaymarkPermission> permissionsOf(SessionCommand command)
{
    // On the user's own desktop the login manager and polkit decide; no permission of the
    // program's stands before them.
    if (QuaymarkDesktopWords::isOwnDesktop())
        return {};
    switch (command) {
    case SessionCommand::sleep:
        return {QuaymarkPermission::accessibility(), systemEventsAutomation()};
    case SessionCommand::restart:
    case SessionCommand::shutDown:
        return {systemEventsAutomation()};
    case SessionCommand::lockScreen:
        return {QuaymarkPermission::accessibility()};
    }
    return {};
}

PermissionResumePolicy resumePolicyOf(SessionCommand command)
{
    return command == SessionCommand::restart || command == SessionCommand::shutDown ? PermissionResumePolicy::manualRetry
                                                                                     : PermissionResumePolicy::automaticOnce;
}

PermissionActionRequest requestFor(const QString& actionName, QList<QuaymarkPermission> permissions, PermissionResumePolicy policy)
{
    PermissionActionRequest request;
    request.featureName = actionName;
    request.permissions = std::move(permissions);
    request.resumePolicy = policy;
    request.presentationContext = QuaymarkWindowStyle::currentContext();
    return request;
}

} // namespace

void SettingsDrawerActions::runSystemCommand(SessionCommand command, const QString& actionName)
{
    const bool confirms = command == SessionCommand::restart || command == SessionCommand::shutDown;
    // Runs once the permissions are in force: the question first where there is one.
    auto continuation = [self = QPointer(this), command, actionName, confirms] {
        if (!self || (confirms && !self->confirmSystemAction(actionName)))
            return;
        runCommandTask(self, command, actionName);
    };
    if (!m_deps.permissionFlow || permissionsOf(command).isEmpty()) {
        continuation();
        return;
    }
    PermissionActionRequest request = requestFor(actionName, permissionsOf(command), resumePolicyOf(command));
    request.action = std::move(continuation);
    m_deps.permissionFlow->setPendingRequest(std::move(request));
    m_deps.permissionFlow->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
}

QCoro::Task<void> SettingsDrawerActions::runCommandTask(QPointer<SettingsDrawerActions> self, SessionCommand command, QString actionName)
{
    const std::shared_ptr<platform::SessionCommands> commands = self ? self->m_deps.sessionCommands : nullptr;
    if (!self)
        co_return;
    if (!commands) {
        self->commandFailed(command, actionName, SessionCommandFailure{SessionCommandFailure::Kind::notStarted, {}});
        co_return;
    }
    const std::optional<SessionCommandFailure> failure = co_await commands->run(command);
    if (failure && self)
        self->commandFailed(command, actionName, *failure);
}

void SettingsDrawerActions::commandFailed(SessionCommand command, const QString& actionName, const SessionCommandFailure& failure)
{
    const QString message = failure.message.trimmed();
    switch (failure.kind) {
    case SessionCommandFailure::Kind::permissionDenied:
        // The permissions page, only for what is missing; the command is not run again.
        if (m_deps.permissionFlow && !permissionsOf(command).isEmpty()) {
            PermissionActionRequest request = requestFor(actionName, permissionsOf(command), PermissionResumePolicy::manualRetry);
            m_deps.permissionFlow->setPendingRequest(std::move(request));
            m_deps.permissionFlow->refresh(true, PermissionFlowCoordinator::CheckIntent::presentationOnly, std::nullopt);
            return;
        }
        break;
    case SessionCommandFailure::Kind::notStarted:
        showSettingsActionAlert(
            QuaymarkL10n::format(QStringLiteral("settingsDrawer.error.notStarted"), QStringLiteral("Couldn’t Start %@"), actionName),
            message.isEmpty() ? QuaymarkL10n::string(QStringLiteral("settingsDrawer.error.noService"),
                                                     QStringLiteral("No system service is there to take this command."))
                              : message);
        return;
    case SessionCommandFailure::Kind::failed:
        break;
    }
    showSettingsActionAlert(
        QuaymarkL10n::format(QStringLiteral("settingsDrawer.error.notCompleted"), QStringLiteral("%@ Wasn’t Completed"), actionName),
        message.isEmpty() ? QuaymarkL10n::string(QStringLiteral("settingsDrawer.error.noReason"), QStringLiteral("The system gave no reason."))
                          : message);
}

bool SettingsDrawerActions::confirmSystemAction(const QString& actionName)
{
    QMessageBox alert;
    alert.setObjectName(QLatin1String(confirmationName));
    alert.setIcon(QMessageBox::Warning);
    alert.setText(QuaymarkL10n::format(QStringLiteral("settingsDrawer.confirm.title"), QStringLiteral("Confirm %@?"), actionName));
    alert.setInformativeText(QuaymarkDesktopWords::text(QStringLiteral("settingsDrawer.confirm.message"),
                                                  QStringLiteral("This action affects the entire Mac and will continue only after you confirm."),
                                                  QStringLiteral("This action affects the entire computer and will continue only after you confirm.")));
    QPushButton* cancel = alert.addButton(QuaymarkL10n::string(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), QMessageBox::RejectRole);
    QPushButton* confirm = alert.addButton(actionName, QMessageBox::AcceptRole);
    alert.setDefaultButton(cancel);
    alert.setEscapeButton(cancel);
    runAlert(alert);
    return alert.clickedButton() == confirm;
}

void SettingsDrawerActions::showSettingsActionAlert(const QString& title, const QString& message)
{
    QMessageBox alert;
    alert.setObjectName(QLatin1String(alertName));
    alert.setIcon(QMessageBox::Information);
    alert.setText(title);
    alert.setInformativeText(message);
    alert.addButton(QuaymarkL10n::string(QStringLiteral("common.ok"), QStringLiteral("OK")), QMessageBox::AcceptRole);
    runAlert(alert);
}

int SettingsDrawerActions::runAlert(QMessageBox& alert)
{
    if (m_deps.runAlert)
        return m_deps.runAlert(alert);
    static platform::InMemoryApplicationPresence presence;
    return VisibleAlert::run(alert, presence);
}

} // namespace quaymark
