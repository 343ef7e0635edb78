#pragma once

#include "Platform/System/ServiceManagement.hpp"

#include <QDBusConnection>
#include <QDBusMessage>

#include <chrono>

namespace quaymark::platform {

// systemd's manager over D-Bus (the system bus): GetUnitFileState for the state,
// EnableUnitFiles + Reload + StartUnit to enable, StopUnit + DisableUnitFiles + Reload to disable.
// The changing calls allow interactive authorisation, so polkit asks an administrator.
class SystemdServiceManagement final : public ServiceManagement {
public:
    static constexpr const char* service = "org.freedesktop.systemd1";
    static constexpr const char* objectPath = "/org/freedesktop/systemd1";
    static constexpr const char* interface = "org.freedesktop.systemd1.Manager";
    static constexpr std::chrono::milliseconds statusTimeout{5000};
    // Long enough for an administrator to answer polkit's prompt.
    static constexpr std::chrono::milliseconds changeTimeout{120000};

    explicit SystemdServiceManagement(QDBusConnection bus);

    QCoro::Task<ServiceStatus> status(QString unit) override;
    QCoro::Task<std::expected<void, QString>> enable(QString unit) override;
    QCoro::Task<std::expected<void, QString>> disable(QString unit) override;

    // GetUnitFileState's answer as a status.
    static ServiceStatus statusFromUnitFileState(const QString& state);

private:
    QCoro::Task<QDBusMessage> call(QString method, QVariantList arguments, std::chrono::milliseconds timeout);

    QDBusConnection m_bus;
};

} // namespace quaymark::platform
