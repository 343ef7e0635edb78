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
#include <string>

namespace quaymark::app_trash_helper {

// openat2 beneath `folderFd`, no link followed; the descriptor, or -errno.
int openBeneath(int folderFd, const std::string& relative, std::uint64_t flags);

// The path the kernel gives an open descriptor.
std::optional<std::string> realPathOf(int fd);

// The Trash's two folders, opened and checked.
struct TrashFolders {
  AppTrashHelperFileDescriptor files;
  AppTrashHelperFileDescriptor info;
  dev_t device = 0;
};

// ~/.local/share/Trash/{files,info}, each the user's own folder, made where missing; run as the
// user. Nothing when a folder on the way is missing, a link or not the user's alone.
std::optional<TrashFolders> openTrash(int rootFd, const AppTrashHelperUser& user, const std::string& home);

// "Foo.app", "Foo 2.app", "Foo 3.app"; "README 2"; "archive.tar 2.gz"; ".hidden 2".
std::string candidateName(const std::string& name, std::size_t number);

// The Trash information `info` written exclusively as `infoName` in `infoFd`; 0 or errno.
int reserveTrashInfo(int infoFd, const std::string& infoName, const std::string& info);

} // namespace quaymark::app_trash_helper
