#pragma once

#include "Foundation/Scheduler.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Platform/System/PermissionStatus.hpp"
#include "Platform/System/ServiceManagement.hpp"

#include <QObject>
#include <QString>

#include <expected>
#include <memory>

#include <qcoro/qcorotask.h>

namespace quaymark {

class AppTrashHelperClient;
class QuaymarkRuntimeStore;

// Why enabling the helper did not end with a working one.
struct AppBackgroundActivityError {
    enum class Kind { unknownStatus, serviceUnresponsive, unregistrationTimedOut, platform };
    Kind kind = Kind::unknownStatus;
    // The service manager's own text (platform only).
    QString platformText;

    QString description() const;
    friend bool operator==(const AppBackgroundActivityError&, const AppBackgroundActivityError&) = default;
};

// The program's side of the root Trash helper's system service: its state, whether it answers,
// and enabling it (registering, repairing a stale registration). A helper that failed its health
// check is remembered as unresponsive across restarts until a check succeeds again; meanwhile it
// is not used.
class AppBackgroundActivityService : public QObject {
    Q_OBJECT

public:
    static constexpr const char* unresponsiveKey = "Quaymark.appTrashHelperUnresponsive";
    // systemd's socket unit that starts the helper (Packaging/systemd).
    static constexpr const char* socketUnit = "quaymark-trash-helper.socket";
    static constexpr int unregistrationPolls = 50;
    static constexpr Duration unregistrationPollInterval{100};

    AppBackgroundActivityService(std::shared_ptr<platform::ServiceManagement> services, AppTrashHelperClient& client,
                                 QuaymarkRuntimeStore* runtime, Scheduler& scheduler, QObject* parent = nullptr);
    ~AppBackgroundActivityService() override;

    // False while the helper is marked unresponsive; else whether the unit was last seen enabled.
    bool isEnabled() const;
    // Denied while marked unresponsive; else allowed exactly when last seen enabled.
    platform::PermissionStatus permissionStatus() const;
    platform::ServiceStatus lastStatus() const { return m_status; }
    bool isMarkedUnresponsive() const { return m_unresponsive; }

    QCoro::Task<platform::ServiceStatus> refreshStatus();
    // Whether the helper answered its health check (1.5 s); not enabled: false at once.
    QCoro::Task<bool> checkHealth();
    // At start-up: enabled, a health check; else the helper is marked unresponsive.
    QCoro::Task<void> refreshHealthIfEnabled();
    // Registers the helper, or repairs a registration whose helper does not answer.
    QCoro::Task<std::expected<void, AppBackgroundActivityError>> requestEnable();

    AppTrashHelperClient& client() const { return m_client; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<std::expected<void, AppBackgroundActivityError>> registerService();
    QCoro::Task<std::expected<void, AppBackgroundActivityError>> reinstall();
    QCoro::Task<bool> waitUntilUnregistered();
    QCoro::Task<std::expected<void, AppBackgroundActivityError>> closingStep();
    void markUnresponsive(bool unresponsive);

    std::shared_ptr<platform::ServiceManagement> m_services;
    AppTrashHelperClient& m_client;
    QuaymarkRuntimeStore* m_runtime;
    Scheduler& m_scheduler;
    SerialQueue m_writer;
    QString m_unit;
    platform::ServiceStatus m_status = platform::ServiceStatus::notFound;
    bool m_unresponsive = false;
};

} // namespace quaymark
