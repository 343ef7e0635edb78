#include "AppTrashHelperService.hpp"

#include "AppTrashHelperConstants.hpp"
#include "AppTrashHelperFileDescriptor.hpp"
#include "AppTrashHelperPathPolicy.hpp"
#include "AppTrashHelperThreadIdentity.hpp"
#include "AppTrashHelperTrashFolders.hpp"
#include "AppTrashHelperTrashInfo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <expected>
#include <utility>

namespace quaymark {
namespace {

using app_trash_helper::TrashFolders;
using app_trash_helper::candidateName;
using app_trash_helper::openBeneath;
using app_trash_helper::openBeneathWithin;
using app_trash_helper::openTrash;
using app_trash_helper::realPathOf;
using app_trash_helper::reserveTrashInfo;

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
constexpr std::string_view messageGroupPutBack = "没能把项目交给当前用户的组，已把它放回原处。";
constexpr std::string_view messageNotRecorded = "没能记下这次移动，为防止文件丢失已停止。";
constexpr std::string_view messageGroupInTrash = "没能把项目交给当前用户的组，它已在废纸篓中，但没能放回原处。";
constexpr std::string_view messageGivenUp = "文件系统太久没有回应，这次请求已经放弃，没有移动任何文件。";
constexpr std::string_view messageTooManyStuck = "还有请求在等待没有回应的文件系统，请稍后重试。";

AppTrashHelperMoveResult failed(AppTrashHelperErrorCode code, std::string_view message) {
  return AppTrashHelperMoveResult{false, std::nullopt, code, std::string(message)};
}
// A failed open on the way to the item: links and missing pieces are told apart.
AppTrashHelperMoveResult openFailure(int error) {
  if (error == EXDEV) {
    return failed(AppTrashHelperErrorCode::invalidPath, messageInvalid);
  }
  // On a file system the Trash is not reached through: nothing was looked up there.
  if (error == EREMOTE) {
    return failed(AppTrashHelperErrorCode::io, messageOtherDisk);
  }
  return AppTrashHelperService::failureResult(error);
}

std::string systemErrorText(int error) {
  std::array<char, 256> buffer{};
  return ::strerror_r(error, buffer.data(), buffer.size());
}

// The policy's refusal of a path, before or after it was opened: always before polkit is asked.
std::optional<AppTrashHelperErrorCode> policyRefusal(std::string_view path, const std::string& home,
                                                     const AppTrashHelperServiceSettings& settings) {
  const DpkgFileListIndex* packages = settings.packageFiles.get();
  if (auto code = AppTrashHelperPathPolicy::validateLinux(path, home, packages)) {
    return code;
  }
  if (packages == nullptr && AppTrashHelperPathPolicy::requiresAuthorization(path, home)) {
    return AppTrashHelperErrorCode::dangerousPath;
  }
  const std::span<const AppTrashHelperInstalledApplication> applications =
      settings.applications ? std::span<const AppTrashHelperInstalledApplication>(*settings.applications)
                            : std::span<const AppTrashHelperInstalledApplication>();
  if (!AppTrashHelperPathPolicy::isApplicationsOwn(path, applications)) {
    return AppTrashHelperErrorCode::dangerousPath;
  }
  return std::nullopt;
}

AppTrashHelperMoveResult gaveUp() {
  return failed(AppTrashHelperErrorCode::busy, messageGivenUp);
}

AppTrashHelperMoveResult refusalResult(AppTrashHelperErrorCode code) {
  return failed(code, code == AppTrashHelperErrorCode::dangerousPath ? messageDangerous : messageInvalid);
}
// One move, on a thread whose identity is the requester's: the kernel judges every open,
// folder made and rename as the requester's own. Root's rights are taken back only after the
// administrator's yes, for this item, and then the item goes through a staging folder of root's.
class TrashMove {
public:
  TrashMove(const AppTrashHelperServiceSettings& settings, const AppTrashHelperUser& user, const std::string& home,
            std::string path)
      : m_settings(settings), m_user(user), m_home(home), m_path(std::move(path)) {}

