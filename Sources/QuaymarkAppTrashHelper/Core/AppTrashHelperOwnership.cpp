#include "AppTrashHelperOwnership.hpp"

#include "AppTrashHelperFileDescriptor.hpp"

#include <dirent.h>
#include <fcntl.h>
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

AppTrashHelperOwnershipWalk AppTrashHelperOwnershipAdopter::adopt(int itemFd, dev_t device, uid_t uid, gid_t gid) {
  m_walk = {};
  m_device = device;
  m_uid = uid;
  m_gid = gid;
  m_entries = 0;
  struct ::stat status {};
  if (::fstat(itemFd, &status) == 0) {
    adoptOne(itemFd, status, 0);
  }
  return m_walk;
}

void AppTrashHelperOwnershipAdopter::adoptOne(int fd, const struct ::stat& status, std::size_t depth) {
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
        adoptChildren(folder.get(), depth + 1);
      }
    } else {
      m_walk.reachedBound = true;
    }
  }
  // Nothing becomes the user's that was not: only their own regular files and folders are
  // changed, each through the descriptor its status was read from.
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
  } else {
    ++m_walk.failed;
  }
  struct ::stat after {};
  if (::fstat(fd, &after) == 0 && after.st_ino == status.st_ino && (after.st_mode & (S_ISUID | S_ISGID)) != 0 &&
      !m_ownership.clearSetIdBits(fd, after)) {
    ++m_walk.failed;
  }
}

void AppTrashHelperOwnershipAdopter::adoptChildren(int folderFd, std::size_t depth) {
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
    if (m_walk.reachedBound) {
      break;
    }
    AppTrashHelperFileDescriptor child(::openat(folderFd, entry->d_name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct ::stat status {};
    if (child.isOpen() && ::fstat(child.get(), &status) == 0) {
      adoptOne(child.get(), status, depth);
    }
  }
  ::closedir(listing);
}

} // namespace quaymark
