#pragma once

#include "DpkgFileListIndex.hpp"

#include <cstddef>
#include <memory>
#include <string>

namespace quaymark {

// Reads every "<package>.list" in the package manager's info folder into one index. A list that
// cannot be read, a symbolic link, or a bound passed leaves the index incomplete (it then
// answers every path as a package's); a missing folder means no package manager.
struct DpkgFileListReader {
  static constexpr std::size_t maximumLists = 50'000;
  static constexpr std::size_t maximumListBytes = 64u << 20;

  [[nodiscard]] static std::shared_ptr<const DpkgFileListIndex> read(const std::string& infoDirectory = "/var/lib/dpkg/info");
};

} // namespace quaymark