  AppTrashHelperMoveResult run() {
    AppTrashHelperMoveResult result = runChecked();
    if (!m_record.empty()) {
      step(8);
      if (!m_keepRecord) {
        m_settings.stagedMoves->remove(m_record);
      }
    }
    return result;
  }

private:
  AppTrashHelperMoveResult runChecked() {
    if (!m_identity.becomeRequester(m_user)) {
      return failed(AppTrashHelperErrorCode::permissionDenied, messageUnknownUser);
    }
    const std::size_t slash = m_path.rfind('/');
    const std::string parentRelative = slash == 0 ? std::string(".") : m_path.substr(1, slash - 1);
    m_leaf = m_path.substr(slash + 1);

    // The Trash first, as the requester, as far as it stands (nothing made yet): the mounts it
    // is reached through are the only ones the item's look-up may enter.
    app_trash_helper::MountSet reached;
    std::optional<TrashFolders> trash = openTrash(m_settings.rootDirectoryFd, m_user, m_home, &reached, false);
    if (!goOn()) {
      return gaveUp();
    }
    const auto openItem = [&](int& parentFd, int& itemFd) {
      const app_trash_helper::MountSet& mounts = trash ? trash->mounts : reached;
      parentFd = openBeneathWithin(m_settings.rootDirectoryFd, parentRelative, O_PATH | O_DIRECTORY, mounts);
      // The item's folder itself a mount point of another file system: nothing in it was asked.
      parentFd = parentFd == -EBUSY ? -EREMOTE : parentFd;
      itemFd = parentFd >= 0 ? openBeneathWithin(parentFd, m_leaf, O_PATH | O_NOFOLLOW, mounts) : parentFd;
    };
    int parentFd = -1;
    int itemFd = -1;
    openItem(parentFd, itemFd);
    bool openedAsRoot = false;
    if (parentFd == -EACCES || itemFd == -EACCES) {
      // Behind a folder the requester may not search: opened with root's rights and checked,
      // and moved only after the administrator's yes for the entry so opened.
      if (parentFd >= 0) {
        ::close(parentFd);
      }
      if (!m_identity.becomeOwn()) {
        return failed(AppTrashHelperErrorCode::permissionDenied, messageUnknownUser);
      }
      openedAsRoot = true;
      openItem(parentFd, itemFd);
    }
    auto result = checkOpened(parentFd, itemFd);
    if (!result && !trash) {
      // Made where missing, as the requester.
      const bool asRoot = openedAsRoot;
      if (asRoot) {
        keepRequester();
      }
      trash = openTrash(m_settings.rootDirectoryFd, m_user, m_home);
      if (asRoot && !m_identity.becomeOwn()) {
        return failed(AppTrashHelperErrorCode::permissionDenied, messageUnknownUser);
      }
    }
    if (!result && !trash) {
      result = failed(AppTrashHelperErrorCode::permissionDenied, messageTrashUnsafe);
    }
    // Only a move within one file system is ever done: known before anyone is asked.
    if (!result && m_device != trash->device) {
      result = failed(AppTrashHelperErrorCode::io, messageOtherDisk);
    }
    if (result) {
      if (openedAsRoot) {
        keepRequester();
      }
      return *result;
    }
    m_outsideHome = AppTrashHelperPathPolicy::requiresAuthorization(m_path, m_home);
    if (m_settings.collectQuestion) {
      // Only what a set's one question names: nothing moves.
      if (openedAsRoot || m_outsideHome) {
        m_settings.collectQuestion(heldEntry());
      }
      if (openedAsRoot) {
        keepRequester();
      }
      return failed(AppTrashHelperErrorCode::permissionDenied, messageNotAuthorised);
    }
    if ((openedAsRoot || m_outsideHome) && !askAdministrator()) {
      return notAllowed(m_path);
    }
    if (!goOn()) {
      return gaveUp();
    }
    if (m_settings.beforeRename) {
      m_settings.beforeRename();
    }
    return moveInto(*trash);
  }

