#pragma once

#include "AppTrashHelperErrorCode.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quaymark {

// What a request asks of the helper; the raw values travel on the wire.
enum class AppTrashHelperOperation : std::uint16_t {
  healthCheck = 1,
  trashItem = 2,
};

// One request: a health check (no path) or the move of one path into the requester's Trash.
struct AppTrashHelperRequest {
  std::uint64_t id = 0;
  AppTrashHelperOperation operation = AppTrashHelperOperation::healthCheck;
  std::string path;

  friend bool operator==(const AppTrashHelperRequest&, const AppTrashHelperRequest&) = default;
};

// The one answer to a request of the same id. A health reply is ok with no path: the frame's
// version is the helper's protocol version. A failed move has a code of 1 to 9 and no path.
struct AppTrashHelperReply {
  std::uint64_t id = 0;
  bool ok = false;
  std::string trashedPath;
  AppTrashHelperErrorCode errorCode = AppTrashHelperErrorCode::none;
  std::string message;

  friend bool operator==(const AppTrashHelperReply&, const AppTrashHelperReply&) = default;
};

// Why a frame was not encoded or decoded.
enum class AppTrashHelperFrameError : std::uint8_t {
  wrongSize,
  unsupportedVersion,
  unknownOperation,
  textTooLong,
  textContainsNul,
  textNotUtf8,
  nonZeroPadding,
  unknownErrorCode,
  inconsistentReply,
};

[[nodiscard]] std::string_view appTrashHelperFrameErrorName(AppTrashHelperFrameError error) noexcept;

// Fixed sizes of the two frames: one frame is one SOCK_SEQPACKET packet.
//   request: u16 version, u16 operation, u32 path length, u64 id, path[4096] zero-padded
//   reply:   u16 version, u8 ok, u8 code, u32 trashed-path length, u64 id, u32 message length,
//            u32 zero, trashed path[4096] zero-padded, message[1024] zero-padded
// All integers little-endian.
inline constexpr std::size_t appTrashHelperRequestFrameSize = 16 + 4096;
inline constexpr std::size_t appTrashHelperReplyFrameSize = 24 + 4096 + 1024;

using AppTrashHelperFrameBytes = std::vector<std::uint8_t>;

[[nodiscard]] std::expected<AppTrashHelperFrameBytes, AppTrashHelperFrameError>
encodeAppTrashHelperRequest(const AppTrashHelperRequest& request);
[[nodiscard]] std::expected<AppTrashHelperRequest, AppTrashHelperFrameError>
decodeAppTrashHelperRequest(std::span<const std::uint8_t> frame);

[[nodiscard]] std::expected<AppTrashHelperFrameBytes, AppTrashHelperFrameError>
encodeAppTrashHelperReply(const AppTrashHelperReply& reply);
[[nodiscard]] std::expected<AppTrashHelperReply, AppTrashHelperFrameError>
decodeAppTrashHelperReply(std::span<const std::uint8_t> frame);

// A failure reply whose message is cut to the frame's bound on a character boundary.
[[nodiscard]] AppTrashHelperReply appTrashHelperFailureReply(std::uint64_t id, AppTrashHelperErrorCode code,
                                                             std::string_view message);

} // namespace quaymark
