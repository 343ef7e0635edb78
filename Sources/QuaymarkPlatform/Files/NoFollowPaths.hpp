#pragma once

#include <QByteArray>
#include <QString>

namespace quaymark::platform {

// Folders opened one component at a time from "/" so that a link planted in a path can never
// redirect a change: each step is opened with O_NOFOLLOW and must be a folder. A link is followed
// only when root owns it (a link of the system's layout, such as "/home" on some systems): no user
// can make one. Blocking: callers keep them off the main thread.
namespace NoFollowPaths {

// Links owned by root followed in one walk at most.
inline constexpr int kMaximumRootLinks = 16;
// Components walked at most (a path holds at most 4,095 bytes).
inline constexpr int kMaximumComponents = 2048;

// An O_PATH descriptor of the absolute folder, or -errno (ELOOP or ENOTDIR for a user's link,
// ENOENT for a missing folder, EINVAL for a relative path or a "." or ".." component).
int openDirectory(const QString& absolutePath);

// An O_PATH descriptor of the absolute folder when no link at all, not even root's, lies on its
// path, in one step; else -errno (ELOOP for any link, EINVAL as openDirectory, ENOSYS where the
// kernel cannot tell).
int openWithoutLinks(const QByteArray& absolutePath);

} // namespace NoFollowPaths

} // namespace quaymark::platform
