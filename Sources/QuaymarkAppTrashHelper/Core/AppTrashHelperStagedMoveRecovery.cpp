#include "AppTrashHelperService.hpp"

#include "AppTrashHelperPathPolicy.hpp"
#include "AppTrashHelperStagedMoves.hpp"
#include "AppTrashHelperThreadIdentity.hpp"
#include "AppTrashHelperTrashFolders.hpp"
#include "AppTrashHelperTrashInfo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace quaymark {
namespace {

using app_trash_helper::TrashFolders;
using app_trash_helper::candidateName;
using app_trash_helper::openBeneath;
using app_trash_helper::openTrash;
using app_trash_helper::reserveTrashInfo;

// One record of a staged move a helper left behind, settled with root's rights (the user's Trash
// opened and written as the user): the item goes back where it was, else into the Trash with a
// ".trashinfo" naming it. False when the record must stay for a later start.
bool recoverStagedMove(const AppTrashHelperServiceSettings& settings, const std::string& name, const AppTrashHelperStagedMove& move) {
  const auto relativeOf = [](const std::string& path) { return path == "/" ? std::string(".") : path.substr(1); };
  const auto same = [](int folder, const char* entry, std::uint64_t device, std::uint64_t inode) {
    struct ::stat status {};
    const int flags = entry[0] == '\0' ? AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW : AT_SYMLINK_NOFOLLOW;
    return folder >= 0 && ::fstatat(folder, entry, &status, flags) == 0 && status.st_dev == device && status.st_ino == inode;
  };
  const auto exists = [](int folder, const std::string& entry) {
    struct ::stat status {};
    return folder >= 0 && ::fstatat(folder, entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  };
  const std::string original = (move.parent == "/" ? std::string() : move.parent) + "/" + move.leaf;
  const std::string info = appTrashHelperTrashInfoText(original, static_cast<std::time_t>(move.deletedAt));
  const auto tell = [&](const std::string& what) {
    if (settings.journal) {
      settings.journal("a staged move of " + appTrashHelperJournalQuoted(original) + " for uid=" + std::to_string(move.uid) +
                       " was left by a helper that ended: " + what);
    }
  };

  int placeFd = openBeneath(settings.rootDirectoryFd, relativeOf(move.place), O_PATH | O_DIRECTORY);
  AppTrashHelperFileDescriptor place(placeFd >= 0 ? placeFd : -1);
  AppTrashHelperFileDescriptor stagingRoot;
  AppTrashHelperFileDescriptor staging;
  if (place.isOpen() && same(place.get(), "", move.placeDevice, move.placeInode)) {
    const int rootFd = openBeneath(place.get(), appTrashHelperStagingFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    stagingRoot.reset(rootFd >= 0 ? rootFd : -1);
    const int stagingFd = stagingRoot.isOpen() ? openBeneath(stagingRoot.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW) : -1;
    staging.reset(stagingFd >= 0 ? stagingFd : -1);
  }
  const int parentFd = openBeneath(settings.rootDirectoryFd, relativeOf(move.parent), O_PATH | O_DIRECTORY);
  AppTrashHelperFileDescriptor parent(parentFd >= 0 && same(parentFd, "", move.parentDevice, move.parentInode) ? parentFd : -1);
  if (parentFd >= 0 && !parent.isOpen()) {
    ::close(parentFd);
  }

  // The user's Trash, opened as the user.
  const auto user = settings.lookUpUser ? settings.lookUpUser(move.uid) : std::nullopt;
  const auto listedHome = user ? AppTrashHelperPathPolicy::standardisedHome(user->home) : std::nullopt;
  const auto home = listedHome ? appTrashHelperRealPathThroughRootsLinks(settings.rootDirectoryFd, *listedHome) : std::nullopt;
  std::optional<TrashFolders> trash;
  AppTrashHelperThreadIdentity identity;
  const auto asUser = [&](auto&& work) {
    if (!user || !identity.becomeRequester(*user)) {
      return false;
    }
    work();
    if (!identity.becomeOwn()) {
      std::abort();
    }
    return true;
  };
  if (home && *home != "/") {
    (void)asUser([&] {
      if (auto opened = openTrash(settings.rootDirectoryFd, *user, *home)) {
        trash = std::move(*opened);
      }
    });
  }
  // The reservation is this move's when it holds this move's text.
  const auto infoIsThisMoves = [&](const std::string& infoName) {
    bool ours = false;
    (void)asUser([&] {
      const AppTrashHelperFileDescriptor file(::openat(trash->info.get(), infoName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
      std::string text(info.size() + 1, '\0');
      const ssize_t size = file.isOpen() ? ::read(file.get(), text.data(), text.size()) : -1;
      ours = size == static_cast<ssize_t>(info.size()) && text.compare(0, info.size(), info) == 0;
    });
    return ours;
  };
  const auto dropReservation = [&] {
    const std::string infoName = move.candidate + ".trashinfo";
    if (trash && !exists(trash->files.get(), move.candidate) && infoIsThisMoves(infoName)) {
      (void)asUser([&] { ::unlinkat(trash->info.get(), infoName.c_str(), 0); });
    }
  };
  // Into the Trash under the recorded name or the next free one, with its ".trashinfo".
  const auto finishIntoTrash = [&](int fromFolder, const char* fromName) -> std::optional<std::string> {
    if (!trash) {
      return std::nullopt;
    }
    for (std::size_t number = 0; number <= AppTrashHelperService::maximumNameAttempts; ++number) {
      const std::string candidate = number == 0 ? move.candidate : candidateName(move.leaf, number);
      const std::string infoName = candidate + ".trashinfo";
      if (exists(trash->files.get(), candidate)) {
        continue;
      }
      bool reserved = infoIsThisMoves(infoName);
      if (!reserved) {
        (void)asUser([&] { reserved = reserveTrashInfo(trash->info.get(), infoName, info) == 0; });
      }
      if (!reserved) {
        continue;
      }
      if (::renameat2(fromFolder, fromName, trash->files.get(), candidate.c_str(), RENAME_NOREPLACE) == 0) {
        return candidate;
      }
      (void)asUser([&] { ::unlinkat(trash->info.get(), infoName.c_str(), 0); });
      if (errno != EEXIST) {
        return std::nullopt;
      }
    }
    return std::nullopt;
  };

  bool settled = true;
  if (staging.isOpen() && exists(staging.get(), "item")) {
    const bool theItem = same(staging.get(), "item", move.itemDevice, move.itemInode);
    if (parent.isOpen() && ::renameat2(staging.get(), "item", parent.get(), move.leaf.c_str(), RENAME_NOREPLACE) == 0) {
      if (theItem) {
        dropReservation();
      }
      tell(theItem ? "it was put back" : "an entry put in its place was put back");
    } else if (!theItem) {
      settled = false;
      tell("an entry put in its place stays in the staging folder, its own place taken");
    } else if (const auto trashed = finishIntoTrash(staging.get(), "item")) {
      tell("its place is taken, so it went on into the Trash as " + appTrashHelperJournalQuoted(*trashed));
    } else {
      settled = false;
      tell("it stays in the staging folder: neither its place nor the Trash took it");
    }
  } else if (trash && same(trash->files.get(), move.candidate.c_str(), move.itemDevice, move.itemInode)) {
    const std::string infoName = move.candidate + ".trashinfo";
    bool named = exists(trash->info.get(), infoName);
    if (!named) {
      (void)asUser([&] { named = reserveTrashInfo(trash->info.get(), infoName, info) == 0; });
    }
    tell(named ? "it is in the Trash as " + appTrashHelperJournalQuoted(move.candidate)
               : "it is in the Trash as " + appTrashHelperJournalQuoted(move.candidate) + ", but no .trashinfo could be written");
  } else if (parent.isOpen() && same(parent.get(), move.leaf.c_str(), move.itemDevice, move.itemInode)) {
    dropReservation();
    tell("it had not moved");
  } else {
    dropReservation();
    tell("it is neither in its place, nor staged, nor in the Trash");
  }
  if (settled && stagingRoot.isOpen()) {
    staging.reset();
    ::unlinkat(stagingRoot.get(), name.c_str(), AT_REMOVEDIR);
  }
  return settled;
}

} // namespace

std::size_t AppTrashHelperService::recoverStagedMoves(const AppTrashHelperServiceSettings& settings) {
  if (!settings.stagedMoves) {
    return 0;
  }
  std::size_t settled = 0;
  runOnOwnThread([&] {
    for (const auto& [name, move] : settings.stagedMoves->records()) {
      if (!move) {
        if (settings.journal) {
          settings.journal("the staged-move record " + appTrashHelperJournalQuoted(name) + " cannot be read; it is kept");
        }
        continue;
      }
      if (recoverStagedMove(settings, name, *move)) {
        settings.stagedMoves->remove(name);
        ++settled;
      }
    }
  });
  return settled;
}

} // namespace quaymark
