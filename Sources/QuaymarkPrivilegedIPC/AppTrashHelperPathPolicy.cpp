#include "AppTrashHelperPathPolicy.hpp"

#include "AppTrashHelperText.hpp"
#include "DpkgFileListIndex.hpp"

#include <algorithm>
#include <array>
#include <vector>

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
// Where only an application's own items move.
constexpr std::array<std::string_view, 2> applicationTops = {"/opt/", "/usr/local/"};

// The folders of a standard hierarchy (below /usr/local, /opt and ~/.local) that every install
// there shares, relative to the hierarchy's top: refused as themselves, what they hold may move.
constexpr auto sharedHierarchyFolders = std::to_array<std::string_view>({
    "bin", "doc", "etc", "games", "include", "info", "lib", "lib32", "lib64", "libx32", "libexec", "man", "sbin",
    "share", "src", "var",
    "etc/bash_completion.d", "etc/dbus-1", "etc/dbus-1/system.d", "etc/fonts", "etc/ld.so.conf.d", "etc/polkit-1",
    "etc/profile.d", "etc/systemd", "etc/systemd/system", "etc/systemd/user", "etc/udev", "etc/udev/rules.d",
    "etc/xdg", "etc/xdg/autostart",
    "include/x86_64-linux-gnu",
    "lib/aarch64-linux-gnu", "lib/cmake", "lib/firmware", "lib/girepository-1.0", "lib/modules", "lib/node_modules",
    "lib/perl", "lib/perl5", "lib/pkgconfig", "lib/python3", "lib/python3/dist-packages", "lib/site_ruby",
    "lib/systemd", "lib/systemd/system", "lib/systemd/user", "lib/udev", "lib/udev/rules.d",
    "lib/x86_64-linux-gnu", "lib64/pkgconfig",
    "share/aclocal", "share/appdata", "share/applications", "share/bash-completion",
    "share/bash-completion/completions", "share/ca-certificates", "share/cmake", "share/dbus-1",
    "share/dbus-1/services", "share/dbus-1/system-services", "share/dbus-1/system.d", "share/doc", "share/emacs",
    "share/emacs/site-lisp", "share/fish", "share/fish/vendor_completions.d", "share/fonts", "share/fonts/opentype",
    "share/fonts/truetype", "share/games", "share/gir-1.0", "share/glib-2.0", "share/glib-2.0/schemas",
    "share/gnome-shell", "share/gnome-shell/extensions", "share/gnome-shell/search-providers", "share/gtk-doc",
    "share/gtk-doc/html", "share/help", "share/icons", "share/icons/hicolor", "share/info", "share/java",
    "share/kservices5", "share/locale", "share/man", "share/metainfo", "share/mime", "share/mime/packages",
    "share/perl", "share/perl5", "share/pixmaps", "share/pkgconfig", "share/plasma", "share/polkit-1",
    "share/polkit-1/actions", "share/polkit-1/rules.d", "share/sounds", "share/systemd", "share/themes",
    "share/thumbnailers", "share/vim", "share/vim/vimfiles", "share/wayland-sessions", "share/xdg-desktop-portal",
    "share/xsessions", "share/zsh", "share/zsh/site-functions", "share/zsh/vendor-completions",
});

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

