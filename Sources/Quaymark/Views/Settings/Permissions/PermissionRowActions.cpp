#include "Views/Settings/Permissions/PermissionRowActions.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Apps/AppRelauncher.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Permissions/PermissionGuideService.hpp"
#include "Views/Settings/Permissions/PermissionRows.hpp"
#include "Views/Settings/Permissions/SettingsPermissionPane.hpp"
#include "Views/Settings/SettingsView.hpp"

namespace quaymark {

namespace {
using Intent = PermissionFlowCoordinator::CheckIntent;
}

PermissionRowActions::PermissionRowActions(SettingsView& view, Dependencies dependencies)
    : QObject(&view), m_view(&view), m_deps(std::move(dependencies))
{
    setObjectName(QStringLiteral("permissionRowActions"));
}

PermissionFlowCoordinator* PermissionRowActions::coordinator() const
{
    return m_view ? m_view->state().permissionFlow().get() : nullptr;
}

SettingsPermissionSnapshot PermissionRowActions::snapshot() const
{
    return m_deps.snapshot ? m_deps.snapshot() : SettingsPermissionSnapshot::unknown();
}

void PermissionRowActions::refreshSnapshot()
{
    if (m_deps.refreshSnapshot)
        m_deps.refreshSnapshot();
}

void PermissionRowActions::openPane(SettingsPermissionPane pane)
{
    SettingsPermissionPanes::open(pane, m_deps.settingsPanes);
}

void PermissionRowActions::manageAccessibility()
{
    if (m_deps.turnOnAccessibilitySwitch) {
        // The desktop's switch is turned off in the desktop's own settings, never here.
        if (!PermissionRows::toggleIsOn(snapshot().accessibility))
            m_deps.turnOnAccessibilitySwitch();
        return;
    }
    if (PermissionRows::toggleIsOn(snapshot().accessibility)) {
        openPane(SettingsPermissionPane::accessibility);
        return;
    }
    if (m_deps.guide)
        m_deps.guide->requestAccessibility([self = QPointer(this)] {
            if (self)
                self->accessibilityGranted();
        });
}

void PermissionRowActions::manageScreenRecording()
{
    if (PermissionRows::toggleIsOn(snapshot().screenRecording)) {
        openPane(SettingsPermissionPane::screenRecording);
        return;
    }
    if (m_deps.guide)
        m_deps.guide->requestScreenRecording([self = QPointer(this)] {
            if (self)
                self->screenRecordingGranted();
        });
}

void PermissionRowActions::manageFullDiskAccess()
{
    if (PermissionRows::toggleIsOn(snapshot().fullDiskAccess)) {
        openPane(SettingsPermissionPane::fullDiskAccess);
        return;
    }
    if (m_deps.guide)
        m_deps.guide->requestFullDiskAccess([self = QPointer(this)] {
            if (self)
                self->fullDiskAccessGranted();
        });
}

void PermissionRowActions::manageAppBackgroundActivity()
{
    const platform::PermissionStatus status =
        m_deps.appBackgroundActivityStatus ? m_deps.appBackgroundActivityStatus() : platform::PermissionStatus::Unknown;
    if (status == platform::PermissionStatus::Allowed) {
        if (m_deps.openLoginItems)
            m_deps.openLoginItems();
        return;
    }
    QCoro::connect(enableAppBackgroundActivity(), this, [] {});
}

QCoro::Task<void> PermissionRowActions::enableAppBackgroundActivity()
{
    if (!m_deps.enableAppBackgroundActivity)
        co_return;
    const QPointer<PermissionRowActions> self(this);
    const std::optional<QString> failure = co_await m_deps.enableAppBackgroundActivity();
    if (!self || !m_view)
        co_return;
    if (failure) {
        Q_EMIT appBackgroundActivityFailed(*failure);
        presentFailure(QuaymarkL10n::string(QStringLiteral("permission.backgroundActivity.failure.title"),
                                            QStringLiteral("Background Activity Wasn't Enabled")),
                       *failure, m_deps.backgroundActivityAlertOwner ? m_deps.backgroundActivityAlertOwner() : nullptr);
        co_return;
    }
    refreshSnapshot();
    if (PermissionFlowCoordinator* flow = coordinator(); flow && flow->pendingRequest())
        flow->refresh(false, Intent::presentationOnly, std::nullopt);
}

void PermissionRowActions::presentFailure(const QString& title, const QString& description, const QWidget* inFrontOf)
{
    if (!m_view)
        return;
    std::vector<SettingsAlertButton> buttons;
    buttons.push_back({QuaymarkL10n::string(QStringLiteral("common.ok"), QStringLiteral("OK")),
                       SettingsAlertButton::Role::cancel, {}});
    m_view->presentAlert(title, description, std::move(buttons), {}, inFrontOf);
}

void PermissionRowActions::restart()
{
    const QPointer<PermissionRowActions> self(this);
    if (!m_deps.restart || m_deps.restart() || !self)
        return;
    // The permission is granted; only the restart is missing, and the user can do it.
    AppRelauncher::logFailure(QStringLiteral("a permission change"));
    const QString description = AppRelauncher::failureDescription();
    Q_EMIT restartFailed(description);
    presentFailure(QuaymarkL10n::string(QStringLiteral("permission.restart.failure.title"), QStringLiteral("Quaymark Couldn't Restart")),
                   description);
}

void PermissionRowActions::accessibilityGranted()
{
    refreshSnapshot();
    const bool active = m_deps.isProgramActive && m_deps.isProgramActive();
    if (PermissionFlowCoordinator* flow = coordinator(); flow && flow->pendingRequest())
        flow->refresh(false, active ? Intent::resumeAction : Intent::presentationOnly, std::nullopt);
}

void PermissionRowActions::fullDiskAccessGranted()
{
    refreshSnapshot();
    if (!m_view)
        return;
    const FullDiskAccessSnapshot sample =
        (m_deps.fullDiskAccessStore ? *m_deps.fullDiskAccessStore : FullDiskAccessSnapshotStore::shared()).snapshot();
    m_view->state().updateFullDiskAccessSnapshot(sample);
    if (PermissionFlowCoordinator* flow = coordinator(); flow && flow->pendingRequest())
        flow->refresh(false, Intent::resumeAction, sample);
}

void PermissionRowActions::screenRecordingGranted()
{
    refreshSnapshot();
    if (PermissionFlowCoordinator* flow = coordinator(); flow && flow->pendingRequest())
        flow->refresh(false, Intent::presentationOnly, std::nullopt);
}

} // namespace quaymark
