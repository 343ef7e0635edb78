#pragma once

#include "AppTrashHelperUser.hpp"

#include <sys/types.h>

#include <functional>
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

} // namespace quaymark
