#pragma once

#include "Files/FileError.hpp"

namespace quaymark {

// Whether a failure was the system refusing permission: EACCES or EPERM on the error itself or on
// any error beneath it. Never fails; at most kMaximumVisitedErrors errors are looked at.
namespace PermissionErrorClassifier {

inline constexpr int kMaximumVisitedErrors = 4096;

bool isPOSIXAccessDenied(int code);
bool isPOSIXAccessDenied(const platform::FileError& error);

} // namespace PermissionErrorClassifier

} // namespace quaymark
