// The user's Trash folders as the root helper opens them: every open beneath a folder it holds,
// no link followed, each folder the user's own.
#pragma once

#include "AppTrashHelperFileDescriptor.hpp"
#include "AppTrashHelperUser.hpp"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>

namespace quaymark::app_trash_helper {

// openat2 beneath `folderFd`, no link followed; the descriptor, or -errno.
int openBeneath(int folderFd, const std::string& relative, std::uint64_t flags);

// The mount an open descriptor lies on, as /proc/self/fdinfo tells it: read from the kernel's
// own table, never by asking the file system. None when it cannot be read.
std::optional<std::uint64_t> mountOf(int fd);

// Mounts a look-up may enter: the ones the Trash is reached through.
using MountSet = std::set<std::uint64_t>;

// As openBeneath, one piece of `relative` at a time, each folder reached checked to lie on one of
// `mounts` before anything is looked up in it: a look-up never reaches a file system the Trash
// is not reached through (one that may never answer). -EREMOTE when a folder on the way lies on
// another, -EBUSY when the last piece is a mount point of another.
int openBeneathWithin(int folderFd, const std::string& relative, std::uint64_t flags, const MountSet& mounts);

// The path the kernel gives an open descriptor.
std::optional<std::string> realPathOf(int fd);

// The Trash's two folders, opened and checked.
struct TrashFolders {
  AppTrashHelperFileDescriptor files;
  AppTrashHelperFileDescriptor info;
  dev_t device = 0;
  // The mounts of every folder from the root to the Trash's own.
  MountSet mounts;
};

// ~/.local/share/Trash/{files,info}, each the user's own folder on the home's own mount, made
// where missing; run as the user. Nothing when a folder on the way is missing, a link or not the user's alone; the mounts
// of the folders it did reach are added to `reached` either way. Without `make`, a missing
// folder is not made: nothing then.
std::optional<TrashFolders> openTrash(int rootFd, const AppTrashHelperUser& user, const std::string& home, MountSet* reached = nullptr,
                                      bool make = true);

// "Foo.app", "Foo 2.app", "Foo 3.app"; "README 2"; "archive.tar 2.gz"; ".hidden 2".
std::string candidateName(const std::string& name, std::size_t number);

// The Trash information `info` written exclusively as `infoName` in `infoFd`; 0 or errno.
int reserveTrashInfo(int infoFd, const std::string& infoName, const std::string& info);

} // namespace quaymark::app_trash_helper
