#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>

namespace quaymark::platform {

// Proof that the person at the computer is its owner (the account's password, or whatever the
// system's authentication agent asks). Main thread.
class LocalAuthentication {
public:
    virtual ~LocalAuthentication() = default;

    // Whether the owner can be asked at all; the error describes why not.
    virtual QCoro::Task<std::expected<void, QString>> canEvaluateOwnerAuth() = 0;
    // Asks the owner, with interaction; true only when the owner proved who they are. A refusal,
    // a cancelled prompt and every failure answer false.
    virtual QCoro::Task<bool> evaluate(QString reason) = 0;
};

} // namespace quaymark::platform
