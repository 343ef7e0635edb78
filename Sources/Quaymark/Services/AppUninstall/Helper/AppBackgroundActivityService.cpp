#include "Services/AppUninstall/Helper/AppBackgroundActivityService.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/AppUninstall/Helper/AppTrashHelperClient.hpp"

namespace quaymark {

using platform::ServiceStatus;

namespace {

bool isGone(ServiceStatus status)
{
    return status == ServiceStatus::notRegistered || status == ServiceStatus::notFound;
}

} // namespace

QString AppBackgroundActivityError::description() const
{
    switch (kind) {
    case Kind::unknownStatus:
        return QuaymarkL10n::string(QStringLiteral("backgroundActivity.error.statusUnavailable"),
                                    QStringLiteral("The system did not return the background service's status. Reopen Quaymark and try again."));
    case Kind::serviceUnresponsive:
        return QuaymarkL10n::string(QStringLiteral("backgroundActivity.error.staleRegistration"),
                                    QStringLiteral("The background service needs to be refreshed. Turn Quaymark's Trash helper off and back on, then try again."));
    case Kind::unregistrationTimedOut:
        return QuaymarkL10n::string(QStringLiteral("backgroundActivity.error.unregisterTimedOut"),
                                    QStringLiteral("The system did not remove the old background service. Turn Quaymark's Trash helper off, then try again."));
    case Kind::platform:
        return platformText;
    }
    return platformText;
}

AppBackgroundActivityService::AppBackgroundActivityService(std::shared_ptr<platform::ServiceManagement> services, AppTrashHelperClient& client,
                                                           QuaymarkRuntimeStore* runtime, Scheduler& scheduler, QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_client(client),
      m_runtime(runtime),
      m_scheduler(scheduler),
      m_writer(QStringLiteral("AppBackgroundActivityService")),
      m_unit(QString::fromLatin1(socketUnit))
{
    if (m_runtime)
        m_unresponsive = m_runtime->value<bool>(QString::fromLatin1(unresponsiveKey), false);
}

AppBackgroundActivityService::~AppBackgroundActivityService()
{
    m_writer.waitUntilIdle();
}

bool AppBackgroundActivityService::isEnabled() const
{
    return !m_unresponsive && m_status == ServiceStatus::enabled;
}

platform::PermissionStatus AppBackgroundActivityService::permissionStatus() const
{
    return isEnabled() ? platform::PermissionStatus::Allowed : platform::PermissionStatus::Denied;
}

void AppBackgroundActivityService::markUnresponsive(bool unresponsive)
{
    if (m_unresponsive == unresponsive)
        return;
    m_unresponsive = unresponsive;
    // The store writes its file; that happens off the main thread, one write after the other.
    if (m_runtime) {
        QuaymarkRuntimeStore* runtime = m_runtime;
        m_writer.async([runtime, unresponsive] {
            if (unresponsive)
                runtime->set(true, QString::fromLatin1(unresponsiveKey));
            else
                runtime->removeValue(QString::fromLatin1(unresponsiveKey));
        });
    }
    Q_EMIT changed();
}

// Each coroutine below awaits only named tasks into named values: GCC 12 mishandles the
// temporaries of a co_await inside a larger expression.
QCoro::Task<ServiceStatus> AppBackgroundActivityService::refreshStatus()
{
    ServiceStatus status = ServiceStatus::notFound;
    if (m_services) {
        QCoro::Task<ServiceStatus> reading = m_services->status(m_unit);
        status = co_await std::move(reading);
    }
    if (status != m_status) {
        m_status = status;
        Q_EMIT changed();
    }
    co_return status;
}

QCoro::Task<bool> AppBackgroundActivityService::checkHealth()
{
    QCoro::Task<ServiceStatus> reading = refreshStatus();
    const ServiceStatus status = co_await std::move(reading);
    if (status != ServiceStatus::enabled) {
        markUnresponsive(true);
        co_return false;
    }
    QCoro::Task<bool> asking = m_client.healthCheck(AppTrashHelperClient::healthCheckTimeout);
    const bool healthy = co_await std::move(asking);
    markUnresponsive(!healthy);
    co_return healthy;
}

QCoro::Task<void> AppBackgroundActivityService::refreshHealthIfEnabled()
{
    QCoro::Task<ServiceStatus> reading = refreshStatus();
    const ServiceStatus status = co_await std::move(reading);
    if (status != ServiceStatus::enabled) {
        markUnresponsive(true);
        co_return;
    }
    QCoro::Task<bool> checking = checkHealth();
    [[maybe_unused]] const bool healthy = co_await std::move(checking);
}

QCoro::Task<std::expected<void, AppBackgroundActivityError>> AppBackgroundActivityService::registerService()
{
    QCoro::Task<std::expected<void, QString>> enabling = m_services->enable(m_unit);
    const std::expected<void, QString> enabled = co_await std::move(enabling);
    if (enabled)
        co_return std::expected<void, AppBackgroundActivityError>{};
    // The registration may have taken effect, or wait for approval, all the same.
    QCoro::Task<ServiceStatus> reading = refreshStatus();
    const ServiceStatus status = co_await std::move(reading);
    if (status == ServiceStatus::enabled || status == ServiceStatus::requiresApproval)
        co_return std::expected<void, AppBackgroundActivityError>{};
    co_return std::unexpected(AppBackgroundActivityError{AppBackgroundActivityError::Kind::platform, enabled.error()});
}

QCoro::Task<bool> AppBackgroundActivityService::waitUntilUnregistered()
{
    for (int poll = 0; poll < unregistrationPolls; ++poll) {
        QCoro::Task<ServiceStatus> reading = refreshStatus();
        const ServiceStatus status = co_await std::move(reading);
        if (isGone(status))
            co_return true;
        co_await m_scheduler.delay(unregistrationPollInterval);
    }
    co_return false;
}

QCoro::Task<std::expected<void, AppBackgroundActivityError>> AppBackgroundActivityService::reinstall()
{
    QCoro::Task<std::expected<void, QString>> disabling = m_services->disable(m_unit);
    const std::expected<void, QString> disabled = co_await std::move(disabling);
    if (!disabled) {
        QCoro::Task<ServiceStatus> reading = refreshStatus();
        const ServiceStatus status = co_await std::move(reading);
        if (!isGone(status))
            co_return std::unexpected(AppBackgroundActivityError{AppBackgroundActivityError::Kind::platform, disabled.error()});
    }
    QCoro::Task<bool> waiting = waitUntilUnregistered();
    const bool unregistered = co_await std::move(waiting);
    if (!unregistered)
        co_return std::unexpected(AppBackgroundActivityError{AppBackgroundActivityError::Kind::unregistrationTimedOut, {}});
    QCoro::Task<std::expected<void, AppBackgroundActivityError>> registering = registerService();
    const std::expected<void, AppBackgroundActivityError> registered = co_await std::move(registering);
    co_return registered;
}

QCoro::Task<std::expected<void, AppBackgroundActivityError>> AppBackgroundActivityService::closingStep()
{
    QCoro::Task<ServiceStatus> reading = refreshStatus();
    const ServiceStatus status = co_await std::move(reading);
    if (status == ServiceStatus::enabled) {
        QCoro::Task<bool> checking = checkHealth();
        const bool healthy = co_await std::move(checking);
        if (healthy)
            co_return std::expected<void, AppBackgroundActivityError>{};
        markUnresponsive(true);
        m_services->openApprovalSettings();
        co_return std::unexpected(AppBackgroundActivityError{AppBackgroundActivityError::Kind::serviceUnresponsive, {}});
    }
    markUnresponsive(true);
    if (status == ServiceStatus::requiresApproval)
        m_services->openApprovalSettings();
    co_return std::expected<void, AppBackgroundActivityError>{};
}

QCoro::Task<std::expected<void, AppBackgroundActivityError>> AppBackgroundActivityService::requestEnable()
{
    if (!m_services)
        co_return std::unexpected(AppBackgroundActivityError{AppBackgroundActivityError::Kind::unknownStatus, {}});
    QCoro::Task<ServiceStatus> reading = refreshStatus();
    const ServiceStatus status = co_await std::move(reading);
    if (status == ServiceStatus::unknown)
        co_return std::unexpected(AppBackgroundActivityError{AppBackgroundActivityError::Kind::unknownStatus, {}});
    if (status == ServiceStatus::notRegistered || status == ServiceStatus::notFound) {
        QCoro::Task<std::expected<void, AppBackgroundActivityError>> registering = registerService();
        const std::expected<void, AppBackgroundActivityError> registered = co_await std::move(registering);
        if (!registered)
            co_return registered;
    } else if (status == ServiceStatus::enabled) {
        QCoro::Task<bool> checking = checkHealth();
        const bool healthy = co_await std::move(checking);
        if (healthy)
            co_return std::expected<void, AppBackgroundActivityError>{};
        // A stale registration: its helper does not answer.
        QCoro::Task<std::expected<void, AppBackgroundActivityError>> repairing = reinstall();
        const std::expected<void, AppBackgroundActivityError> repaired = co_await std::move(repairing);
        if (!repaired)
            co_return repaired;
    }
    QCoro::Task<std::expected<void, AppBackgroundActivityError>> closing = closingStep();
    const std::expected<void, AppBackgroundActivityError> closed = co_await std::move(closing);
    co_return closed;
}

} // namespace quaymark
