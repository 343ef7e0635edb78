#include "AppTrashHelperRemovalRule.hpp"

#include "AppTrashHelperFileDescriptor.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace quaymark {

bool AppTrashHelperRemovalRule::isInGroup(gid_t gid) const {
  return gid == m_user.gid || std::find(m_user.groups.begin(), m_user.groups.end(), gid) != m_user.groups.end();
}

bool AppTrashHelperRemovalRule::mayWriteAndSearch(const struct ::stat& folder) const {
  if (!S_ISDIR(folder.st_mode)) {
    return false;
  }
  if (m_user.uid == 0) {
    return true;
  }
  // The kernel takes the first class that applies, even when a later one would allow more.
  mode_t needed = S_IWOTH | S_IXOTH;
  if (folder.st_uid == m_user.uid) {
    needed = S_IWUSR | S_IXUSR;
  } else if (isInGroup(folder.st_gid)) {
    needed = S_IWGRP | S_IXGRP;
  }
  return (folder.st_mode & needed) == needed;
}

bool AppTrashHelperRemovalRule::mayRemoveFrom(const struct ::stat& folder, const struct ::stat& entry) const {
  if (!mayWriteAndSearch(folder)) {
    return false;
  }
  const bool sticky = (folder.st_mode & S_ISVTX) != 0;
  return !sticky || m_user.uid == 0 || entry.st_uid == m_user.uid || folder.st_uid == m_user.uid;
}

bool AppTrashHelperRemovalRule::requesterCouldMove(int parentFd, int itemFd) {
  struct ::stat parent {};
  struct ::stat item {};
  if (::fstat(parentFd, &parent) != 0 || ::fstat(itemFd, &item) != 0 || !mayRemoveFrom(parent, item)) {
    return false;
  }
  if (!S_ISDIR(item.st_mode) || m_user.uid == 0) {
    return true;
  }
  if (!mayWriteAndSearch(item)) {
    return false;
  }
  m_device = item.st_dev;
  m_entries = 0;
  AppTrashHelperFileDescriptor folder(::openat(itemFd, ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return folder.isOpen() && everyEntryRemovable(folder.get(), item, 0);
}

bool AppTrashHelperRemovalRule::everyEntryRemovable(int folderFd, const struct ::stat& folder, std::size_t depth) {
  if (depth >= maximumDepth) {
    return false;
  }
  const int listingFd = ::dup(folderFd);
  DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
  if (listing == nullptr) {
    if (listingFd >= 0) {
      ::close(listingFd);
    }
    return false;
  }
  bool removable = true;
  while (removable) {
    errno = 0;
    const struct dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      removable = errno == 0;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    struct ::stat status {};
    if (++m_entries > maximumEntries || ::fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        status.st_dev != m_device || !mayRemoveFrom(folder, status)) {
      removable = false;
      break;
    }
    if (S_ISDIR(status.st_mode)) {
      AppTrashHelperFileDescriptor child(
          ::openat(folderFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      struct ::stat opened {};
      // The folder opened is the one judged: what is emptied is what was looked at.
      removable = child.isOpen() && ::fstat(child.get(), &opened) == 0 && opened.st_dev == status.st_dev &&
                  opened.st_ino == status.st_ino && everyEntryRemovable(child.get(), opened, depth + 1);
    }
  }
  ::closedir(listing);
  return removable;
}

} // namespace quaymark
