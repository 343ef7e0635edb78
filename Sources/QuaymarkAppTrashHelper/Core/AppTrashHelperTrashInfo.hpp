#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace quaymark {

// The text of a freedesktop.org ".trashinfo" file: the original path percent-encoded except
// unreserved characters and "/", the local deletion time as yyyy-MM-ddThh:mm:ss.
[[nodiscard]] std::string appTrashHelperTrashInfoText(std::string_view originalPath, std::time_t deletionTime);

} // namespace quaymark
