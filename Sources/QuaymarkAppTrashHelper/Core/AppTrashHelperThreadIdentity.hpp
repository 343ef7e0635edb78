#pragma once

#include "AppTrashHelperUser.hpp"

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quaymark {

// The file-system identity of the calling thread alone: its fsuid, fsgid and supplementary
// groups, set by the per-thread system calls (the C library's setgroups would change every
// thread of the process). Run as root, a request's file operations take the requester's
// identity, so the kernel judges permissions, ACLs and security modules as for the requester.
class AppTrashHelperThreadIdentity {
public:
  // Whether the process may change identities at all (it runs as root); otherwise every thread
  // already is the one user it serves.
  [[nodiscard]] static bool canChange();

  // Notes the thread's identity as it is now (root's), to return to later.
  AppTrashHelperThreadIdentity();

  // The requester's uid, primary group and groups; false when the kernel did not take them.
  [[nodiscard]] bool becomeRequester(const AppTrashHelperUser& user) const;
  // Back to the identity noted at construction; false when the kernel did not take it.
  [[nodiscard]] bool becomeOwn() const;

private:
  uid_t m_uid;
  gid_t m_gid;
  std::vector<gid_t> m_groups;
};

// Runs `work` on a thread of its own, so that what it changes of its identity ends with it.
void runOnOwnThread(const std::function<void()>& work);

// What a request's work on a thread of its own shares with the request waiting for it.
class AppTrashHelperRequestGate {
public:
  // Whether the work may take its next step: false once the request was given up. With
  // `commit`, the work goes on to changes that must be finished, and is no longer given up.
  [[nodiscard]] bool mayGoOn(bool commit = false);
  // Around a wait that does not count against the deadline (the administrator's answer) or a
  // call into what only lives while the request waits: false, with nothing to leave, once given up.
  [[nodiscard]] bool enterPause();
  void leavePause();
  // Waits until the work is done, or its time (pauses not counted) is over while it is neither
  // paused nor committed: then the request is given up and false returned.
  [[nodiscard]] bool waitWithin(std::chrono::milliseconds limit);
  void finish();

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration m_pausedFor{};
  std::chrono::steady_clock::time_point m_pausedSince;
  std::size_t m_pauses = 0;
  bool m_committed = false;
  bool m_done = false;
  bool m_givenUp = false;
};

// Runs `work` on a thread of its own, as runOnOwnThread, but waits no longer than `limit` (see
// AppTrashHelperRequestGate): a thread still stuck in the kernel then is left to end by itself,
// owning everything `work` holds. False when the request was given up, or refused at once
// because `uid` or everyone already has the most such threads left behind.
[[nodiscard]] bool runOnOwnThreadWithin(std::chrono::milliseconds limit, uid_t uid, const std::shared_ptr<AppTrashHelperRequestGate>& gate,
                                        std::function<void()> work);
// Threads left behind that have not ended yet: of one uid at most, and of all.
inline constexpr std::size_t appTrashHelperLeftThreadsPerUid = 4;
inline constexpr std::size_t appTrashHelperLeftThreads = 32;
[[nodiscard]] std::size_t appTrashHelperThreadsLeftBehind();

} // namespace quaymark
