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

// The two calls of the helper; the raw values travel on the wire.
enum class AppTrashHelperOperation : std::uint16_t {
  healthCheck = 1,
  trashItem = 2,
  // One question to the administrator about a set of items, asked before they are moved one by one.
  askAboutItems = 3,
};

// At most this many items go with one question.
inline constexpr std::size_t appTrashHelperMaximumQuestionItems = 256;

// One request: a health check (no path), the move of one path into the requester's Trash, or
// the one question about the paths of a set that the moves after it on the same connection take
// as answered.
struct AppTrashHelperRequest {
  std::uint64_t id = 0;
  AppTrashHelperOperation operation = AppTrashHelperOperation::healthCheck;
  std::string path;
  std::vector<std::string> paths;

  friend bool operator==(const AppTrashHelperRequest&, const AppTrashHelperRequest&) = default;
};

// The one answer to the request of the same id and operation. A health reply carries only the
// helper's protocol version (and reads as ok). A move reply is ok with its trashed path, code
// none and no message, or failed with a code of 1 to 9, no path and the helper's display text.
// A question reply is the same without a path: ok when the administrator said yes (or no item
// needed an answer).
struct AppTrashHelperReply {
  std::uint64_t id = 0;
  bool ok = false;
  std::string trashedPath;
  AppTrashHelperErrorCode errorCode = AppTrashHelperErrorCode::none;
  std::string message;
  AppTrashHelperOperation operation = AppTrashHelperOperation::trashItem;
  std::int64_t protocolVersion = 0;

  friend bool operator==(const AppTrashHelperReply&, const AppTrashHelperReply&) = default;
};

// Why a message was not encoded or decoded.
enum class AppTrashHelperMessageError : std::uint8_t {
  shortRecord,
  longRecord,
  wrongMagic,
  wrongVersion,
  unknownKind,
  lengthPastEnd,
  trailingBytes,
  notUtf8,
  containsNul,
  pathTooLong,
  textTooLong,
  inconsistentReply,
};

[[nodiscard]] std::string_view appTrashHelperMessageErrorName(AppTrashHelperMessageError error) noexcept;

// The wire: one message per SOCK_SEQPACKET record of at most kMaxMessageBytes, integers
// little-endian. A 16-byte header: u32 magic "QMTH", u16 version, u16 kind, u64 request id.
// Then by kind:
//   1 health request   nothing
//   2 trash request    field path
//   3 question request u32 count (1 to 256), then that many fields, each a path
//   129 health reply   i64 protocol version
//   130 trash reply    u8 ok, i64 code, field trashed path, field message
//   131 question reply u8 ok, i64 code, field message
// A field is a u32 byte count and that many bytes of UTF-8 without NUL. Nothing may follow.
inline constexpr std::uint32_t appTrashHelperMessageMagic = 0x48544D51; // "QMTH"
inline constexpr std::uint16_t appTrashHelperWireVersion = 1;
inline constexpr std::size_t appTrashHelperMessageHeaderSize = 16;

using AppTrashHelperMessageBytes = std::vector<std::uint8_t>;

[[nodiscard]] std::expected<AppTrashHelperMessageBytes, AppTrashHelperMessageError>
encodeAppTrashHelperRequest(const AppTrashHelperRequest& request);
[[nodiscard]] std::expected<AppTrashHelperRequest, AppTrashHelperMessageError>
decodeAppTrashHelperRequest(std::span<const std::uint8_t> record);

// A code outside 0 to 9 is read as io; a reply whose fields then disagree is refused.
[[nodiscard]] std::expected<AppTrashHelperMessageBytes, AppTrashHelperMessageError>
encodeAppTrashHelperReply(const AppTrashHelperReply& reply);
[[nodiscard]] std::expected<AppTrashHelperReply, AppTrashHelperMessageError>
decodeAppTrashHelperReply(std::span<const std::uint8_t> record);

// The health reply to request `id`.
[[nodiscard]] AppTrashHelperReply appTrashHelperHealthReply(std::uint64_t id, std::int64_t protocolVersion);

// A failure reply whose message is made fit for the wire: NULs become spaces, text that is not
// UTF-8 is replaced, and a long text is cut on a character boundary.
[[nodiscard]] AppTrashHelperReply appTrashHelperFailureReply(std::uint64_t id, AppTrashHelperErrorCode code,
                                                             std::string_view message);

} // namespace quaymark
