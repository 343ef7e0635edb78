#include "AppTrashHelperFrame.hpp"

#include "AppTrashHelperConstants.hpp"
#include "AppTrashHelperText.hpp"

#include <algorithm>

namespace quaymark {
namespace {

constexpr std::size_t requestHeaderSize = 16;
constexpr std::size_t replyHeaderSize = 24;
constexpr std::size_t pathField = AppTrashHelperConstants::maximumPathBytes;
constexpr std::size_t messageField = AppTrashHelperConstants::maximumMessageBytes;

static_assert(appTrashHelperRequestFrameSize == requestHeaderSize + pathField);
static_assert(appTrashHelperReplyFrameSize == replyHeaderSize + pathField + messageField);

void putLittleEndian(AppTrashHelperFrameBytes& out, std::size_t at, std::uint64_t value, std::size_t width) {
  for (std::size_t index = 0; index < width; ++index) {
    out[at + index] = static_cast<std::uint8_t>(value >> (8 * index));
  }
}

std::uint64_t getLittleEndian(std::span<const std::uint8_t> in, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t index = 0; index < width; ++index) {
    value |= static_cast<std::uint64_t>(in[at + index]) << (8 * index);
  }
  return value;
}

// Checks a text for a field of `capacity` bytes.
std::expected<void, AppTrashHelperFrameError> checkText(std::string_view text, std::size_t capacity) {
  if (text.size() > capacity) {
    return std::unexpected(AppTrashHelperFrameError::textTooLong);
  }
  if (text.find('\0') != std::string_view::npos) {
    return std::unexpected(AppTrashHelperFrameError::textContainsNul);
  }
  if (!isWellFormedUtf8(text)) {
    return std::unexpected(AppTrashHelperFrameError::textNotUtf8);
  }
  return {};
}

void putText(AppTrashHelperFrameBytes& out, std::size_t at, std::string_view text) {
  std::copy(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

// Reads the text of `length` bytes from a field of `capacity` bytes at `at`; the rest must be zero.
std::expected<std::string, AppTrashHelperFrameError> getText(std::span<const std::uint8_t> in, std::size_t at,
                                                             std::uint64_t length, std::size_t capacity) {
  if (length > capacity) {
    return std::unexpected(AppTrashHelperFrameError::textTooLong);
  }
  const auto field = in.subspan(at, capacity);
  const auto size = static_cast<std::size_t>(length);
  if (!std::all_of(field.begin() + static_cast<std::ptrdiff_t>(size), field.end(),
                   [](std::uint8_t byte) { return byte == 0; })) {
    return std::unexpected(AppTrashHelperFrameError::nonZeroPadding);
  }
  std::string text(reinterpret_cast<const char*>(field.data()), size);
  if (auto checked = checkText(text, capacity); !checked) {
    return std::unexpected(checked.error());
  }
  return text;
}

std::expected<void, AppTrashHelperFrameError> checkReply(const AppTrashHelperReply& reply) {
  if (reply.ok != (reply.errorCode == AppTrashHelperErrorCode::none)) {
    return std::unexpected(AppTrashHelperFrameError::inconsistentReply);
  }
  if (!reply.ok && !reply.trashedPath.empty()) {
    return std::unexpected(AppTrashHelperFrameError::inconsistentReply);
  }
  return {};
}

} // namespace

std::string_view appTrashHelperFrameErrorName(AppTrashHelperFrameError error) noexcept {
  switch (error) {
  case AppTrashHelperFrameError::wrongSize: return "wrongSize";
  case AppTrashHelperFrameError::unsupportedVersion: return "unsupportedVersion";
  case AppTrashHelperFrameError::unknownOperation: return "unknownOperation";
  case AppTrashHelperFrameError::textTooLong: return "textTooLong";
  case AppTrashHelperFrameError::textContainsNul: return "textContainsNul";
  case AppTrashHelperFrameError::textNotUtf8: return "textNotUtf8";
  case AppTrashHelperFrameError::nonZeroPadding: return "nonZeroPadding";
  case AppTrashHelperFrameError::unknownErrorCode: return "unknownErrorCode";
  case AppTrashHelperFrameError::inconsistentReply: return "inconsistentReply";
  }
  return "wrongSize";
}

std::expected<AppTrashHelperFrameBytes, AppTrashHelperFrameError>
encodeAppTrashHelperRequest(const AppTrashHelperRequest& request) {
  if (request.operation != AppTrashHelperOperation::healthCheck &&
      request.operation != AppTrashHelperOperation::trashItem) {
    return std::unexpected(AppTrashHelperFrameError::unknownOperation);
  }
  if (request.operation == AppTrashHelperOperation::healthCheck && !request.path.empty()) {
    return std::unexpected(AppTrashHelperFrameError::nonZeroPadding);
  }
  if (auto checked = checkText(request.path, pathField); !checked) {
    return std::unexpected(checked.error());
  }
  AppTrashHelperFrameBytes out(appTrashHelperRequestFrameSize, 0);
  putLittleEndian(out, 0, AppTrashHelperConstants::protocolVersion, 2);
  putLittleEndian(out, 2, static_cast<std::uint16_t>(request.operation), 2);
  putLittleEndian(out, 4, request.path.size(), 4);
  putLittleEndian(out, 8, request.id, 8);
  putText(out, requestHeaderSize, request.path);
  return out;
}

std::expected<AppTrashHelperRequest, AppTrashHelperFrameError>
decodeAppTrashHelperRequest(std::span<const std::uint8_t> frame) {
  if (frame.size() != appTrashHelperRequestFrameSize) {
    return std::unexpected(AppTrashHelperFrameError::wrongSize);
  }
  if (getLittleEndian(frame, 0, 2) != AppTrashHelperConstants::protocolVersion) {
    return std::unexpected(AppTrashHelperFrameError::unsupportedVersion);
  }
  AppTrashHelperRequest request;
  const auto operation = getLittleEndian(frame, 2, 2);
  if (operation == static_cast<std::uint16_t>(AppTrashHelperOperation::healthCheck)) {
    request.operation = AppTrashHelperOperation::healthCheck;
  } else if (operation == static_cast<std::uint16_t>(AppTrashHelperOperation::trashItem)) {
    request.operation = AppTrashHelperOperation::trashItem;
  } else {
    return std::unexpected(AppTrashHelperFrameError::unknownOperation);
  }
  request.id = getLittleEndian(frame, 8, 8);
  auto path = getText(frame, requestHeaderSize, getLittleEndian(frame, 4, 4), pathField);
  if (!path) {
    return std::unexpected(path.error());
  }
  if (request.operation == AppTrashHelperOperation::healthCheck && !path->empty()) {
    return std::unexpected(AppTrashHelperFrameError::nonZeroPadding);
  }
  request.path = std::move(*path);
  return request;
}

std::expected<AppTrashHelperFrameBytes, AppTrashHelperFrameError>
encodeAppTrashHelperReply(const AppTrashHelperReply& reply) {
  if (!appTrashHelperErrorCodeFromRaw(toRaw(reply.errorCode))) {
    return std::unexpected(AppTrashHelperFrameError::unknownErrorCode);
  }
  if (auto checked = checkReply(reply); !checked) {
    return std::unexpected(checked.error());
  }
  if (auto checked = checkText(reply.trashedPath, pathField); !checked) {
    return std::unexpected(checked.error());
  }
  if (auto checked = checkText(reply.message, messageField); !checked) {
    return std::unexpected(checked.error());
  }
  AppTrashHelperFrameBytes out(appTrashHelperReplyFrameSize, 0);
  putLittleEndian(out, 0, AppTrashHelperConstants::protocolVersion, 2);
  putLittleEndian(out, 2, reply.ok ? 1 : 0, 1);
  putLittleEndian(out, 3, static_cast<std::uint64_t>(toRaw(reply.errorCode)), 1);
  putLittleEndian(out, 4, reply.trashedPath.size(), 4);
  putLittleEndian(out, 8, reply.id, 8);
  putLittleEndian(out, 16, reply.message.size(), 4);
  putText(out, replyHeaderSize, reply.trashedPath);
  putText(out, replyHeaderSize + pathField, reply.message);
  return out;
}

std::expected<AppTrashHelperReply, AppTrashHelperFrameError>
decodeAppTrashHelperReply(std::span<const std::uint8_t> frame) {
  if (frame.size() != appTrashHelperReplyFrameSize) {
    return std::unexpected(AppTrashHelperFrameError::wrongSize);
  }
  if (getLittleEndian(frame, 0, 2) != AppTrashHelperConstants::protocolVersion) {
    return std::unexpected(AppTrashHelperFrameError::unsupportedVersion);
  }
  if (getLittleEndian(frame, 20, 4) != 0) {
    return std::unexpected(AppTrashHelperFrameError::nonZeroPadding);
  }
  AppTrashHelperReply reply;
  const auto ok = getLittleEndian(frame, 2, 1);
  if (ok > 1) {
    return std::unexpected(AppTrashHelperFrameError::inconsistentReply);
  }
  reply.ok = ok == 1;
  const auto code = appTrashHelperErrorCodeFromRaw(static_cast<std::int64_t>(getLittleEndian(frame, 3, 1)));
  if (!code) {
    return std::unexpected(AppTrashHelperFrameError::unknownErrorCode);
  }
  reply.errorCode = *code;
  reply.id = getLittleEndian(frame, 8, 8);
  auto trashedPath = getText(frame, replyHeaderSize, getLittleEndian(frame, 4, 4), pathField);
  if (!trashedPath) {
    return std::unexpected(trashedPath.error());
  }
  auto message = getText(frame, replyHeaderSize + pathField, getLittleEndian(frame, 16, 4), messageField);
  if (!message) {
    return std::unexpected(message.error());
  }
  reply.trashedPath = std::move(*trashedPath);
  reply.message = std::move(*message);
  if (auto checked = checkReply(reply); !checked) {
    return std::unexpected(checked.error());
  }
  return reply;
}

AppTrashHelperReply appTrashHelperFailureReply(std::uint64_t id, AppTrashHelperErrorCode code,
                                               std::string_view message) {
  AppTrashHelperReply reply;
  reply.id = id;
  reply.ok = false;
  reply.errorCode = code == AppTrashHelperErrorCode::none ? AppTrashHelperErrorCode::io : code;
  std::string text;
  for (const char character : message) {
    text.push_back(character == '\0' ? ' ' : character);
  }
  if (!isWellFormedUtf8(text)) {
    text = "invalid message";
  }
  if (text.size() > messageField) {
    std::size_t cut = messageField;
    while (cut > 0 && (static_cast<std::uint8_t>(text[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    text.resize(cut);
  }
  reply.message = std::move(text);
  return reply;
}

} // namespace quaymark
