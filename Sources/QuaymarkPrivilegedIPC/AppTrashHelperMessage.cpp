#include "AppTrashHelperMessage.hpp"

#include "AppTrashHelperConstants.hpp"
#include "AppTrashHelperText.hpp"

namespace quaymark {
namespace {

using MessageError = AppTrashHelperMessageError;

enum class MessageKind : std::uint16_t {
  healthRequest = 1,
  trashRequest = 2,
  questionRequest = 3,
  healthReply = 129,
  trashReply = 130,
  questionReply = 131,
};

class MessageWriter {
public:
  explicit MessageWriter(MessageKind kind, std::uint64_t id) {
    put(appTrashHelperMessageMagic, 4);
    put(appTrashHelperWireVersion, 2);
    put(static_cast<std::uint16_t>(kind), 2);
    put(id, 8);
  }
  void put(std::uint64_t value, std::size_t width) {
    for (std::size_t index = 0; index < width; ++index) {
      m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
    }
  }
  void putField(std::string_view text) {
    put(text.size(), 4);
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
  }
  std::expected<AppTrashHelperMessageBytes, MessageError> finish() {
    if (m_bytes.size() > AppTrashHelperConstants::kMaxMessageBytes) {
      return std::unexpected(MessageError::longRecord);
    }
    return std::move(m_bytes);
  }

private:
  AppTrashHelperMessageBytes m_bytes;
};

class MessageReader {
public:
  explicit MessageReader(std::span<const std::uint8_t> record) : m_record(record) {}

  // The header; the kind is left to the caller.
  std::expected<std::pair<std::uint16_t, std::uint64_t>, MessageError> header() {
    if (m_record.size() > AppTrashHelperConstants::kMaxMessageBytes) {
      return std::unexpected(MessageError::longRecord);
    }
    if (m_record.size() < appTrashHelperMessageHeaderSize) {
      return std::unexpected(MessageError::shortRecord);
    }
    if (get(4) != appTrashHelperMessageMagic) {
      return std::unexpected(MessageError::wrongMagic);
    }
    if (get(2) != appTrashHelperWireVersion) {
      return std::unexpected(MessageError::wrongVersion);
    }
    const auto kind = static_cast<std::uint16_t>(get(2));
    return std::pair{kind, get(8)};
  }
  std::expected<std::uint64_t, MessageError> integer(std::size_t width) {
    if (m_record.size() - m_at < width) {
      return std::unexpected(MessageError::lengthPastEnd);
    }
    return get(width);
  }
  std::expected<std::string, MessageError> field(std::size_t bound, MessageError tooLong) {
    const auto length = integer(4);
    if (!length) {
      return std::unexpected(length.error());
    }
    if (*length > m_record.size() - m_at) {
      return std::unexpected(MessageError::lengthPastEnd);
    }
    std::string text(reinterpret_cast<const char*>(m_record.data() + m_at), static_cast<std::size_t>(*length));
    m_at += text.size();
    if (auto checked = checkText(text, bound, tooLong); !checked) {
      return std::unexpected(checked.error());
    }
    return text;
  }
  std::expected<void, MessageError> end() const {
    if (m_at != m_record.size()) {
      return std::unexpected(MessageError::trailingBytes);
    }
    return {};
  }

  static std::expected<void, MessageError> checkText(std::string_view text, std::size_t bound, MessageError tooLong) {
    if (text.size() > bound) {
      return std::unexpected(tooLong);
    }
    if (text.find('\0') != std::string_view::npos) {
      return std::unexpected(MessageError::containsNul);
    }
    if (!isWellFormedUtf8(text)) {
      return std::unexpected(MessageError::notUtf8);
    }
    return {};
  }

private:
  std::uint64_t get(std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t index = 0; index < width; ++index) {
      value |= static_cast<std::uint64_t>(m_record[m_at + index]) << (8 * index);
    }
    m_at += width;
    return value;
  }

  std::span<const std::uint8_t> m_record;
  std::size_t m_at = 0;
};

std::expected<void, MessageError> checkMoveReply(const AppTrashHelperReply& reply) {
  const bool question = reply.operation == AppTrashHelperOperation::askAboutItems;
  const bool agrees = reply.ok ? reply.errorCode == AppTrashHelperErrorCode::none && reply.trashedPath.empty() == question &&
                                     reply.message.empty()
                               : reply.errorCode != AppTrashHelperErrorCode::none && reply.trashedPath.empty();
  if (!agrees) {
    return std::unexpected(MessageError::inconsistentReply);
  }
  return {};
}

// Raw codes outside 0 to 9, negative ones too, read as io.
AppTrashHelperErrorCode codeFromWire(std::uint64_t raw) {
  return appTrashHelperErrorCodeFromRaw(static_cast<std::int64_t>(raw)).value_or(AppTrashHelperErrorCode::io);
}

} // namespace

