#pragma once

#include "Services/Trash/TrashService.hpp"

namespace quaymark::TrashCommandResultPolicy {

// The error number of a script the file manager refused because this program may not script it.
inline constexpr int notAuthorisedErrorNumber = -1743;

// Exit status 0 succeeded, whatever the error text says; otherwise finderPermissionDenied when
// the error text holds -1743 as a number of its own, else failed.
TrashCommandResult resolve(int terminationStatus, const QString& standardError);

} // namespace quaymark::TrashCommandResultPolicy
