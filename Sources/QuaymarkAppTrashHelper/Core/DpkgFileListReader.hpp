#pragma once

#include "DpkgFileListIndex.hpp"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quaymark {

// Every path that an installed package owns, asked of the package manager itself (dpkg-query
// --show of each package's files), never read from its private database files. An answer that
// fails, is cut short or passes a bound leaves the index incomplete (it then answers every path as
// a package's); no dpkg-query means no package manager.
struct DpkgFileListReader {
  static constexpr std::size_t maximumAnswerBytes = std::size_t{1} << 30;
  static constexpr std::chrono::seconds answerTimeout{60};

  // The packages of the system below `rootFolder` ("/" for the running one).
  [[nodiscard]] static std::shared_ptr<const DpkgFileListIndex> read(const std::string& rootFolder = "/",
                                                                      const std::string& program = "/usr/bin/dpkg-query");
  // dpkg-query's answer ("${db-fsys:Files}": one " /path" line per file) added to the index; a
  // line without its newline is left at the end of `pending` for the next piece.
  static bool addAnswer(DpkgFileListIndex& index, std::string& pending, std::string_view piece);
};

} // namespace quaymark
