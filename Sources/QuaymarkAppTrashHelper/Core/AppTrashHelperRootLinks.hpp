#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quaymark {

// The real path of `path` beneath the root folder, following only links that are root's (or,
// run as a user, the helper's own) in folders no one else may write; none when another link
// stands on the way or a piece is missing.
[[nodiscard]] std::optional<std::string> appTrashHelperRealPathThroughRootsLinks(int rootFd, std::string_view path);

} // namespace quaymark
