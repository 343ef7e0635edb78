#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quaymark {

// The paths the package manager's file lists ("/var/lib/dpkg/info/<package>.list") name: one
// absolute path a line. Pure: the lists' texts are given to it.
class DpkgFileListIndex {
public:
  // Bounds: paths kept over all lists, bytes of one path.
  static constexpr std::size_t maximumPaths = 4'000'000;
  static constexpr std::size_t maximumPathBytes = 4096;

  // The paths of one list's text: lines that begin with "/", without "/." and without a
  // trailing "\r" or "/"; lines holding a NUL are skipped.
  [[nodiscard]] static std::vector<std::string> parseList(std::string_view text);

  // Adds one list's paths; false (and the index marked incomplete) past the bound.
  bool addList(std::string_view text);
  // Marks the index incomplete: a list could not be read.
  void markIncomplete() { m_complete = false; }
  // Sorts and removes duplicates; call once after the last list.
  void finish();
  // A finished, complete index of paths already sorted and without duplicates (as paths() gives
  // them); none when they are not, or past the bounds.
  [[nodiscard]] static std::optional<DpkgFileListIndex> fromSortedPaths(std::vector<std::string> paths);
  // The paths, sorted, once finished.
  [[nodiscard]] const std::vector<std::string>& paths() const { return m_paths; }

  [[nodiscard]] bool isComplete() const { return m_complete; }
  [[nodiscard]] std::size_t size() const { return m_paths.size(); }
  // Whether a list names `path` or a path below it; always, while unfinished or incomplete.
  [[nodiscard]] bool ownsOrHolds(std::string_view path) const;

private:
  std::vector<std::string> m_paths;
  bool m_complete = true;
  bool m_finished = false;
};

} // namespace quaymark