// The pieces of a relative path ("share/man/man1" gives share, man, man1).
std::vector<std::string_view> piecesOf(std::string_view relative) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= relative.size()) {
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    pieces.push_back(relative.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// "man1", "man3pm", "mann": a manual section's folder, never a page ("man.1", "manage.1").
bool isManualSection(std::string_view name) {
  if (name.size() < 4 || !name.starts_with("man") || !((name[3] >= '0' && name[3] <= '9') || name[3] == 'n')) {
    return false;
  }
  return std::all_of(name.begin() + 4, name.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// "python3.11": an interpreter's versioned library folder.
bool isPythonFolder(std::string_view name) {
  if (!name.starts_with("python3.") || name.size() == 8) {
    return false;
  }
  return std::all_of(name.begin() + 8, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `relative` (below a hierarchy's top) names one of its shared folders: the table above,
// the manual's sections and languages, the message catalogues' languages, hicolor's sizes and
// contexts, and Python's versioned folders.
bool isSharedHierarchyFolder(std::string_view relative) {
  if (std::find(sharedHierarchyFolders.begin(), sharedHierarchyFolders.end(), relative) != sharedHierarchyFolders.end()) {
    return true;
  }
  std::vector<std::string_view> pieces = piecesOf(relative);
  if (pieces.size() >= 2 && pieces[0] == "share" && pieces[1] == "man") {
    pieces.erase(pieces.begin());
  }
  if (pieces.size() >= 2 && pieces[0] == "man") {
    // man/<section or language>, man/<language>/<section>: a page always has a dot.
    return (pieces.size() == 2 && pieces[1].find('.') == std::string_view::npos) ||
           (pieces.size() == 3 && !isManualSection(pieces[1]) && isManualSection(pieces[2]));
  }
  if (pieces.size() >= 3 && pieces[0] == "share" && pieces[1] == "locale") {
    return pieces.size() == 3 || (pieces.size() == 4 && pieces[3] == "LC_MESSAGES");
  }
  if (pieces.size() >= 4 && pieces[0] == "share" && pieces[1] == "icons" && pieces[2] == "hicolor") {
    return pieces.size() <= 5;
  }
  if (pieces.size() >= 2 && (pieces[0] == "lib" || pieces[0] == "lib64") && isPythonFolder(pieces[1])) {
    return pieces.size() == 2 || (pieces.size() == 3 && (pieces[2] == "dist-packages" || pieces[2] == "site-packages"));
  }
  return false;
}

// Folders of the home the desktop itself keeps: refused as themselves; the Trash and all it holds.
bool isDesktopFolderOfHome(std::string_view relative) {
  if (relative == ".local/share/Trash" || relative.starts_with(".local/share/Trash/")) {
    return true;
  }
  constexpr std::array<std::string_view, 4> folders = {".config/autostart", ".config/systemd", ".config/systemd/user",
                                                       ".config/environment.d"};
  return std::find(folders.begin(), folders.end(), relative) != folders.end();
}

// Whether the path is one of the shared folders of /usr/local, /opt or the home.
bool isSharedFolder(std::string_view path, const std::optional<std::string>& home) {
  for (const std::string_view top : {std::string_view("/usr/local/"), std::string_view("/opt/")}) {
    if (path.starts_with(top) && isSharedHierarchyFolder(path.substr(top.size()))) {
      return true;
    }
  }
  if (home && *home != "/" && path.starts_with(*home + "/")) {
    const std::string_view relative = path.substr(home->size() + 1);
    if (isDesktopFolderOfHome(relative)) {
      return true;
    }
    if (relative.starts_with(".local/") && isSharedHierarchyFolder(relative.substr(7))) {
      return true;
    }
  }
  return false;
}

// The install folder of a program below /opt or /usr/local: the first folder on its way that is not
// a shared one; none when every folder above it is shared (as /usr/local/bin/foo's).
// Whether the folder below /opt is one of a standard hierarchy's below some folder above it
// ("/opt/App/bin", "/opt/App/lib/x86_64-linux-gnu").
bool isSharedBelowOpt(std::string_view folder) {
  for (std::size_t slash = folder.find('/', 1); slash != std::string_view::npos && slash < folder.size();
       slash = folder.find('/', slash + 1)) {
    if (isSharedHierarchyFolder(folder.substr(slash + 1))) {
      return true;
    }
  }
  return false;
}

std::optional<std::string_view> installFolderOf(std::string_view program) {
  if (checkForm(program).has_value()) {
    return std::nullopt;
  }
  // Under /opt a vendor's folder may hold several applications: an application's own is the
  // folder that holds its program, above the hierarchy folders it stands in (/opt/App/bin/app:
  // /opt/App; /opt/google/chrome/chrome: /opt/google/chrome, not /opt/google).
  constexpr std::string_view opt = "/opt/";
  if (program.starts_with(opt)) {
    std::string_view folder = program.substr(0, program.rfind('/'));
    while (folder.size() > opt.size() - 1) {
      if (!isSharedBelowOpt(folder)) {
        return folder;
      }
      folder = folder.substr(0, folder.rfind('/'));
    }
    return std::nullopt;
  }
  for (const std::string_view top : applicationTops) {
    if (!program.starts_with(top)) {
      continue;
    }
    for (std::size_t slash = program.find('/', top.size()); slash != std::string_view::npos;
         slash = program.find('/', slash + 1)) {
      if (!isSharedHierarchyFolder(program.substr(top.size(), slash - top.size()))) {
        return program.substr(0, slash);
      }
    }
  }
  return std::nullopt;
}

bool isInside(std::string_view path, std::string_view folder) {
  return path == folder || (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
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
  if (!allowed || isSharedFolder(path, standardisedHome(homeDirectory))) {
    return AppTrashHelperErrorCode::dangerousPath;
  }
  if (packageFiles && (!packageFiles->isComplete() || packageFiles->ownsOrHolds(path))) {
    return AppTrashHelperErrorCode::dangerousPath;
  }
  return std::nullopt;
}

bool AppTrashHelperPathPolicy::isApplicationsOwn(std::string_view path,
                                                 std::span<const AppTrashHelperInstalledApplication> applications) {
  if (std::none_of(applicationTops.begin(), applicationTops.end(),
                   [&](std::string_view top) { return path.starts_with(top) || path == top.substr(0, top.size() - 1); })) {
    return true;
  }
  return std::any_of(applications.begin(), applications.end(), [&](const AppTrashHelperInstalledApplication& application) {
    if (path == application.entry || path == application.program || path == application.realProgram) {
      return true;
    }
    for (const std::string_view program : {std::string_view(application.program), std::string_view(application.realProgram)}) {
      if (const auto folder = installFolderOf(program); folder && isInside(path, *folder)) {
        return true;
      }
    }
    return false;
  });
}

bool AppTrashHelperPathPolicy::allowsFolder(std::string_view path) {
  return !path.starts_with("/usr/local/");
}

bool AppTrashHelperPathPolicy::requiresAuthorization(std::string_view path, std::string_view homeDirectory) {
  const auto home = standardisedHome(homeDirectory);
  if (!home || *home == "/" || !isNormalisedAbsolutePath(path)) {
    return true;
  }
  return !path.starts_with(*home + "/");
}

} // namespace quaymark