std::string_view appTrashHelperMessageErrorName(AppTrashHelperMessageError error) noexcept {
  switch (error) {
  case MessageError::shortRecord: return "shortRecord";
  case MessageError::longRecord: return "longRecord";
  case MessageError::wrongMagic: return "wrongMagic";
  case MessageError::wrongVersion: return "wrongVersion";
  case MessageError::unknownKind: return "unknownKind";
  case MessageError::lengthPastEnd: return "lengthPastEnd";
  case MessageError::trailingBytes: return "trailingBytes";
  case MessageError::notUtf8: return "notUtf8";
  case MessageError::containsNul: return "containsNul";
  case MessageError::pathTooLong: return "pathTooLong";
  case MessageError::textTooLong: return "textTooLong";
  case MessageError::inconsistentReply: return "inconsistentReply";
  }
  return "unknown";
}

std::expected<AppTrashHelperMessageBytes, AppTrashHelperMessageError>
encodeAppTrashHelperRequest(const AppTrashHelperRequest& request) {
  switch (request.operation) {
  case AppTrashHelperOperation::healthCheck: {
    if (!request.path.empty()) {
      return std::unexpected(MessageError::inconsistentReply);
    }
    return MessageWriter(MessageKind::healthRequest, request.id).finish();
  }
  case AppTrashHelperOperation::trashItem: {
    if (auto checked = MessageReader::checkText(request.path, AppTrashHelperConstants::kMaxPathBytes,
                                                MessageError::pathTooLong);
        !checked) {
      return std::unexpected(checked.error());
    }
    MessageWriter writer(MessageKind::trashRequest, request.id);
    writer.putField(request.path);
    return writer.finish();
  }
  case AppTrashHelperOperation::askAboutItems: {
    if (request.paths.empty() || request.paths.size() > appTrashHelperMaximumQuestionItems || !request.path.empty()) {
      return std::unexpected(MessageError::inconsistentReply);
    }
    MessageWriter writer(MessageKind::questionRequest, request.id);
    writer.put(request.paths.size(), 4);
    for (const std::string& path : request.paths) {
      if (auto checked = MessageReader::checkText(path, AppTrashHelperConstants::kMaxPathBytes, MessageError::pathTooLong); !checked) {
        return std::unexpected(checked.error());
      }
      writer.putField(path);
    }
    return writer.finish();
  }
  }
  return std::unexpected(MessageError::unknownKind);
}

std::expected<AppTrashHelperRequest, AppTrashHelperMessageError>
decodeAppTrashHelperRequest(std::span<const std::uint8_t> record) {
  MessageReader reader(record);
  const auto header = reader.header();
  if (!header) {
    return std::unexpected(header.error());
  }
  AppTrashHelperRequest request;
  request.id = header->second;
  if (header->first == static_cast<std::uint16_t>(MessageKind::healthRequest)) {
    request.operation = AppTrashHelperOperation::healthCheck;
  } else if (header->first == static_cast<std::uint16_t>(MessageKind::trashRequest)) {
    request.operation = AppTrashHelperOperation::trashItem;
    auto path = reader.field(AppTrashHelperConstants::kMaxPathBytes, MessageError::pathTooLong);
    if (!path) {
      return std::unexpected(path.error());
    }
    request.path = std::move(*path);
  } else if (header->first == static_cast<std::uint16_t>(MessageKind::questionRequest)) {
    request.operation = AppTrashHelperOperation::askAboutItems;
    const auto count = reader.integer(4);
    if (!count) {
      return std::unexpected(count.error());
    }
    if (*count == 0 || *count > appTrashHelperMaximumQuestionItems) {
      return std::unexpected(MessageError::inconsistentReply);
    }
    for (std::uint64_t index = 0; index < *count; ++index) {
      auto path = reader.field(AppTrashHelperConstants::kMaxPathBytes, MessageError::pathTooLong);
      if (!path) {
        return std::unexpected(path.error());
      }
      request.paths.push_back(std::move(*path));
    }
  } else {
    return std::unexpected(MessageError::unknownKind);
  }
  if (auto ended = reader.end(); !ended) {
    return std::unexpected(ended.error());
  }
  return request;
}

