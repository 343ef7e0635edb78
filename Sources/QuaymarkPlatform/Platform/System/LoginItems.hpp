#pragma once

#include <QString>

#include <expected>
#include <optional>

namespace quaymark::platform {

enum class LoginItemStatus { NotRegistered, Enabled, RequiresApproval, NotFound };

QString toRaw(LoginItemStatus status);
std::optional<LoginItemStatus> loginItemStatusFromRaw(const QString& raw);

struct LoginItemError {
    QString message;
};

// Starting this program at login.
class LoginItems {
public:
    virtual ~LoginItems() = default;
    virtual LoginItemStatus status() const = 0;
    virtual std::expected<void, LoginItemError> registerItem() = 0;
    virtual std::expected<void, LoginItemError> unregisterItem() = 0;
};

} // namespace quaymark::platform
