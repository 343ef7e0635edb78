#pragma once

#include "Files/FileError.hpp"
#include "Models/Permissions/ErrorGraphNode.hpp"

namespace quaymark {

// Whether a failure was the system refusing permission: a POSIX EACCES or EPERM on the error itself
// or on any error it links to. Never fails; each error is looked at once, so a graph that links
// back to itself ends too.
namespace PermissionErrorClassifier {

// A bound on the errors of a file-error tree looked at.
inline constexpr int kMaximumVisitedErrors = 4096;

bool isPOSIXAccessDenied(int code);
bool isPOSIXAccessDenied(const platform::FileError& error);
bool isPOSIXAccessDenied(const std::shared_ptr<const ErrorGraphNode>& error);

} // namespace PermissionErrorClassifier

} // namespace quaymark