std::expected<AppTrashHelperMessageBytes, AppTrashHelperMessageError>
encodeAppTrashHelperReply(const AppTrashHelperReply& reply) {
  if (reply.operation == AppTrashHelperOperation::healthCheck) {
    if (reply != appTrashHelperHealthReply(reply.id, reply.protocolVersion)) {
      return std::unexpected(MessageError::inconsistentReply);
    }
    MessageWriter writer(MessageKind::healthReply, reply.id);
    writer.put(static_cast<std::uint64_t>(reply.protocolVersion), 8);
    return writer.finish();
  }
  if (reply.operation != AppTrashHelperOperation::trashItem && reply.operation != AppTrashHelperOperation::askAboutItems) {
    return std::unexpected(MessageError::unknownKind);
  }
  const bool question = reply.operation == AppTrashHelperOperation::askAboutItems;
  if (reply.protocolVersion != 0) {
    return std::unexpected(MessageError::inconsistentReply);
  }
  if (auto checked = checkMoveReply(reply); !checked) {
    return std::unexpected(checked.error());
  }
  if (auto checked = MessageReader::checkText(reply.trashedPath, AppTrashHelperConstants::kMaxPathBytes,
                                              MessageError::pathTooLong);
      !checked) {
    return std::unexpected(checked.error());
  }
  if (auto checked = MessageReader::checkText(reply.message, AppTrashHelperConstants::kMaxDisplayTextBytes,
                                              MessageError::textTooLong);
      !checked) {
    return std::unexpected(checked.error());
  }
  MessageWriter writer(question ? MessageKind::questionReply : MessageKind::trashReply, reply.id);
  writer.put(reply.ok ? 1 : 0, 1);
  writer.put(static_cast<std::uint64_t>(toRaw(reply.errorCode)), 8);
  if (!question) {
    writer.putField(reply.trashedPath);
  }
  writer.putField(reply.message);
  return writer.finish();
}

std::expected<AppTrashHelperReply, AppTrashHelperMessageError>
decodeAppTrashHelperReply(std::span<const std::uint8_t> record) {
  MessageReader reader(record);
  const auto header = reader.header();
  if (!header) {
    return std::unexpected(header.error());
  }
  AppTrashHelperReply reply;
  if (header->first == static_cast<std::uint16_t>(MessageKind::healthReply)) {
    const auto version = reader.integer(8);
    if (!version) {
      return std::unexpected(version.error());
    }
    reply = appTrashHelperHealthReply(header->second, static_cast<std::int64_t>(*version));
  } else if (header->first == static_cast<std::uint16_t>(MessageKind::trashReply) ||
             header->first == static_cast<std::uint16_t>(MessageKind::questionReply)) {
    const bool question = header->first == static_cast<std::uint16_t>(MessageKind::questionReply);
    reply.id = header->second;
    reply.operation = question ? AppTrashHelperOperation::askAboutItems : AppTrashHelperOperation::trashItem;
    const auto ok = reader.integer(1);
    const auto code = ok ? reader.integer(8) : ok;
    if (!code) {
      return std::unexpected(code.error());
    }
    if (*ok > 1) {
      return std::unexpected(MessageError::inconsistentReply);
    }
    reply.ok = *ok == 1;
    reply.errorCode = codeFromWire(*code);
    auto trashedPath = question ? std::expected<std::string, MessageError>(std::string())
                                : reader.field(AppTrashHelperConstants::kMaxPathBytes, MessageError::pathTooLong);
    if (!trashedPath) {
      return std::unexpected(trashedPath.error());
    }
    auto message = reader.field(AppTrashHelperConstants::kMaxDisplayTextBytes, MessageError::textTooLong);
    if (!message) {
      return std::unexpected(message.error());
    }
    reply.trashedPath = std::move(*trashedPath);
    reply.message = std::move(*message);
    if (auto checked = checkMoveReply(reply); !checked) {
      return std::unexpected(checked.error());
    }
  } else {
    return std::unexpected(MessageError::unknownKind);
  }
  if (auto ended = reader.end(); !ended) {
    return std::unexpected(ended.error());
  }
  return reply;
}

AppTrashHelperReply appTrashHelperHealthReply(std::uint64_t id, std::int64_t protocolVersion) {
  AppTrashHelperReply reply;
  reply.id = id;
  reply.ok = true;
  reply.operation = AppTrashHelperOperation::healthCheck;
  reply.protocolVersion = protocolVersion;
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
  constexpr std::size_t bound = AppTrashHelperConstants::kMaxDisplayTextBytes;
  if (text.size() > bound) {
    std::size_t cut = bound;
    while (cut > 0 && (static_cast<std::uint8_t>(text[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    text.resize(cut);
  }
  reply.message = std::move(text);
  return reply;
}

} // namespace quaymark
