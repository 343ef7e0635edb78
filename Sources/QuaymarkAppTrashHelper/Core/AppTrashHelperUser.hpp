#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quaymark {

// The user a request acts for, as the user database has it.
struct AppTrashHelperUser {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string home;
  // Its supplementary groups (the primary one may stand among them).
  std::vector<gid_t> groups;
};

using AppTrashHelperUserLookup = std::function<std::optional<AppTrashHelperUser>(uid_t)>;

// getpwuid_r and getgrouplist: none without an entry or a home.
[[nodiscard]] std::optional<AppTrashHelperUser> lookUpSystemUser(uid_t uid);

} // namespace quaymark
