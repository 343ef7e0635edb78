#include "AppTrashHelperThreadIdentity.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <map>
#include <system_error>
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

bool AppTrashHelperRequestGate::mayGoOn(bool commit) {
  std::lock_guard lock(m_lock);
  if (m_givenUp) {
    return false;
  }
  m_committed = m_committed || commit;
  return true;
}

bool AppTrashHelperRequestGate::enterPause() {
  std::lock_guard lock(m_lock);
  if (m_givenUp) {
    return false;
  }
  if (m_pauses++ == 0) {
    m_pausedSince = std::chrono::steady_clock::now();
  }
  return true;
}

void AppTrashHelperRequestGate::leavePause() {
  {
    std::lock_guard lock(m_lock);
    if (m_pauses > 0 && --m_pauses == 0) {
      m_pausedFor += std::chrono::steady_clock::now() - m_pausedSince;
    }
  }
  m_changed.notify_all();
}

void AppTrashHelperRequestGate::finish() {
  {
    std::lock_guard lock(m_lock);
    m_done = true;
  }
  m_changed.notify_all();
}

bool AppTrashHelperRequestGate::waitWithin(std::chrono::milliseconds limit) {
  std::unique_lock lock(m_lock);
  while (!m_done) {
    if (m_pauses > 0 || m_committed) {
      m_changed.wait(lock);
      continue;
    }
    const auto deadline = m_started + limit + m_pausedFor;
    if (std::chrono::steady_clock::now() >= deadline) {
      m_givenUp = true;
      return false;
    }
    m_changed.wait_until(lock, deadline);
  }
  return true;
}

namespace {

// Never destroyed: a thread left behind may end while the process exits.
std::mutex& leftLock = *new std::mutex;
std::map<uid_t, std::size_t>& leftByUid = *new std::map<uid_t, std::size_t>;
std::size_t leftInAll = 0;

} // namespace

std::size_t appTrashHelperThreadsLeftBehind() {
  std::lock_guard lock(leftLock);
  return leftInAll;
}

bool runOnOwnThreadWithin(std::chrono::milliseconds limit, uid_t uid, const std::shared_ptr<AppTrashHelperRequestGate>& gate,
                          std::function<void()> work) {
  {
    std::lock_guard lock(leftLock);
    const auto found = leftByUid.find(uid);
    if (leftInAll >= appTrashHelperLeftThreads || (found != leftByUid.end() && found->second >= appTrashHelperLeftThreadsPerUid)) {
      return false;
    }
  }
  // Told by the waiter whether it left the thread behind, so that the thread's end counts it out.
  struct Leaving {
    std::mutex lock;
    bool waiterGone = false;
    bool left = false;
    bool ended = false;
  };
  const auto leaving = std::make_shared<Leaving>();
  try {
    std::thread([gate, leaving, uid, work = std::move(work)] {
      work();
      gate->finish();
      std::lock_guard lock(leaving->lock);
      leaving->ended = true;
      if (leaving->left) {
        std::lock_guard counted(leftLock);
        --leftInAll;
        if (--leftByUid[uid] == 0) {
          leftByUid.erase(uid);
        }
      }
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  const bool done = gate->waitWithin(limit);
  if (!done) {
    std::lock_guard lock(leaving->lock);
    if (!leaving->ended) {
      leaving->left = true;
      std::lock_guard counted(leftLock);
      ++leftInAll;
      ++leftByUid[uid];
    }
  }
  return done;
}

} // namespace quaymark
