#include "AppTrashHelperTrashFolders.hpp"

#include "AppTrashHelperConstants.hpp"
#include "AppTrashHelperTrashInfo.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <string_view>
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

std::optional<std::uint64_t> mountOf(int fd) {
  const std::string name = "/proc/self/fdinfo/" + std::to_string(fd);
  const AppTrashHelperFileDescriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  std::array<char, 4096> buffer{};
  const ssize_t length = file.isOpen() ? ::read(file.get(), buffer.data(), buffer.size() - 1) : -1;
  if (length <= 0) {
    return std::nullopt;
  }
  const std::string_view text(buffer.data(), static_cast<std::size_t>(length));
  constexpr std::string_view key = "\nmnt_id:";
  const std::size_t at = text.find(key);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  std::size_t digits = at + key.size();
  while (digits < text.size() && (text[digits] == ' ' || text[digits] == '\t')) {
    ++digits;
  }
  std::uint64_t mount = 0;
  const auto parsed = std::from_chars(text.data() + digits, text.data() + text.size(), mount);
  if (parsed.ec != std::errc() || parsed.ptr == text.data() + digits) {
    return std::nullopt;
  }
  return mount;
}

int openBeneathWithin(int folderFd, const std::string& relative, std::uint64_t flags, const MountSet& mounts) {
  const auto within = [&mounts](int fd) {
    const auto mount = mountOf(fd);
    return mount && mounts.contains(*mount);
  };
  if (!within(folderFd)) {
    return -EREMOTE;
  }
  std::size_t start = 0;
  AppTrashHelperFileDescriptor current;
  for (;;) {
    const std::size_t slash = relative.find('/', start);
    const bool last = slash == std::string::npos;
    const std::string piece = relative.substr(start, last ? std::string::npos : slash - start);
    start = last ? relative.size() : slash + 1;
    if (piece.empty() && !last) {
      continue;
    }
    const int from = current.isOpen() ? current.get() : folderFd;
    const int fd = openBeneath(from, piece.empty() ? std::string(".") : piece, last ? flags : O_PATH | O_DIRECTORY);
    if (fd < 0) {
      return fd;
    }
    current.reset(fd);
    if (!within(current.get())) {
      // The last piece alone on another mount, its folder on one of them: a mount point.
      return last ? -EBUSY : -EREMOTE;
    }
    if (last) {
      return current.release();
    }
  }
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
// Each on the home's own mount: a folder on another (a mount point in the home) is refused
// before anything is asked of its file system.
std::expected<AppTrashHelperFileDescriptor, int> openOwnedFolder(int parentFd, const char* name, const AppTrashHelperUser& user,
                                                                 FolderWriters writers, bool make, std::uint64_t mount) {
  int fd = openBeneath(parentFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW);
  if (fd == -ENOENT && make) {
    if (::mkdirat(parentFd, name, S_IRWXU) != 0 && errno != EEXIST) {
      return std::unexpected(errno);
    }
    fd = openBeneath(parentFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW);
  }
  if (fd < 0) {
    return std::unexpected(-fd);
  }
  const AppTrashHelperFileDescriptor reached(fd);
  if (mountOf(reached.get()) != mount) {
    return std::unexpected(EXDEV);
  }
  fd = openBeneath(reached.get(), ".", O_RDONLY | O_DIRECTORY);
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

std::optional<TrashFolders> openTrash(int rootFd, const AppTrashHelperUser& user, const std::string& home, MountSet* reached, bool make) {
  MountSet mounts;
  const auto addMountOf = [&mounts, reached](int fd) {
    const auto mount = mountOf(fd);
    if (mount) {
      mounts.insert(*mount);
      if (reached) {
        reached->insert(*mount);
      }
    }
    return mount.has_value();
  };
  if (!addMountOf(rootFd)) {
    return std::nullopt;
  }
  // The home a piece at a time, so that every mount on its way is known.
  AppTrashHelperFileDescriptor folder;
  for (std::size_t start = 1; start < home.size();) {
    const std::size_t slash = std::min(home.find('/', start), home.size());
    const std::string piece = home.substr(start, slash - start);
    start = slash + 1;
    if (piece.empty()) {
      continue;
    }
    const bool last = home.find_first_not_of('/', start) == std::string::npos;
    const int fd = openBeneath(folder.isOpen() ? folder.get() : rootFd, piece,
                               (last ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) {
      return std::nullopt;
    }
    folder.reset(fd);
    if (!addMountOf(folder.get())) {
      return std::nullopt;
    }
  }
  const auto homeMount = folder.isOpen() ? mountOf(folder.get()) : std::nullopt;
  if (!homeMount) {
    return std::nullopt;
  }
  struct ::stat status {};
  if (::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != user.uid) {
    return std::nullopt;
  }
  for (const auto& [name, writers] : {std::pair{".local", FolderWriters::userAndGroup},
                                      std::pair{"share", FolderWriters::userAndGroup},
                                      std::pair{"Trash", FolderWriters::userOnly}}) {
    auto next = openOwnedFolder(folder.get(), name, user, writers, make, *homeMount);
    if (!next || !addMountOf(next->get())) {
      return std::nullopt;
    }
    folder = std::move(*next);
  }
  auto files = openOwnedFolder(folder.get(), "files", user, FolderWriters::userOnly, make, *homeMount);
  auto info = openOwnedFolder(folder.get(), "info", user, FolderWriters::userOnly, make, *homeMount);
  if (!files || !info || ::fstat(files->get(), &status) != 0 || !addMountOf(files->get()) || !addMountOf(info->get())) {
    return std::nullopt;
  }
  return TrashFolders{std::move(*files), std::move(*info), status.st_dev, std::move(mounts)};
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
