#include "AppTrashHelperThreadIdentity.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace quaymark {
namespace {

// The per-thread calls themselves; -1 asks for the current value without changing it.
uid_t threadFsuid(uid_t uid) { return static_cast<uid_t>(::syscall(SYS_setfsuid, uid)); }
gid_t threadFsgid(gid_t gid) { return static_cast<gid_t>(::syscall(SYS_setfsgid, gid)); }
bool threadGroups(const std::vector<gid_t>& groups) {
  return ::syscall(SYS_setgroups, groups.size(), groups.empty() ? nullptr : groups.data()) == 0;
}

bool setIdentity(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
  if (!threadGroups(groups)) {
    return false;
  }
  threadFsgid(gid);
  threadFsuid(uid);
  return threadFsuid(static_cast<uid_t>(-1)) == uid && threadFsgid(static_cast<gid_t>(-1)) == gid;
}

} // namespace

bool AppTrashHelperThreadIdentity::canChange() { return ::geteuid() == 0; }

AppTrashHelperThreadIdentity::AppTrashHelperThreadIdentity()
    : m_uid(threadFsuid(static_cast<uid_t>(-1))), m_gid(threadFsgid(static_cast<gid_t>(-1))) {
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    m_groups.resize(static_cast<std::size_t>(count));
    m_groups.resize(static_cast<std::size_t>(std::max(0, ::getgroups(count, m_groups.data()))));
  }
}

bool AppTrashHelperThreadIdentity::becomeRequester(const AppTrashHelperUser& user) const {
  if (!canChange()) {
    return ::geteuid() == user.uid;
  }
  return setIdentity(user.uid, user.gid, user.groups);
}

bool AppTrashHelperThreadIdentity::becomeOwn() const {
  if (!canChange()) {
    return true;
  }
  return setIdentity(m_uid, m_gid, m_groups);
}

void runOnOwnThread(const std::function<void()>& work) {
  std::thread thread(work);
  thread.join();
}

} // namespace quaymark
