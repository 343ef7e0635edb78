#include "AppTrashHelperUser.hpp"

#include <pwd.h>
#include <unistd.h>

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
    return AppTrashHelperUser{entry.pw_uid, entry.pw_gid, entry.pw_dir};
  }
}

} // namespace quaymark
