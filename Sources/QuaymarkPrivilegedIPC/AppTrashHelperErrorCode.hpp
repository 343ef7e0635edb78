#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quaymark {

// The result codes of a helper request; the raw values travel on the wire.
enum class AppTrashHelperErrorCode : std::uint8_t {
  none = 0,
  invalidPath = 1,
  dangerousPath = 2,
  symbolicLink = 3,
  missing = 4,
  permissionDenied = 5,
  immutable = 6,
  busy = 7,
  collision = 8,
  io = 9,
  // The item, or something it holds, is not the requester's to move, and no administrator
  // authorised the move.
  notOwnedByRequester = 10,
};

[[nodiscard]] constexpr std::int64_t toRaw(AppTrashHelperErrorCode code) noexcept {
  return static_cast<std::int64_t>(code);
}

// No value for anything outside 0 to 10.
[[nodiscard]] std::optional<AppTrashHelperErrorCode> appTrashHelperErrorCodeFromRaw(std::int64_t raw) noexcept;

// A stable name of the code for journals and tests ("permissionDenied").
[[nodiscard]] std::string_view appTrashHelperErrorCodeName(AppTrashHelperErrorCode code) noexcept;

} // namespace quaymark
