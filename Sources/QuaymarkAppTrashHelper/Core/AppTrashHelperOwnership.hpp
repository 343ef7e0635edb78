#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace quaymark {

// Changes owners through file descriptors opened O_PATH|O_NOFOLLOW. Tests that do not run as
// root put a recorder in its place.
class AppTrashHelperOwnership {
public:
  virtual ~AppTrashHelperOwnership() = default;
  // Gives the file `fd` refers to (whose status is `status`) to the user.
  virtual bool changeOwner(int fd, const struct ::stat& status, uid_t uid, gid_t gid) = 0;
  // Drops the set-user-id and set-group-id bits of a regular file or folder.
  virtual bool clearSetIdBits(int fd, const struct ::stat& status) = 0;
  // Gives a regular file or folder back the permission bits it had (`mode`'s 07777).
  virtual bool restoreMode(int fd, const struct ::stat& status, mode_t mode) = 0;
};

// The system calls themselves: fchownat(AT_EMPTY_PATH), chmod through the descriptor's
// /proc/self/fd link (which names that very file).
class AppTrashHelperSystemOwnership final : public AppTrashHelperOwnership {
public:
  bool changeOwner(int fd, const struct ::stat& status, uid_t uid, gid_t gid) override;
  bool clearSetIdBits(int fd, const struct ::stat& status) override;
  bool restoreMode(int fd, const struct ::stat& status, mode_t mode) override;
};

// What one walk did.
struct AppTrashHelperOwnershipWalk {
  std::size_t changed = 0;
  std::size_t skippedOtherDevice = 0;
  std::size_t skippedSeveralLinks = 0;
  std::size_t skippedNotOwned = 0;
  // Changes the kernel refused; after the first, nothing more is changed and every change made
  // is undone: so many were, so many could not be.
  std::size_t failed = 0;
  std::size_t restored = 0;
  std::size_t notRestored = 0;
  bool reachedBound = false;
};

// Gives the user's own regular files and folders at and below the item `itemFd` (the descriptor
// the move used) the user's primary group, children before their folder, each through its own
// descriptor: nothing another owns, no link, device, pipe or socket, nothing on another device
// than `device`, no regular file with more than one link; set-id bits of what changed are cleared.
// A change the kernel refuses stops the walk, and every group and mode it changed is changed back.
class AppTrashHelperOwnershipAdopter {
public:
  static constexpr std::size_t maximumEntries = 500'000;
  static constexpr std::size_t maximumDepth = 256;

  explicit AppTrashHelperOwnershipAdopter(AppTrashHelperOwnership& ownership) : m_ownership(ownership) {}

  AppTrashHelperOwnershipWalk adopt(int itemFd, dev_t device, uid_t uid, gid_t gid);

private:
  // One entry changed: where it lies below the item ("" for the item), and what it had.
  struct Change {
    std::string relative;
    dev_t device = 0;
    ino_t inode = 0;
    gid_t gid = 0;
    mode_t mode = 0;
  };
  void adoptOne(int fd, const struct ::stat& status, std::size_t depth, const std::string& relative);
  void adoptChildren(int folderFd, std::size_t depth, const std::string& relative);
  void undo(int itemFd);

  AppTrashHelperOwnership& m_ownership;
  AppTrashHelperOwnershipWalk m_walk;
  dev_t m_device = 0;
  uid_t m_uid = 0;
  gid_t m_gid = 0;
  std::size_t m_entries = 0;
  std::vector<Change> m_changes;
};

} // namespace quaymark
