#include "AppTrashHelperService.hpp"

#include "AppTrashHelperConstants.hpp"
#include "AppTrashHelperFileDescriptor.hpp"
#include "AppTrashHelperPathPolicy.hpp"
#include "AppTrashHelperRemovalRule.hpp"
#include "AppTrashHelperTrashInfo.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <expected>
#include <utility>

namespace quaymark {
namespace {

constexpr std::uint64_t resolveBeneathWithoutLinks = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;

constexpr std::string_view messageUnknownUser = "无法确认当前用户，后台卸载服务已停止操作。";
constexpr std::string_view messageDangerous = "这是系统关键位置，后台卸载服务拒绝删除。";
constexpr std::string_view messageInvalid = "文件路径不安全，后台卸载服务拒绝删除。";
constexpr std::string_view messageMissing = "文件已经不存在。";
constexpr std::string_view messageLink = "路径中包含符号链接，为防止删错文件已停止。";
constexpr std::string_view messageChanged = "文件路径在检查期间发生了变化，为防止删错文件已停止。";
constexpr std::string_view messageImmutable = "文件带有不可变标记，请先移除锁定标记。";
constexpr std::string_view messageTrashUnsafe = "无法安全打开当前用户的废纸篓。";
constexpr std::string_view messageNotAuthorised = "移动这个位置需要管理员授权。";
constexpr std::string_view messageNotOwned = "这个项目含有不属于当前用户的内容，需要管理员授权才能移到废纸篓。";
constexpr std::string_view messageOtherDisk = "这个位置和废纸篓不在同一个磁盘，无法安全移动。";
constexpr std::string_view messageCollision = "废纸篓中出现了同名文件，请稍后重试。";
constexpr std::string_view messageBusy = "文件正在使用，请退出相关 App 后重试。";

AppTrashHelperMoveResult failed(AppTrashHelperErrorCode code, std::string_view message) {
  return AppTrashHelperMoveResult{false, std::nullopt, code, std::string(message)};
}

// openat2 beneath `folderFd`; the descriptor, or -errno.
int openBeneath(int folderFd, const std::string& relative, std::uint64_t flags) {
  struct open_how how {};
  how.flags = flags | O_CLOEXEC;
  how.resolve = resolveBeneathWithoutLinks;
  const long fd = ::syscall(SYS_openat2, folderFd, relative.c_str(), &how, sizeof how);
  return fd >= 0 ? static_cast<int>(fd) : -errno;
}

// A failed open on the way to the item: links and missing pieces are told apart.
AppTrashHelperMoveResult openFailure(int error) {
  if (error == EXDEV) {
    return failed(AppTrashHelperErrorCode::invalidPath, messageInvalid);
  }
  return AppTrashHelperService::failureResult(error);
}

std::optional<std::string> realPathOf(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::array<char, 2 * AppTrashHelperConstants::kMaxPathBytes> buffer{};
  const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
    return std::nullopt;
  }
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// The Trash's two folders, opened and checked.
struct TrashFolders {
  AppTrashHelperFileDescriptor files;
  AppTrashHelperFileDescriptor info;
  dev_t device = 0;
};

// Whether a folder only the user may write to: the Trash's own folders admit no group either,
// the folders above them the user's group (a private group where the umask is 002).
enum class FolderWriters { userOnly, userAndGroup };

bool isSafeFolderOf(const struct ::stat& status, uid_t uid, FolderWriters writers) {
  const mode_t forbidden = writers == FolderWriters::userOnly ? (S_IWGRP | S_IWOTH) : S_IWOTH;
  return S_ISDIR(status.st_mode) && status.st_uid == uid && (status.st_mode & forbidden) == 0;
}

// The user's own folder `name` in `parentFd`, made 0700 and given to the user when missing.
std::expected<AppTrashHelperFileDescriptor, int> openOwnedFolder(int parentFd, const char* name,
                                                                 const AppTrashHelperUser& user, FolderWriters writers) {
  bool made = false;
  int fd = openBeneath(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd == -ENOENT) {
    if (::mkdirat(parentFd, name, S_IRWXU) == 0) {
      made = true;
    } else if (errno != EEXIST) {
      return std::unexpected(errno);
    }
    fd = openBeneath(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  }
  if (fd < 0) {
    return std::unexpected(-fd);
  }
  AppTrashHelperFileDescriptor folder(fd);
  struct ::stat status {};
  if (::fstat(folder.get(), &status) != 0) {
    return std::unexpected(errno);
  }
  if (made && status.st_uid == ::geteuid() && status.st_uid != user.uid) {
    if (::fchown(folder.get(), user.uid, user.gid) != 0 || ::fstat(folder.get(), &status) != 0) {
      return std::unexpected(errno);
    }
  }
  if (!isSafeFolderOf(status, user.uid, writers)) {
    return std::unexpected(EPERM);
  }
  return folder;
}

// ~/.local/share/Trash/{files,info}, each the user's own folder.
std::expected<TrashFolders, AppTrashHelperMoveResult> openTrash(int rootFd, const AppTrashHelperUser& user,
                                                                const std::string& home) {
  const auto unsafe = failed(AppTrashHelperErrorCode::permissionDenied, messageTrashUnsafe);
  const int homeFd = openBeneath(rootFd, home.substr(1), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (homeFd < 0) {
    return std::unexpected(unsafe);
  }
  AppTrashHelperFileDescriptor folder(homeFd);
  struct ::stat status {};
  if (::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != user.uid) {
    return std::unexpected(unsafe);
  }
  for (const auto& [name, writers] : {std::pair{".local", FolderWriters::userAndGroup},
                                      std::pair{"share", FolderWriters::userAndGroup},
                                      std::pair{"Trash", FolderWriters::userOnly}}) {
    auto next = openOwnedFolder(folder.get(), name, user, writers);
    if (!next) {
      return std::unexpected(unsafe);
    }
    folder = std::move(*next);
  }
  auto files = openOwnedFolder(folder.get(), "files", user, FolderWriters::userOnly);
  auto info = openOwnedFolder(folder.get(), "info", user, FolderWriters::userOnly);
  if (!files || !info || ::fstat(files->get(), &status) != 0) {
    return std::unexpected(unsafe);
  }
  return TrashFolders{std::move(*files), std::move(*info), status.st_dev};
}

// "Foo.app", "Foo 2.app", "Foo 3.app"; "README 2"; "archive.tar 2.gz"; ".hidden 2".
std::string candidateName(const std::string& name, std::size_t number) {
  if (number < 2) {
    return name;
  }
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    return name + " " + std::to_string(number);
  }
  return name.substr(0, dot) + " " + std::to_string(number) + name.substr(dot);
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string systemErrorText(int error) {
  std::array<char, 256> buffer{};
  return ::strerror_r(error, buffer.data(), buffer.size());
}

} // namespace

AppTrashHelperService::AppTrashHelperService(uid_t userID, AppTrashHelperServiceSettings settings)
    : m_userID(userID), m_settings(std::move(settings)) {}

std::int64_t AppTrashHelperService::healthCheck() const {
  return AppTrashHelperConstants::protocolVersion;
}

AppTrashHelperMoveResult AppTrashHelperService::failureResult(int error) {
  switch (error) {
  case EPERM: return failed(AppTrashHelperErrorCode::permissionDenied, "系统保护阻止了这次删除。");
  case EACCES: return failed(AppTrashHelperErrorCode::permissionDenied, "系统拒绝访问这个文件。");
  case EAGAIN: return failed(AppTrashHelperErrorCode::busy, "文件尚未准备好，请稍后重试。");
  case EBUSY:
  case ETXTBSY: return failed(AppTrashHelperErrorCode::busy, messageBusy);
  case EEXIST:
  case ENOTEMPTY: return failed(AppTrashHelperErrorCode::collision, messageCollision);
  case EXDEV: return failed(AppTrashHelperErrorCode::io, messageOtherDisk);
  case ELOOP: return failed(AppTrashHelperErrorCode::symbolicLink, messageLink);
  case ENOENT:
  case ENOTDIR: return failed(AppTrashHelperErrorCode::missing, messageMissing);
  default: return failed(AppTrashHelperErrorCode::io, "没能移到废纸篓：" + systemErrorText(error));
  }
}

AppTrashHelperMoveResult AppTrashHelperService::moveToTrash(std::string_view requestedPath) {
  const auto user = m_settings.lookUpUser ? m_settings.lookUpUser(m_userID) : std::nullopt;
  const auto home = user ? AppTrashHelperPathPolicy::standardisedHome(user->home) : std::nullopt;
  if (!user || !home || *home == "/") {
    return failed(AppTrashHelperErrorCode::permissionDenied, messageUnknownUser);
  }
  const auto refusal = [](AppTrashHelperErrorCode code) {
    return failed(code, code == AppTrashHelperErrorCode::dangerousPath ? messageDangerous : messageInvalid);
  };
  const DpkgFileListIndex* packages = m_settings.packageFiles.get();
  const bool packagesKnown = packages != nullptr;
  const auto checkPolicy = [&](std::string_view path) -> std::optional<AppTrashHelperErrorCode> {
    if (auto code = AppTrashHelperPathPolicy::validateLinux(path, *home, packages)) {
      return code;
    }
    if (!packagesKnown && AppTrashHelperPathPolicy::requiresAuthorization(path, *home)) {
      return AppTrashHelperErrorCode::dangerousPath;
    }
    return std::nullopt;
  };
  if (auto code = checkPolicy(requestedPath)) {
    return refusal(*code);
  }
  const std::string path(requestedPath);
  const std::size_t slash = path.rfind('/');
  const std::string parentRelative = slash == 0 ? std::string(".") : path.substr(1, slash - 1);
  const std::string leaf = path.substr(slash + 1);

  const int parentFd = openBeneath(m_settings.rootDirectoryFd, parentRelative, O_PATH | O_DIRECTORY);
  if (parentFd < 0) {
    return openFailure(-parentFd);
  }
  const AppTrashHelperFileDescriptor parent(parentFd);
  const int itemFd = openBeneath(parent.get(), leaf, O_PATH | O_NOFOLLOW);
  if (itemFd < 0) {
    return openFailure(-itemFd);
  }
  const AppTrashHelperFileDescriptor item(itemFd);
  struct ::statx itemStatus {};
  if (::statx(item.get(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &itemStatus) != 0) {
    return failureResult(errno);
  }
  if (S_ISLNK(itemStatus.stx_mode)) {
    return failed(AppTrashHelperErrorCode::symbolicLink, messageLink);
  }
  constexpr std::uint64_t lockedAttributes = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  if ((itemStatus.stx_attributes & itemStatus.stx_attributes_mask & lockedAttributes) != 0) {
    return failed(AppTrashHelperErrorCode::immutable, messageImmutable);
  }
  if ((itemStatus.stx_attributes & itemStatus.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    return failed(AppTrashHelperErrorCode::busy, messageBusy);
  }
  if (!S_ISREG(itemStatus.stx_mode) && !S_ISDIR(itemStatus.stx_mode)) {
    return failed(AppTrashHelperErrorCode::dangerousPath, messageDangerous);
  }

  // The opened item's real path, seen from the root, is the one the policy allowed.
  const auto rootReal = realPathOf(m_settings.rootDirectoryFd);
  const auto itemReal = realPathOf(item.get());
  if (!rootReal || !itemReal) {
    return failed(AppTrashHelperErrorCode::io, "没能确认文件的实际位置。");
  }
  const std::string rootPrefix = *rootReal == "/" ? std::string() : *rootReal;
  if (!itemReal->starts_with(rootPrefix) || itemReal->substr(rootPrefix.size()) != path) {
    return failed(AppTrashHelperErrorCode::symbolicLink, messageChanged);
  }
  const std::string realPath = itemReal->substr(rootPrefix.size());
  if (auto code = checkPolicy(realPath)) {
    return refusal(*code);
  }
  const auto authorised = [&] { return m_settings.authorize && m_settings.authorize(realPath); };
  if (AppTrashHelperPathPolicy::requiresAuthorization(realPath, *home)) {
    if (!authorised()) {
      return failed(AppTrashHelperErrorCode::permissionDenied, messageNotAuthorised);
    }
  } else if (!AppTrashHelperRemovalRule(*user).requesterCouldMove(parent.get(), item.get()) && !authorised()) {
    return failed(AppTrashHelperErrorCode::notOwnedByRequester, messageNotOwned);
  }

  auto trash = openTrash(m_settings.rootDirectoryFd, *user, *home);
  if (!trash) {
    return trash.error();
  }
  if (makedev(itemStatus.stx_dev_major, itemStatus.stx_dev_minor) != trash->device) {
    return failed(AppTrashHelperErrorCode::io, messageOtherDisk);
  }
  if (m_settings.beforeRename) {
    m_settings.beforeRename();
  }

  const std::string filesPath = *home + "/.local/share/Trash/files/";
  const std::string info = appTrashHelperTrashInfoText(path, m_settings.now ? m_settings.now() : std::time(nullptr));
  for (std::size_t number = 1; number <= maximumNameAttempts; ++number) {
    const std::string candidate = candidateName(leaf, number);
    if (filesPath.size() + candidate.size() > AppTrashHelperConstants::kMaxPathBytes) {
      return failureResult(ENAMETOOLONG);
    }
    const std::string infoName = candidate + ".trashinfo";
    AppTrashHelperFileDescriptor reservation(
        ::openat(trash->info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!reservation.isOpen()) {
      if (errno == EEXIST) {
        continue;
      }
      return failureResult(errno);
    }
    struct ::stat reservationStatus {};
    const bool written = ::fstat(reservation.get(), &reservationStatus) == 0 &&
                         (reservationStatus.st_uid == user->uid ||
                          ::fchown(reservation.get(), user->uid, user->gid) == 0) &&
                         writeAll(reservation.get(), info);
    reservation.reset();
    if (!written) {
      const int error = errno;
      ::unlinkat(trash->info.get(), infoName.c_str(), 0);
      return failureResult(error == 0 ? EIO : error);
    }
    if (::renameat2(parent.get(), leaf.c_str(), trash->files.get(), candidate.c_str(), RENAME_NOREPLACE) != 0) {
      const int error = errno;
      ::unlinkat(trash->info.get(), infoName.c_str(), 0);
      if (error == EEXIST) {
        continue;
      }
      return failureResult(error);
    }
    // What was moved must be the item checked, through the descriptor the checks used. Anything
    // else put in its place meanwhile stays where the rename took it, unchanged: moving it back
    // could plant in that folder what someone put into the user's Trash.
    struct ::stat moved {};
    struct ::stat checked {};
    if (::fstatat(trash->files.get(), candidate.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstat(item.get(), &checked) != 0 || moved.st_dev != checked.st_dev || moved.st_ino != checked.st_ino) {
      if (m_settings.journal) {
        m_settings.journal("the item moved to " + appTrashHelperJournalQuoted(filesPath + candidate) +
                           " is not the one checked; nothing about it was changed");
      }
      return failed(AppTrashHelperErrorCode::symbolicLink, messageChanged);
    }
    if (m_settings.ownership) {
      AppTrashHelperOwnershipAdopter(*m_settings.ownership).adopt(item.get(), trash->device, user->uid, user->gid);
    }
    return AppTrashHelperMoveResult{true, filesPath + candidate, AppTrashHelperErrorCode::none, {}};
  }
  return failed(AppTrashHelperErrorCode::collision, messageCollision);
}

AppTrashHelperReply AppTrashHelperService::handle(const AppTrashHelperRequest& request) {
  AppTrashHelperReply reply;
  std::string operation;
  if (request.operation == AppTrashHelperOperation::healthCheck) {
    operation = "healthCheck";
    reply = appTrashHelperHealthReply(request.id, healthCheck());
  } else {
    operation = "trashItem";
    auto result = moveToTrash(request.path);
    reply = result.success
                ? AppTrashHelperReply{request.id, true, std::move(*result.destinationPath), AppTrashHelperErrorCode::none, {}}
                : appTrashHelperFailureReply(request.id, result.errorCode, result.message);
  }
  if (m_settings.journal) {
    std::string line = "request=" + std::to_string(request.id) + " uid=" + std::to_string(m_userID) +
                       " operation=" + operation;
    if (request.operation == AppTrashHelperOperation::trashItem) {
      line += " path=" + appTrashHelperJournalQuoted(request.path);
    }
    line += " result=" + std::string(appTrashHelperErrorCodeName(reply.errorCode));
    if (reply.ok && !reply.trashedPath.empty()) {
      line += " destination=" + appTrashHelperJournalQuoted(reply.trashedPath);
    }
    m_settings.journal(line);
  }
  return reply;
}

std::string appTrashHelperJournalQuoted(std::string_view text) {
  std::string out = "\"";
  for (const char character : text) {
    const auto byte = static_cast<unsigned char>(character);
    if (character == '"' || character == '\\') {
      out.push_back('\\');
      out.push_back(character);
    } else if (byte < 0x20 || byte == 0x7F) {
      std::array<char, 5> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\x%02X", byte);
      out += escaped.data();
    } else {
      out.push_back(character);
    }
  }
  out.push_back('"');
  return out;
}

} // namespace quaymark
