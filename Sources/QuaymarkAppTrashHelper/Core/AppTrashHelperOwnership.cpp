#include "AppTrashHelperOwnership.hpp"

#include "AppTrashHelperFileDescriptor.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace quaymark {

bool AppTrashHelperSystemOwnership::changeOwner(int fd, const struct ::stat&, uid_t uid, gid_t gid) {
  return ::fchownat(fd, "", uid, gid, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) == 0;
}

bool AppTrashHelperSystemOwnership::clearSetIdBits(int fd, const struct ::stat& status) {
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    return false;
  }
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  return ::chmod(link.c_str(), status.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID)) == 0;
}

bool AppTrashHelperSystemOwnership::restoreMode(int fd, const struct ::stat& status, mode_t mode) {
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    return false;
  }
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  return ::chmod(link.c_str(), mode & 07777) == 0;
}

AppTrashHelperOwnershipWalk AppTrashHelperOwnershipAdopter::adopt(int itemFd, dev_t device, uid_t uid, gid_t gid) {
  m_walk = {};
  m_device = device;
  m_uid = uid;
  m_gid = gid;
  m_entries = 0;
  m_changes.clear();
  struct ::stat status {};
  if (::fstat(itemFd, &status) == 0) {
    adoptOne(itemFd, status, 0, {});
  }
  if (m_walk.failed > 0) {
    undo(itemFd);
  }
  m_changes.clear();
  return m_walk;
}

void AppTrashHelperOwnershipAdopter::undo(int itemFd) {
  for (auto change = m_changes.rbegin(); change != m_changes.rend(); ++change) {
    AppTrashHelperFileDescriptor entry;
    if (!change->relative.empty()) {
      struct open_how how {};
      how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
      how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
      const long fd = ::syscall(SYS_openat2, itemFd, change->relative.c_str(), &how, sizeof how);
      entry.reset(fd >= 0 ? static_cast<int>(fd) : -1);
    }
    const int fd = change->relative.empty() ? itemFd : entry.get();
    struct ::stat status {};
    const bool same = fd >= 0 && ::fstat(fd, &status) == 0 && status.st_dev == change->device && status.st_ino == change->inode;
    bool back = same && (status.st_gid == change->gid || m_ownership.changeOwner(fd, status, m_uid, change->gid));
    if (back && ::fstat(fd, &status) == 0 && (status.st_mode & 07777) != (change->mode & 07777)) {
      back = m_ownership.restoreMode(fd, status, change->mode);
    }
    ++(back ? m_walk.restored : m_walk.notRestored);
  }
}

void AppTrashHelperOwnershipAdopter::adoptOne(int fd, const struct ::stat& status, std::size_t depth, const std::string& relative) {
  if (m_walk.failed > 0) {
    return;
  }
  if (status.st_dev != m_device) {
    ++m_walk.skippedOtherDevice;
    return;
  }
  if (++m_entries > maximumEntries) {
    m_walk.reachedBound = true;
    return;
  }
  if (S_ISDIR(status.st_mode)) {
    if (depth < maximumDepth) {
      AppTrashHelperFileDescriptor folder(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (folder.isOpen()) {
        adoptChildren(folder.get(), depth + 1, relative);
      }
    } else {
      m_walk.reachedBound = true;
    }
  }
  // Nothing becomes the user's that was not: only their own regular files and folders are
  // changed, each through the descriptor its status was read from.
  if (m_walk.failed > 0) {
    return;
  }
  if ((!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) || status.st_uid != m_uid) {
    ++m_walk.skippedNotOwned;
    return;
  }
  if (S_ISREG(status.st_mode) && status.st_nlink > 1) {
    ++m_walk.skippedSeveralLinks;
    return;
  }
  if (m_ownership.changeOwner(fd, status, m_uid, m_gid)) {
    ++m_walk.changed;
    m_changes.push_back({relative, status.st_dev, status.st_ino, status.st_gid, status.st_mode});
  } else {
    ++m_walk.failed;
    return;
  }
  struct ::stat after {};
  if (::fstat(fd, &after) == 0 && after.st_ino == status.st_ino && (after.st_mode & (S_ISUID | S_ISGID)) != 0 &&
      !m_ownership.clearSetIdBits(fd, after)) {
    ++m_walk.failed;
  }
}

void AppTrashHelperOwnershipAdopter::adoptChildren(int folderFd, std::size_t depth, const std::string& relative) {
  const int listingFd = ::dup(folderFd);
  if (listingFd < 0) {
    return;
  }
  DIR* listing = ::fdopendir(listingFd);
  if (listing == nullptr) {
    ::close(listingFd);
    return;
  }
  while (const struct dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    if (m_walk.reachedBound || m_walk.failed > 0) {
      break;
    }
    AppTrashHelperFileDescriptor child(::openat(folderFd, entry->d_name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct ::stat status {};
    if (child.isOpen() && ::fstat(child.get(), &status) == 0) {
      adoptOne(child.get(), status, depth, relative.empty() ? std::string(name) : relative + "/" + std::string(name));
    }
  }
  ::closedir(listing);
}

} // namespace quaymark
