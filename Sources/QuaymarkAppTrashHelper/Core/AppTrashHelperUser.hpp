#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace quaymark {

// The user a request acts for, as the user database has it.
struct AppTrashHelperUser {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string home;
};

using AppTrashHelperUserLookup = std::function<std::optional<AppTrashHelperUser>(uid_t)>;

// getpwuid_r: none without an entry or a home.
[[nodiscard]] std::optional<AppTrashHelperUser> lookUpSystemUser(uid_t uid);

} // namespace quaymark
