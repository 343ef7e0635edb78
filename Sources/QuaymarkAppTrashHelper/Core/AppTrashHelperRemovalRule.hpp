#pragma once

#include "AppTrashHelperUser.hpp"

#include <sys/stat.h>

#include <cstddef>

namespace quaymark {

// Whether the requester could have moved an item into their Trash themselves, judged as the
// kernel judges a rename and an unlink by the requester's uid and groups:
// - they may write to and search the item's folder, and, when that folder is sticky, they own
//   the item or the folder;
// - a folder item they may also write to and search (moving a folder to another folder rewrites
//   its ".."), and every entry below it is one they could remove from its own folder by the same
//   rule, with nothing below it on another device and the walk within the bounds.
// Root may move anything. The bounds keep the walk finite: beyond them the answer is no.
class AppTrashHelperRemovalRule {
public:
  static constexpr std::size_t maximumEntries = 500'000;
  static constexpr std::size_t maximumDepth = 256;

  explicit AppTrashHelperRemovalRule(const AppTrashHelperUser& user) : m_user(user) {}

  // `parent` and `item` are descriptors (O_PATH will do) of the item's folder and the item.
  [[nodiscard]] bool requesterCouldMove(int parentFd, int itemFd);

  // Write and search permission on a folder with the requester's owner, group or other bits.
  [[nodiscard]] bool mayWriteAndSearch(const struct ::stat& folder) const;
  // Whether the requester may unlink or rename `entry` out of `folder`.
  [[nodiscard]] bool mayRemoveFrom(const struct ::stat& folder, const struct ::stat& entry) const;

private:
  [[nodiscard]] bool isInGroup(gid_t gid) const;
  [[nodiscard]] bool everyEntryRemovable(int folderFd, const struct ::stat& folder, std::size_t depth);

  const AppTrashHelperUser& m_user;
  dev_t m_device = 0;
  std::size_t m_entries = 0;
};

} // namespace quaymark
