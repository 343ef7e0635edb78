#pragma once

#include "AppTrashHelperErrorCode.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quaymark {

class DpkgFileListIndex;

// An application the system lists: a desktop entry in one of root's applications folders and the
// program it runs.
struct AppTrashHelperInstalledApplication {
  std::string entry;
  // As the entry's Exec names it, and its real path (empty when it could not be resolved).
  std::string program;
  std::string realProgram;

  friend bool operator==(const AppTrashHelperInstalledApplication&, const AppTrashHelperInstalledApplication&) = default;
};

// Which paths the root helper may move into a user's Trash. Pure: no file is looked at.
struct AppTrashHelperPathPolicy {
  // The table of a macOS system: applications, the user's and the system's Library folders,
  // receipts. Deny names are compared after case folding, as that file system folds case.
  [[nodiscard]] static std::optional<AppTrashHelperErrorCode> validate(std::string_view path,
                                                                       std::string_view homeDirectory);

  // The table of this system: the user's XDG and application folders, /opt, /usr/local and the
  // system's autostart folder, never one of those folders itself. With `packageFiles`, nothing
  // a package's file list names or a folder that holds such a file.
  [[nodiscard]] static std::optional<AppTrashHelperErrorCode>
  validateLinux(std::string_view path, std::string_view homeDirectory, const DpkgFileListIndex* packageFiles);

  // Whether a folder at `path` may move. Under /usr/local every folder is the hierarchy's, shared
  // by the system's layout, its packages and the administrator: only files an application
  // installed there move, never a folder. Under /opt an application's install folder moves.
  [[nodiscard]] static bool allowsFolder(std::string_view path);

  // Under /opt and /usr/local, whether `path` is an installed application's own: its entry, the
  // program it runs, or its install folder and what that holds. The install folder is the first
  // folder on the way from /opt or /usr/local to the program (or its real path) that is not one
  // of the hierarchy's shared folders, so never /opt, /usr/local/share or a folder no application
  // runs from. True for any path elsewhere.
  [[nodiscard]] static bool isApplicationsOwn(std::string_view path,
                                              std::span<const AppTrashHelperInstalledApplication> applications);

  // Whether moving `path` needs the administrator's authorisation: it is outside the home.
  [[nodiscard]] static bool requiresAuthorization(std::string_view path, std::string_view homeDirectory);

  // Steps shared by both tables: absolute, not "/", no "." or ".." or empty piece, no trailing
  // "/", no control character, well-formed UTF-8.
  [[nodiscard]] static bool isNormalisedAbsolutePath(std::string_view path);

  // `homeDirectory` without trailing slashes when it is a normalised absolute path, else none.
  [[nodiscard]] static std::optional<std::string> standardisedHome(std::string_view homeDirectory);
};

} // namespace quaymark
