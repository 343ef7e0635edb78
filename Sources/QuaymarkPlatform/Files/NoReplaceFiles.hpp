#pragma once

#include "Foundation/FileStamp.hpp"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace quaymark::platform {

// File-system changes that never replace what exists at their destination: the destination is
// claimed by the call that makes it (O_EXCL, mkdir, symlink, renameat2 RENAME_NOREPLACE), so a
// name taken between a test and the change makes the change fail with EEXIST. Links are never
// followed. Blocking: callers keep them off the main thread. Results are 0 or an errno value.
namespace NoReplaceFiles {

// What tells one file apart from a later one of the same name.
using FileIdentity = FileStamp;

// Something (a link included) exists at the path.
bool exists(const QString& path);
std::optional<FileIdentity> identity(const QString& path);

// Copies what is left of `in` to `out`, the kernel's copy where it can, else reads and writes;
// `copied`, where given, hears each run of bytes written.
int copyFileContents(int in, int out, const std::function<void(std::int64_t bytes)>& copied = {});
// Copies a file, link or folder tree to a new destination, with its permission bits and times.
int copyExclusive(const QString& source, const QString& destination);
// Renames without replacing; across file systems copies exclusively, then removes the source.
int moveNoReplace(const QString& source, const QString& destination);
// A new folder (mode 0777 before the umask), without intermediate folders.
int createDirectory(const QString& path);
// Removes an empty folder; ENOTEMPTY when it holds anything.
int removeEmptyDirectory(const QString& path);

// The longest path the copy and removal walk into; deeper trees fail with ELOOP.
inline constexpr int kMaximumTreeDepth = 256;

} // namespace NoReplaceFiles

} // namespace quaymark::platform
