#include "AppTrashHelperRootLinks.hpp"

#include "AppTrashHelperConstants.hpp"
#include "AppTrashHelperFileDescriptor.hpp"
#include "AppTrashHelperTrashFolders.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <deque>
#include <vector>

namespace quaymark {

using app_trash_helper::openBeneath;

std::optional<std::string> appTrashHelperRealPathThroughRootsLinks(int rootFd, std::string_view path) {
  const auto piecesOf = [](std::string_view text) {
    std::deque<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find('/', start), text.size());
      if (end > start) {
        pieces.emplace_back(text.substr(start, end - start));
      }
      start = end + 1;
    }
    return pieces;
  };
  const auto rootsAlone = [](const struct ::stat& status) {
    return (status.st_uid == 0 || status.st_uid == ::geteuid()) && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  };
  if (path.empty() || path.front() != '/') {
    return std::nullopt;
  }
  std::deque<std::string> pending = piecesOf(path);
  std::vector<std::string> resolved;
  int links = 0;
  while (!pending.empty()) {
    const std::string piece = std::move(pending.front());
    pending.pop_front();
    if (piece == ".") {
      continue;
    }
    if (piece == "..") {
      if (!resolved.empty()) {
        resolved.pop_back();
      }
      continue;
    }
    std::string parentRelative = ".";
    for (const std::string& done : resolved) {
      parentRelative += "/" + done;
    }
    const int parentFd = openBeneath(rootFd, parentRelative, O_PATH | O_DIRECTORY);
    if (parentFd < 0) {
      return std::nullopt;
    }
    const AppTrashHelperFileDescriptor parent(parentFd);
    struct ::stat status {};
    if (::fstatat(parent.get(), piece.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return std::nullopt;
    }
    if (!S_ISLNK(status.st_mode)) {
      resolved.push_back(piece);
      continue;
    }
    // Only a link of root's, in a folder of root's alone, is followed: no one else set it.
    struct ::stat folder {};
    if (++links > 40 || (status.st_uid != 0 && status.st_uid != ::geteuid()) || ::fstat(parent.get(), &folder) != 0 ||
        !rootsAlone(folder)) {
      return std::nullopt;
    }
    std::array<char, AppTrashHelperConstants::kMaxPathBytes + 1> target{};
    const ssize_t length = ::readlinkat(parent.get(), piece.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
      return std::nullopt;
    }
    const std::string_view targetText(target.data(), static_cast<std::size_t>(length));
    if (targetText.front() == '/') {
      resolved.clear();
    }
    std::deque<std::string> targetPieces = piecesOf(targetText);
    pending.insert(pending.begin(), targetPieces.begin(), targetPieces.end());
  }
  std::string real;
  for (const std::string& piece : resolved) {
    real += "/" + piece;
  }
  return real.empty() ? std::string("/") : real;
}

} // namespace quaymark
