#include "AppTrashHelperUser.hpp"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace quaymark {
namespace {
// A user entry's text never needs more.
constexpr std::size_t maximumUserEntryBytes = 1 << 20;
} // namespace

std::optional<AppTrashHelperUser> lookUpSystemUser(uid_t uid) {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  struct passwd entry {};
  struct passwd* found = nullptr;
  for (;;) {
    const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < maximumUserEntryBytes) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr || entry.pw_dir == nullptr || entry.pw_dir[0] == '\0') {
      return std::nullopt;
    }
    AppTrashHelperUser user{entry.pw_uid, entry.pw_gid, entry.pw_dir, {}};
    // A user stands in few groups; the kernel allows at most 65536.
    int count = 64;
    for (int attempt = 0; attempt < 12; ++attempt) {
      user.groups.resize(static_cast<std::size_t>(count));
      int listed = count;
      if (::getgrouplist(entry.pw_name, entry.pw_gid, user.groups.data(), &listed) >= 0) {
        user.groups.resize(static_cast<std::size_t>(listed));
        return user;
      }
      count = std::max(listed, count * 2);
      if (count > 65536) {
        break;
      }
    }
    // Groups unknown: judged by the primary group alone, which grants less, never more.
    user.groups.clear();
    return user;
  }
}

} // namespace quaymark