  // The checks of the opened item, all before the administrator could be asked: a failure, or
  // none when the item may go on. Takes the descriptors.
  std::optional<AppTrashHelperMoveResult> checkOpened(int parentFd, int itemFd) {
    if (parentFd < 0) {
      return openFailure(-parentFd);
    }
    m_parent.reset(parentFd);
    if (itemFd < 0) {
      return openFailure(-itemFd);
    }
    m_item.reset(itemFd);
    struct ::statx itemStatus {};
    if (::statx(m_item.get(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &itemStatus) != 0) {
      return AppTrashHelperService::failureResult(errno);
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
    m_device = makedev(itemStatus.stx_dev_major, itemStatus.stx_dev_minor);
    m_inode = itemStatus.stx_ino;
    m_owner = itemStatus.stx_uid;

    // The opened item's real path, seen from the root, is the one the policy allowed.
    const auto rootReal = realPathOf(m_settings.rootDirectoryFd);
    const auto itemReal = realPathOf(m_item.get());
    if (!rootReal || !itemReal) {
      return failed(AppTrashHelperErrorCode::io, "没能确认文件的实际位置。");
    }
    const std::string rootPrefix = *rootReal == "/" ? std::string() : *rootReal;
    if (!itemReal->starts_with(rootPrefix) || itemReal->substr(rootPrefix.size()) != m_path) {
      return failed(AppTrashHelperErrorCode::symbolicLink, messageChanged);
    }
    if (auto code = policyRefusal(m_path, m_home, m_settings)) {
      return refusalResult(*code);
    }
    if (S_ISDIR(itemStatus.stx_mode) && !AppTrashHelperPathPolicy::allowsFolder(m_path)) {
      return failed(AppTrashHelperErrorCode::dangerousPath, messageDangerous);
    }
    return std::nullopt;
  }

  bool goOn(bool commit = false) const { return !m_settings.mayGoOn || m_settings.mayGoOn(commit); }

  // Asks polkit as the helper itself about the entry the checks hold, naming the owner read from
  // its descriptor then; a yes leaves the thread with root's rights.
  bool askAdministrator() {
    if (!m_identity.becomeOwn()) {
      return false;
    }
    if (const auto before = m_settings.answeredBefore ? m_settings.answeredBefore(heldEntry()) : std::nullopt) {
      if (*before) {
        m_administrator = true;
        return true;
      }
      keepRequester();
      return false;
    }
    if (m_settings.beforeQuestion) {
      m_settings.beforeQuestion();
    }
    if (m_settings.administratorStep) {
      m_settings.administratorStep(0);
    }
    if (m_settings.authorize && m_settings.authorize(m_path, heldEntry().owner)) {
      m_administrator = true;
      return true;
    }
    keepRequester();
    return false;
  }

  // The entry the checks hold, its owner read through its descriptor now.
  AppTrashHelperHeldEntry heldEntry() const {
    AppTrashHelperHeldEntry entry{m_path, m_owner, m_device, m_inode};
    struct ::stat status {};
    if (::fstat(m_item.get(), &status) == 0 && status.st_dev == m_device && status.st_ino == m_inode) {
      entry.owner = status.st_uid;
    }
    return entry;
  }

  // Back to the requester's identity. A root thread the kernel would not give it back to would
  // go on with root's rights: that never continues.
  void keepRequester() const {
    if (!m_identity.becomeRequester(m_user)) {
      std::abort();
    }
  }

  AppTrashHelperMoveResult notAllowed(const std::string& path) const {
    return AppTrashHelperPathPolicy::requiresAuthorization(path, m_home)
               ? failed(AppTrashHelperErrorCode::permissionDenied, messageNotAuthorised)
               : failed(AppTrashHelperErrorCode::notOwnedByRequester, messageNotOwned);
  }

  // Runs `work` as the requester, also on the administrator's path; false when the identity
  // could not be changed.
  template <typename Work>
  bool asRequester(Work&& work) {
    if (m_administrator) {
      keepRequester();
    }
    work();
    return !m_administrator || m_identity.becomeOwn();
  }

  AppTrashHelperMoveResult moveInto(TrashFolders& trash) {
    const std::string filesPath = m_home + "/.local/share/Trash/files/";
    const std::time_t deletedAt = m_settings.now ? m_settings.now() : std::time(nullptr);
    const std::string info = appTrashHelperTrashInfoText(m_path, deletedAt);
    for (std::size_t number = 1; number <= AppTrashHelperService::maximumNameAttempts; ++number) {
      const std::string candidate = candidateName(m_leaf, number);
      if (filesPath.size() + candidate.size() > AppTrashHelperConstants::kMaxPathBytes) {
        return AppTrashHelperService::failureResult(ENAMETOOLONG);
      }
      const std::string infoName = candidate + ".trashinfo";
      // The administrator's path writes the move down before anything of it happens.
      if (m_administrator && !recordStaged(candidate, deletedAt)) {
        return failed(AppTrashHelperErrorCode::io, messageNotRecorded);
      }
      // From its reservation on, a move is finished, however long it takes.
      if (!goOn(true)) {
        return gaveUp();
      }
      int reserved = 0;
      if (!asRequester([&] { reserved = reserve(trash.info.get(), infoName, info); })) {
        return failed(AppTrashHelperErrorCode::permissionDenied, messageTrashUnsafe);
      }
      if (reserved == EEXIST) {
        continue;
      }
      if (reserved != 0) {
        return AppTrashHelperService::failureResult(reserved);
      }
      const auto dropReservation = [&] { (void)asRequester([&] { ::unlinkat(trash.info.get(), infoName.c_str(), 0); }); };
      int error = 0;
      if (!m_administrator) {
        error = ::renameat2(m_parent.get(), m_leaf.c_str(), trash.files.get(), candidate.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
        if (error == EACCES || error == EPERM) {
          // No reservation stays while the administrator is asked: after a yes the same name is
          // tried again, its record written before its reservation.
          dropReservation();
          if (!askAdministrator()) {
            return notAllowed(m_path);
          }
          --number;
          continue;
        }
      }
      if (m_administrator) {
        step(2);
        error = stagedMove(trash.files.get(), candidate);
      }
      if (error != 0) {
        dropReservation();
        if (error == EEXIST) {
          continue;
        }
        if (error == ESTALE) {
          return failed(AppTrashHelperErrorCode::symbolicLink, messageChanged);
        }
        return AppTrashHelperService::failureResult(error);
      }
      if (m_settings.afterRename) {
        m_settings.afterRename();
      }
      step(7);
      // What was moved must be the item checked, through the descriptor the checks used.
      struct ::stat moved {};
      if (::fstatat(trash.files.get(), candidate.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0 || moved.st_dev != m_device ||
          moved.st_ino != m_inode) {
        return notTheItemChecked(trash, candidate, infoName, deletedAt);
      }
      // The requester's own files take the requester's group, as the requester.
      AppTrashHelperOwnershipWalk walk;
      if (m_settings.ownership &&
          !asRequester([&] { walk = AppTrashHelperOwnershipAdopter(*m_settings.ownership).adopt(m_item.get(), trash.device, m_user.uid, m_user.gid); })) {
        walk.failed = 1;
      }
      if (walk.failed > 0) {
        // Not done as asked: the item goes back where it was.
        const bool back = ::renameat2(trash.files.get(), candidate.c_str(), m_parent.get(), m_leaf.c_str(), RENAME_NOREPLACE) == 0;
        if (back) {
          dropReservation();
        }
        if (m_settings.journal) {
          m_settings.journal("the group of " + std::to_string(walk.failed) + " entries of " + appTrashHelperJournalQuoted(m_path) +
                             " could not be changed; of the " + std::to_string(walk.restored + walk.notRestored) +
                             " changed before, " + std::to_string(walk.restored) + " were changed back; " +
                             (back ? "it was put back" : "it stays in the Trash"));
        }
        return failed(AppTrashHelperErrorCode::io, back ? messageGroupPutBack : messageGroupInTrash);
      }
      return AppTrashHelperMoveResult{true, filesPath + candidate, AppTrashHelperErrorCode::none, {}};
    }
    return failed(AppTrashHelperErrorCode::collision, messageCollision);
  }

  // The rename took another entry the requester put in the item's place: one they could have
  // moved themselves, and nothing about it changes. It goes back, as the requester; where its
  // name is taken again it stays, and its Trash information names where it really came from, so
  // that putting it back puts back what was moved.
  AppTrashHelperMoveResult notTheItemChecked(TrashFolders& trash, const std::string& candidate, const std::string& infoName,
                                             std::time_t deletedAt) {
    const std::string trashed = appTrashHelperJournalQuoted(m_home + "/.local/share/Trash/files/" + candidate);
    bool back = false;
    std::optional<std::string> origin;
    (void)asRequester([&] {
      back = ::renameat2(trash.files.get(), candidate.c_str(), m_parent.get(), m_leaf.c_str(), RENAME_NOREPLACE) == 0;
      if (back) {
        ::unlinkat(trash.info.get(), infoName.c_str(), 0);
        return;
      }
      origin = originOfMoved();
      const AppTrashHelperFileDescriptor entry(
          ::openat(trash.info.get(), infoName.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
      if (!origin || !entry.isOpen() || !writeAllTo(entry.get(), appTrashHelperTrashInfoText(*origin, deletedAt))) {
        origin.reset();
      }
    });
    if (m_settings.journal) {
      m_settings.journal("the item moved to " + trashed + " is not the one checked; " +
                         (back     ? std::string("it was put back")
                          : origin ? "it stays there, its Trash information naming " + appTrashHelperJournalQuoted(*origin)
                                   : std::string("it stays there, and where it came from could not be told")));
    }
    return failed(AppTrashHelperErrorCode::symbolicLink, messageChanged);
  }

  // The path, seen from the root, the rename took the entry from: the item's folder as it lies now.
  std::optional<std::string> originOfMoved() const {
    const auto rootReal = realPathOf(m_settings.rootDirectoryFd);
    const auto parentReal = realPathOf(m_parent.get());
    if (!rootReal || !parentReal || parentReal->ends_with(" (deleted)")) {
      return std::nullopt;
    }
    const std::string rootPrefix = *rootReal == "/" ? std::string() : *rootReal;
    if (!parentReal->starts_with(rootPrefix) || (parentReal->size() > rootPrefix.size() && (*parentReal)[rootPrefix.size()] != '/')) {
      return std::nullopt;
    }
    const std::string parent = parentReal->substr(rootPrefix.size());
    return (parent.empty() || parent == "/" ? std::string() : parent) + "/" + m_leaf;
  }

  static int reserve(int infoFd, const std::string& infoName, const std::string& info) {
    return reserveTrashInfo(infoFd, infoName, info);
  }

  // The deepest folder on the item's way that is the helper's own (root's), writable by no one
  // else and on the item's device: a staging folder made there is reached by no one but root.
  std::pair<AppTrashHelperFileDescriptor, std::string> stagingPlace() const {
    AppTrashHelperFileDescriptor best;
    std::string bestPath;
    std::string walked;
    const std::size_t slash = m_path.rfind('/');
    const std::string parentPath = m_path.substr(0, slash);
    std::size_t at = 0;
    for (;;) {
      const std::string relative = walked.empty() ? std::string(".") : walked;
      const int fd = openBeneath(m_settings.rootDirectoryFd, relative, O_PATH | O_DIRECTORY);
      struct ::stat status {};
      if (fd >= 0 && ::fstat(fd, &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
          status.st_dev == m_device) {
        best.reset(fd);
        bestPath = "/" + walked;
      } else if (fd >= 0) {
        ::close(fd);
      }
      if (at >= parentPath.size()) {
        break;
      }
      const std::size_t next = std::min(parentPath.find('/', at + 1), parentPath.size());
      walked = parentPath.substr(1, next - 1);
      at = next;
    }
    return {std::move(best), bestPath};
  }

  // With root's rights: the item into a fresh staging folder of root's, compared there with the
  // one checked, and only then into the Trash; what is not the checked item goes back. 0, ESTALE
  // when it was not the item, or errno.
  int stagedMove(int filesFd, const std::string& candidate) {
    static std::atomic<std::uint64_t> staged{0};
    if (!m_stagingRoot.isOpen()) {
      return EACCES;
    }
    const AppTrashHelperFileDescriptor& place = m_stagingRoot;
    std::string name = m_record;
    for (int attempt = 0;; ++attempt) {
      if (name.empty()) {
        name = std::to_string(::getpid()) + "-" + std::to_string(staged++);
      }
      if (::mkdirat(place.get(), name.c_str(), S_IRWXU) == 0) {
        break;
      }
      if (errno != EEXIST || attempt > 100 || !m_record.empty()) {
        return errno;
      }
      name.clear();
    }
    step(3);
    const AppTrashHelperFileDescriptor staging(
        ::openat(place.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const auto removeStaging = [&] { ::unlinkat(place.get(), name.c_str(), AT_REMOVEDIR); };
    if (!staging.isOpen()) {
      const int error = errno;
      removeStaging();
      return error;
    }
    if (::renameat2(m_parent.get(), m_leaf.c_str(), staging.get(), "item", RENAME_NOREPLACE) != 0) {
      const int error = errno;
      removeStaging();
      return error;
    }
    step(4);
    struct ::stat stagedStatus {};
    if (::fstatat(staging.get(), "item", &stagedStatus, AT_SYMLINK_NOFOLLOW) != 0 || stagedStatus.st_dev != m_device ||
        stagedStatus.st_ino != m_inode) {
      // Another entry took the item's place: it goes back, or stays where only root reaches it.
      const bool back = ::renameat2(staging.get(), "item", m_parent.get(), m_leaf.c_str(), RENAME_NOREPLACE) == 0;
      if (back) {
        removeStaging();
      } else {
        // The next start tries again to put it back.
        m_keepRecord = true;
      }
      if (m_settings.journal) {
        m_settings.journal("an entry put in place of " + appTrashHelperJournalQuoted(m_path) + " was " +
                           (back ? "put back" : "kept in the staging folder " + appTrashHelperJournalQuoted(name)));
      }
      return ESTALE;
    }
    step(5);
    if (m_settings.beforeTrashFromStaging) {
      m_settings.beforeTrashFromStaging();
    }
    if (::renameat2(staging.get(), "item", filesFd, candidate.c_str(), RENAME_NOREPLACE) != 0) {
      const int error = errno;
      if (::renameat2(staging.get(), "item", m_parent.get(), m_leaf.c_str(), RENAME_NOREPLACE) == 0) {
        removeStaging();
      } else {
        m_keepRecord = true;
      }
      return error;
    }
    step(6);
    removeStaging();
    return 0;
  }

  void step(int number) const {
    if (m_administrator && m_settings.administratorStep) {
      m_settings.administratorStep(number);
    }
  }

  // The staging place and its folder of staging folders, found once; then the move's record,
  // written (again, for each name tried) before its staging folder is made. False when it could
  // not be written: the move does not start.
  bool recordStaged(const std::string& candidate, std::time_t deletedAt) {
    if (!m_stagingRoot.isOpen()) {
      auto [place, placePath] = stagingPlace();
      if (!place.isOpen()) {
        return false;
      }
      if (::mkdirat(place.get(), appTrashHelperStagingFolderName, S_IRWXU) != 0 && errno != EEXIST) {
        return false;
      }
      AppTrashHelperFileDescriptor root(::openat(place.get(), appTrashHelperStagingFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      struct ::stat rootStatus {};
      struct ::stat placeStatus {};
      if (!root.isOpen() || ::fstat(root.get(), &rootStatus) != 0 || ::fstat(place.get(), &placeStatus) != 0 ||
          rootStatus.st_uid != ::geteuid() || rootStatus.st_dev != m_device) {
        return false;
      }
      // Listed, searched or written by no one but root.
      if ((rootStatus.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(root.get(), S_IRWXU) != 0) {
        return false;
      }
      struct ::stat parentStatus {};
      if (::fstat(m_parent.get(), &parentStatus) != 0) {
        return false;
      }
      m_stagingRoot = std::move(root);
      const std::size_t slash = m_path.rfind('/');
      m_staged.uid = m_user.uid;
      m_staged.place = placePath;
      m_staged.placeDevice = placeStatus.st_dev;
      m_staged.placeInode = placeStatus.st_ino;
      m_staged.parent = slash == 0 ? std::string("/") : m_path.substr(0, slash);
      m_staged.parentDevice = parentStatus.st_dev;
      m_staged.parentInode = parentStatus.st_ino;
      m_staged.leaf = m_leaf;
      m_staged.itemDevice = m_device;
      m_staged.itemInode = m_inode;
    }
    if (!m_settings.stagedMoves) {
      return true;
    }
    m_staged.candidate = candidate;
    m_staged.deletedAt = deletedAt;
    if (m_record.empty()) {
      m_record = m_settings.stagedMoves->newName();
    }
    if (!m_settings.stagedMoves->write(m_record, m_staged)) {
      return false;
    }
    step(1);
    return true;
  }

  const AppTrashHelperServiceSettings& m_settings;
  const AppTrashHelperUser& m_user;
  const std::string& m_home;
  const std::string m_path;
  std::string m_leaf;
  AppTrashHelperThreadIdentity m_identity;
  bool m_administrator = false;
  bool m_outsideHome = false;
  std::optional<uid_t> m_owner;
  AppTrashHelperFileDescriptor m_parent;
  AppTrashHelperFileDescriptor m_item;
  AppTrashHelperFileDescriptor m_stagingRoot;
  AppTrashHelperStagedMove m_staged;
  std::string m_record;
  bool m_keepRecord = false;
  dev_t m_device = 0;
  ino_t m_inode = 0;
};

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

namespace {

// One move, on the thread it runs on: the home resolved, the path judged, then the move itself.
AppTrashHelperMoveResult moveOnThisThread(const AppTrashHelperServiceSettings& settings, const AppTrashHelperUser& user,
                                          std::string_view requestedPath) {
  const auto listedHome = AppTrashHelperPathPolicy::standardisedHome(user.home);
  // The home as it really lies, reached through links only root could have made.
  const auto home = listedHome ? appTrashHelperRealPathThroughRootsLinks(settings.rootDirectoryFd, *listedHome) : std::nullopt;
  if (!home || *home == "/") {
    return failed(AppTrashHelperErrorCode::permissionDenied, messageUnknownUser);
  }
  // A path through the listed home is judged as the same path through the real one.
  std::string path(requestedPath);
  if (*home != *listedHome && path.starts_with(*listedHome + "/")) {
    path = *home + path.substr(listedHome->size());
  }
  if (auto code = policyRefusal(path, *home, settings)) {
    return refusalResult(*code);
  }
  return TrashMove(settings, user, *home, path).run();
}

} // namespace

AppTrashHelperMoveResult AppTrashHelperService::moveToTrash(std::string_view requestedPath) {
  const auto user = m_settings.lookUpUser ? m_settings.lookUpUser(m_userID) : std::nullopt;
  if (!user || !AppTrashHelperPathPolicy::standardisedHome(user->home)) {
    return failed(AppTrashHelperErrorCode::permissionDenied, messageUnknownUser);
  }
  // Every file operation runs on a thread of its own with the requester's identity.
  const std::string path(requestedPath);
  if (m_settings.requestDeadline <= std::chrono::milliseconds::zero()) {
    AppTrashHelperMoveResult result;
    runOnOwnThread([&] { result = moveOnThisThread(m_settings, *user, path); });
    return result;
  }
  // Bounded: the thread owns all it uses, as it may outlive this request. What lives only while
  // the request waits (the connection, its journal) is reached through the gate alone.
  struct Work {
    AppTrashHelperServiceSettings settings;
    AppTrashHelperUser user;
    std::string path;
    AppTrashHelperMoveResult result;
  };
  const auto gate = std::make_shared<AppTrashHelperRequestGate>();
  const auto work = std::make_shared<Work>(Work{m_settings, *user, path, {}});
  const auto paused = [gate](auto&& call) {
    if (!gate->enterPause()) {
      return false;
    }
    call();
    gate->leavePause();
    return true;
  };
  if (m_settings.authorize) {
    work->settings.authorize = [paused, inner = m_settings.authorize](std::string_view item, std::optional<uid_t> owner) {
      bool yes = false;
      return paused([&] { yes = inner(item, owner); }) && yes;
    };
  }
  if (m_settings.journal) {
    work->settings.journal = [paused, inner = m_settings.journal](std::string_view line) { (void)paused([&] { inner(line); }); };
  }
  work->settings.mayGoOn = [gate, inner = m_settings.mayGoOn](bool commit) { return gate->mayGoOn(commit) && (!inner || inner(commit)); };
  if (runOnOwnThreadWithin(m_settings.requestDeadline, m_userID, gate,
                           [work] { work->result = moveOnThisThread(work->settings, work->user, work->path); })) {
    return work->result;
  }
  if (!gate->mayGoOn()) {
    if (m_settings.journal) {
      m_settings.journal("gave up a move of " + appTrashHelperJournalQuoted(path) + " after " +
                         std::to_string(m_settings.requestDeadline.count()) + " ms: the file system did not answer; " +
                         std::to_string(appTrashHelperThreadsLeftBehind()) + " threads wait for it");
    }
    return gaveUp();
  }
  if (m_settings.journal) {
    m_settings.journal("refused a move of " + appTrashHelperJournalQuoted(path) + ": earlier moves of this uid still wait for a file system");
  }
  return failed(AppTrashHelperErrorCode::busy, messageTooManyStuck);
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
