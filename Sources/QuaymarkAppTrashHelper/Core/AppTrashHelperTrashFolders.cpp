#include "AppTrashHelperTrashFolders.hpp"

#include "AppTrashHelperConstants.hpp"
#include "AppTrashHelperTrashInfo.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

namespace quaymark::app_trash_helper {
namespace {

constexpr std::uint64_t resolveBeneathWithoutLinks = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;

} // namespace

int openBeneath(int folderFd, const std::string& relative, std::uint64_t flags) {
  struct open_how how {};
  how.flags = flags | O_CLOEXEC;
  how.resolve = resolveBeneathWithoutLinks;
  const long fd = ::syscall(SYS_openat2, folderFd, relative.c_str(), &how, sizeof how);
  return fd >= 0 ? static_cast<int>(fd) : -errno;
}

std::optional<std::string> realPathOf(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::array<char, 2 * AppTrashHelperConstants::kMaxPathBytes> buffer{};
  const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
    return std::nullopt;
  }
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}
// Whether a folder only the user may write to: the Trash's own folders admit no group either,
// the folders above them the user's group (a private group where the umask is 002).
enum class FolderWriters { userOnly, userAndGroup };

bool isSafeFolderOf(const struct ::stat& status, uid_t uid, FolderWriters writers) {
  const mode_t forbidden = writers == FolderWriters::userOnly ? (S_IWGRP | S_IWOTH) : S_IWOTH;
  return S_ISDIR(status.st_mode) && status.st_uid == uid && (status.st_mode & forbidden) == 0;
}

// The user's own folder `name` in `parentFd`, made 0700 when missing. Run as the requester: a
// folder made is theirs from the start, and nothing changes owner.
std::expected<AppTrashHelperFileDescriptor, int> openOwnedFolder(int parentFd, const char* name,
                                                                 const AppTrashHelperUser& user, FolderWriters writers) {
  int fd = openBeneath(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd == -ENOENT) {
    if (::mkdirat(parentFd, name, S_IRWXU) != 0 && errno != EEXIST) {
      return std::unexpected(errno);
    }
    fd = openBeneath(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  }
  if (fd < 0) {
    return std::unexpected(-fd);
  }
  AppTrashHelperFileDescriptor folder(fd);
  struct ::stat status {};
  if (::fstat(folder.get(), &status) != 0) {
    return std::unexpected(errno);
  }
  if (!isSafeFolderOf(status, user.uid, writers)) {
    return std::unexpected(EPERM);
  }
  return folder;
}

std::optional<TrashFolders> openTrash(int rootFd, const AppTrashHelperUser& user, const std::string& home) {
  const int homeFd = openBeneath(rootFd, home.substr(1), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (homeFd < 0) {
    return std::nullopt;
  }
  AppTrashHelperFileDescriptor folder(homeFd);
  struct ::stat status {};
  if (::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != user.uid) {
    return std::nullopt;
  }
  for (const auto& [name, writers] : {std::pair{".local", FolderWriters::userAndGroup},
                                      std::pair{"share", FolderWriters::userAndGroup},
                                      std::pair{"Trash", FolderWriters::userOnly}}) {
    auto next = openOwnedFolder(folder.get(), name, user, writers);
    if (!next) {
      return std::nullopt;
    }
    folder = std::move(*next);
  }
  auto files = openOwnedFolder(folder.get(), "files", user, FolderWriters::userOnly);
  auto info = openOwnedFolder(folder.get(), "info", user, FolderWriters::userOnly);
  if (!files || !info || ::fstat(files->get(), &status) != 0) {
    return std::nullopt;
  }
  return TrashFolders{std::move(*files), std::move(*info), status.st_dev};
}

std::string candidateName(const std::string& name, std::size_t number) {
  if (number < 2) {
    return name;
  }
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    return name + " " + std::to_string(number);
  }
  return name.substr(0, dot) + " " + std::to_string(number) + name.substr(dot);
}

int reserveTrashInfo(int infoFd, const std::string& infoName, const std::string& info) {
  AppTrashHelperFileDescriptor reservation(
      ::openat(infoFd, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!reservation.isOpen()) {
    return errno;
  }
  if (!writeAllTo(reservation.get(), info)) {
    const int error = errno == 0 ? EIO : errno;
    ::unlinkat(infoFd, infoName.c_str(), 0);
    return error;
  }
  return 0;
}

} // namespace quaymark::app_trash_helper
