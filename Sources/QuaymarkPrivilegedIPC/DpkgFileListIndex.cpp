#include "DpkgFileListIndex.hpp"

#include <algorithm>

namespace quaymark {

std::vector<std::string> DpkgFileListIndex::parseList(std::string_view text) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    while (line.size() > 1 && line.back() == '/') {
      line.remove_suffix(1);
    }
    if (line.empty() || line.front() != '/' || line == "/" || line == "/." || line.size() > maximumPathBytes ||
        line.find('\0') != std::string_view::npos) {
      continue;
    }
    paths.emplace_back(line);
  }
  return paths;
}

bool DpkgFileListIndex::addList(std::string_view text) {
  auto paths = parseList(text);
  if (m_paths.size() + paths.size() > maximumPaths) {
    m_complete = false;
    return false;
  }
  m_paths.insert(m_paths.end(), std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
  m_finished = false;
  return true;
}

void DpkgFileListIndex::finish() {
  std::sort(m_paths.begin(), m_paths.end());
  m_paths.erase(std::unique(m_paths.begin(), m_paths.end()), m_paths.end());
  m_finished = true;
}

std::optional<DpkgFileListIndex> DpkgFileListIndex::fromSortedPaths(std::vector<std::string> paths) {
  if (paths.size() > maximumPaths) {
    return std::nullopt;
  }
  for (std::size_t at = 0; at < paths.size(); ++at) {
    const std::string& path = paths[at];
    if (path.empty() || path.front() != '/' || path.size() > maximumPathBytes || path.find('\0') != std::string::npos ||
        (at > 0 && !(paths[at - 1] < path))) {
      return std::nullopt;
    }
  }
  DpkgFileListIndex index;
  index.m_paths = std::move(paths);
  index.m_finished = true;
  return index;
}

bool DpkgFileListIndex::ownsOrHolds(std::string_view path) const {
  if (!m_finished || !m_complete) {
    // An index read halfway answers for every path.
    return true;
  }
  if (std::binary_search(m_paths.begin(), m_paths.end(), path)) {
    return true;
  }
  // The paths below `path` all begin with "path/" and so stand together from the first of them.
  const std::string below = std::string(path) + "/";
  const auto first = std::lower_bound(m_paths.begin(), m_paths.end(), below);
  return first != m_paths.end() && first->starts_with(below);
}

} // namespace quaymark
