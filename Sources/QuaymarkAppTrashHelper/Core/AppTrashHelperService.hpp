#pragma once

#include "AppTrashHelperErrorCode.hpp"
#include "AppTrashHelperMessage.hpp"
#include "AppTrashHelperOwnership.hpp"
#include "AppTrashHelperRootLinks.hpp"
#include "AppTrashHelperStagedMoves.hpp"
#include "AppTrashHelperUser.hpp"
#include "DpkgFileListIndex.hpp"
#include "InstalledApplicationReader.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quaymark {

// The outcome of one move.
struct AppTrashHelperMoveResult {
  bool success = false;
  std::optional<std::string> destinationPath;
  AppTrashHelperErrorCode errorCode = AppTrashHelperErrorCode::none;
  std::string message;
};

// An entry the checks hold where the administrator would be asked about it: its real path, its
// owner read through its descriptor (none when it cannot be told) and its identity.
struct AppTrashHelperHeldEntry {
  std::string path;
  std::optional<uid_t> owner;
  dev_t device = 0;
  ino_t inode = 0;

  friend bool operator==(const AppTrashHelperHeldEntry&, const AppTrashHelperHeldEntry&) = default;
};

// Everything the service reaches outside itself. The program gives "/" as the root and the
// system's user database, owner changes and package lists; tests give a temporary folder.
struct AppTrashHelperServiceSettings {
  // The folder every path is resolved beneath; borrowed, open while the service lives.
  int rootDirectoryFd = -1;
  AppTrashHelperUserLookup lookUpUser = lookUpSystemUser;
  std::shared_ptr<AppTrashHelperOwnership> ownership = std::make_shared<AppTrashHelperSystemOwnership>();
  // None: nothing outside the requester's home may move.
  std::shared_ptr<const DpkgFileListIndex> packageFiles;
  // The system's applications: under /opt and /usr/local only their own items move (none: nothing).
  std::shared_ptr<const AppTrashHelperInstalledApplications> applications;
  // Asked, with the opened item's real path and its owner (none when it cannot be told), for an
  // item outside the requester's home or one in it the requester could not have moved
  // themselves; false refuses.
  std::function<bool(std::string_view path, std::optional<uid_t> owner)> authorize;
  // Set for the one question about a set of items: the checks run, each entry the administrator
  // would be asked about is told here, and nothing is moved.
  std::function<void(const AppTrashHelperHeldEntry& entry)> collectQuestion;
  // The administrator's answer to this very entry in a set's one question (taking it), when there
  // was one: a yes goes on and a no refuses, without asking again. None: always asked.
  std::function<std::optional<bool>(const AppTrashHelperHeldEntry& entry)> answeredBefore;
  // One line per request.
  std::function<void(std::string_view line)> journal;
  // A move that has not reached its first change this long after it began (the administrator's
  // answer not counted) is given up with a reply saying so; its thread, when stuck in the kernel,
  // is left to end by itself (0: never given up).
  std::chrono::milliseconds requestDeadline{0};
  // Asked before each step of a move; false once it was given up. With true, the move goes on
  // to its first change and is no longer given up. None: always goes on.
  std::function<bool(bool commit)> mayGoOn;
  // Runs after the item was opened and checked, before the administrator is asked about it
  // (tests race it).
  std::function<void()> beforeQuestion;
  // Runs after every check and before the rename (tests race it).
  std::function<void()> beforeRename;
  // Runs after the rename into the Trash, before what it moved is compared (tests race it).
  std::function<void()> afterRename;
  // On the administrator's path: after the staged item was compared, before it goes on.
  std::function<void()> beforeTrashFromStaging;
  // Where the administrator's path writes each staged move down before it starts (none: nowhere).
  std::shared_ptr<AppTrashHelperStagedMoveJournal> stagedMoves;
  // Told each step the administrator's path reaches, 1 (its record written) to 8 (all done but
  // the record's removal), and 0 as the administrator is about to be asked; tests stop the
  // helper there.
  std::function<void(int step)> administratorStep;
  std::function<std::time_t()> now = [] { return std::time(nullptr); };
};

// Moves one permitted path into the freedesktop.org Trash of the user a connection acts for,
// by descriptors only: each folder opened beneath the root without following any link, the
// item checked through its own descriptor, an exclusive ".trashinfo" reserving the name and
// an exclusive rename between folder descriptors. Nothing is deleted, copied or overwritten.
// Every file operation runs on a thread whose file-system identity is the requester's, so it
// does only what the requester could have done; root's rights serve only after the
// administrator's yes, for that item, through a staging folder of root's. No owner changes.
class AppTrashHelperService {
public:
  // How often a taken name gives way to the next numbered one.
  static constexpr std::size_t maximumNameAttempts = 1000;

  AppTrashHelperService(uid_t userID, AppTrashHelperServiceSettings settings);

  [[nodiscard]] uid_t userID() const { return m_userID; }

  // The one reply to a request, after its journal line.
  [[nodiscard]] AppTrashHelperReply handle(const AppTrashHelperRequest& request);
  [[nodiscard]] std::int64_t healthCheck() const;
  [[nodiscard]] AppTrashHelperMoveResult moveToTrash(std::string_view path);

  // The code and message of a failed system call's errno.
  [[nodiscard]] static AppTrashHelperMoveResult failureResult(int error);

  // Every staged move a helper that ended too early left in `settings.stagedMoves`, finished or
  // undone: the item back where it was, or in its user's Trash with a ".trashinfo" naming it; the
  // staging folder removed. Run before any request is served; how many records it settled.
  static std::size_t recoverStagedMoves(const AppTrashHelperServiceSettings& settings);

private:
  uid_t m_userID;
  AppTrashHelperServiceSettings m_settings;
};


// A journal line's value: quoted, with quotes, backslashes and control bytes escaped.
[[nodiscard]] std::string appTrashHelperJournalQuoted(std::string_view text);

} // namespace quaymark
