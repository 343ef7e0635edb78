#include "AppTrashHelperPathPolicy.hpp"

#include "AppTrashHelperText.hpp"
#include "DpkgFileListIndex.hpp"

#include <algorithm>
#include <array>

namespace quaymark {
namespace {

constexpr std::array<std::string_view, 14> systemLibraryPrefixes = {
    "/Library/Application Support/", "/Library/Caches/",         "/Library/Frameworks/",
    "/Library/Input Methods/",       "/Library/Internet Plug-Ins/", "/Library/LaunchAgents/",
    "/Library/LaunchDaemons/",       "/Library/Logs/",           "/Library/PreferencePanes/",
    "/Library/Preferences/",         "/Library/PrivilegedHelperTools/", "/Library/QuickLook/",
    "/Library/Receipts/",            "/Library/Screen Savers/",
};
constexpr std::array<std::string_view, 2> protectedApplications = {"/applications/finder.app",
                                                                   "/applications/safari.app"};

// Folders below the home the helper may move items out of.
constexpr std::array<std::string_view, 6> linuxHomePrefixes = {
    "/.config/", "/.local/share/", "/.local/state/", "/.cache/", "/.var/app/", "/Applications/",
};
constexpr std::array<std::string_view, 3> linuxSystemPrefixes = {"/opt/", "/usr/local/", "/etc/xdg/autostart/"};

// ASCII case folding: the names compared are ASCII, and a folded non-ASCII byte never matches.
std::string folded(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return out;
}

bool hasPieceDotDot(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (path.substr(start, end - start) == "..") {
      return true;
    }
    start = end + 1;
  }
  return false;
}

// Every piece after the leading "/" is a real name.
bool isStandardised(std::string_view path) {
  std::size_t start = 1;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view piece = path.substr(start, end - start);
    if (piece.empty() || piece == "." || piece == "..") {
      return false;
    }
    start = end + 1;
  }
  return true;
}

// Steps 1 to 4: none when the path is well formed, else invalidPath.
std::optional<AppTrashHelperErrorCode> checkForm(std::string_view path) {
  if (path.empty() || path.front() != '/' || path == "/") {
    return AppTrashHelperErrorCode::invalidPath;
  }
  if (hasPieceDotDot(path) || containsControlCharacter(path) || !isStandardised(path)) {
    return AppTrashHelperErrorCode::invalidPath;
  }
  return std::nullopt;
}

} // namespace

bool AppTrashHelperPathPolicy::isNormalisedAbsolutePath(std::string_view path) {
  return !checkForm(path).has_value();
}

std::optional<std::string> AppTrashHelperPathPolicy::standardisedHome(std::string_view homeDirectory) {
  while (homeDirectory.size() > 1 && homeDirectory.back() == '/') {
    homeDirectory.remove_suffix(1);
  }
  if (!isNormalisedAbsolutePath(homeDirectory)) {
    return std::nullopt;
  }
  return std::string(homeDirectory);
}

std::optional<AppTrashHelperErrorCode> AppTrashHelperPathPolicy::validate(std::string_view path,
                                                                          std::string_view homeDirectory) {
  if (auto invalid = checkForm(path)) {
    return invalid;
  }
  const std::string foldedPath = folded(path);
  if (foldedPath.starts_with("/applications/")) {
    const bool isBundle = foldedPath.ends_with(".app");
    const bool isProtected = std::find(protectedApplications.begin(), protectedApplications.end(), foldedPath) !=
                             protectedApplications.end();
    if (isBundle && !isProtected) {
      return std::nullopt;
    }
    return AppTrashHelperErrorCode::dangerousPath;
  }
  if (const auto home = standardisedHome(homeDirectory); home && path.starts_with(*home + "/Library/")) {
    return std::nullopt;
  }
  for (const std::string_view prefix : systemLibraryPrefixes) {
    if (path.starts_with(prefix)) {
      return std::nullopt;
    }
  }
  if (path.starts_with("/private/var/db/receipts/")) {
    return std::nullopt;
  }
  return AppTrashHelperErrorCode::dangerousPath;
}

std::optional<AppTrashHelperErrorCode> AppTrashHelperPathPolicy::validateLinux(std::string_view path,
                                                                               std::string_view homeDirectory,
                                                                               const DpkgFileListIndex* packageFiles) {
  if (auto invalid = checkForm(path)) {
    return invalid;
  }
  bool allowed = false;
  if (const auto home = standardisedHome(homeDirectory); home && *home != "/") {
    for (const std::string_view prefix : linuxHomePrefixes) {
      allowed = allowed || path.starts_with(*home + std::string(prefix));
    }
  }
  for (const std::string_view prefix : linuxSystemPrefixes) {
    allowed = allowed || path.starts_with(prefix);
  }
  if (!allowed) {
    return AppTrashHelperErrorCode::dangerousPath;
  }
  if (packageFiles && (!packageFiles->isComplete() || packageFiles->ownsOrHolds(path))) {
    return AppTrashHelperErrorCode::dangerousPath;
  }
  return std::nullopt;
}

bool AppTrashHelperPathPolicy::requiresAuthorization(std::string_view path, std::string_view homeDirectory) {
  const auto home = standardisedHome(homeDirectory);
  if (!home || *home == "/" || !isNormalisedAbsolutePath(path)) {
    return true;
  }
  return !path.starts_with(*home + "/");
}

} // namespace quaymark
