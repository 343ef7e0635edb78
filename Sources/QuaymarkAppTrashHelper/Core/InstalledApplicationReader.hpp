#pragma once

#include "AppTrashHelperPathPolicy.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quaymark {

using AppTrashHelperInstalledApplications = std::vector<AppTrashHelperInstalledApplication>;

// The applications the system lists: the desktop entries in /usr/share/applications and
// /usr/local/share/applications beneath a root folder. Only folders and entries of the helper's
// own user (root), writable by no one else, reached without a link, count: no user can list one.
struct InstalledApplicationReader {
  static constexpr std::size_t maximumEntries = 20'000;
  static constexpr std::size_t maximumEntryBytes = 64 * 1024;

  [[nodiscard]] static std::shared_ptr<const AppTrashHelperInstalledApplications> read(int rootFd);
  // The absolute program an entry's "Exec" (or "TryExec") of its [Desktop Entry] group names.
  [[nodiscard]] static std::optional<std::string> programOf(std::string_view entryText);
};

} // namespace quaymark
