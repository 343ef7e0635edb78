#include "AppTrashHelperConstants.hpp"
#include "AppTrashHelperMessage.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace quaymark;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Error = AppTrashHelperMessageError;

// Builds a record by hand, so the tests do not lean on the encoder they check.
struct RecordBuilder {
  Bytes bytes;
  RecordBuilder& integer(std::uint64_t value, std::size_t width) {
    for (std::size_t index = 0; index < width; ++index) {
      bytes.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
    }
    return *this;
  }
  RecordBuilder& header(std::uint16_t kind, std::uint64_t id = 7, std::uint32_t magic = appTrashHelperMessageMagic,
                        std::uint16_t version = 1) {
    return integer(magic, 4).integer(version, 2).integer(kind, 2).integer(id, 8);
  }
  RecordBuilder& field(const std::string& text) { return fieldWithLength(text, text.size()); }
  RecordBuilder& fieldWithLength(const std::string& text, std::uint64_t length) {
    integer(length, 4);
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  RecordBuilder& raw(std::initializer_list<std::uint8_t> more) {
    bytes.insert(bytes.end(), more);
    return *this;
  }
};

RecordBuilder trashReply(std::uint8_t ok, std::int64_t code, const std::string& path, const std::string& message,
                         std::uint64_t id = 7) {
  RecordBuilder record;
  record.header(130, id).integer(ok, 1).integer(static_cast<std::uint64_t>(code), 8).field(path).field(message);
  return record;
}

struct RefusedRow {
  std::string name;
  Bytes record;
  Error expected;
};

} // namespace

TEST(AppTrashHelperMessage, EachRefusedRequestFormIsRefusedForItsReason) {
  const std::string longestPath = "/" + std::string(AppTrashHelperConstants::kMaxPathBytes - 1, 'a');
  const std::vector<RefusedRow> rows = {
      {"empty", {}, Error::shortRecord},
      {"header cut short", [] { Bytes b = RecordBuilder().header(1).bytes; b.pop_back(); return b; }(), Error::shortRecord},
      {"wrong magic", RecordBuilder().header(1, 7, 0x48544D52).bytes, Error::wrongMagic},
      {"wrong version", RecordBuilder().header(1, 7, appTrashHelperMessageMagic, 2).bytes, Error::wrongVersion},
      {"unknown kind", RecordBuilder().header(4).bytes, Error::unknownKind},
      {"question without its count", RecordBuilder().header(3).bytes, Error::lengthPastEnd},
      {"question about no item", RecordBuilder().header(3).integer(0, 4).bytes, Error::inconsistentReply},
      {"question about more items than allowed",
       RecordBuilder().header(3).integer(appTrashHelperMaximumQuestionItems + 1, 4).bytes, Error::inconsistentReply},
      {"question short of an item", RecordBuilder().header(3).integer(2, 4).field("/a").bytes, Error::lengthPastEnd},
      {"question with trailing bytes", RecordBuilder().header(3).integer(1, 4).field("/a").raw({1}).bytes, Error::trailingBytes},
      {"question with a NUL", RecordBuilder().header(3).integer(1, 4).field(std::string("/a\0b", 4)).bytes, Error::containsNul},
      {"a reply's kind", RecordBuilder().header(129).integer(1, 8).bytes, Error::unknownKind},
      {"health with trailing bytes", RecordBuilder().header(1).raw({0}).bytes, Error::trailingBytes},
      {"trash without its field", RecordBuilder().header(2).bytes, Error::lengthPastEnd},
      {"length past the end", RecordBuilder().header(2).fieldWithLength("/a", 3).bytes, Error::lengthPastEnd},
      {"huge length", RecordBuilder().header(2).fieldWithLength("/a", 0xFFFFFFFF).bytes, Error::lengthPastEnd},
      {"trash with trailing bytes", RecordBuilder().header(2).field("/a").raw({1}).bytes, Error::trailingBytes},
      {"invalid UTF-8", RecordBuilder().header(2).field("/a\xC0\xAF").bytes, Error::notUtf8},
      {"a surrogate", RecordBuilder().header(2).field("/a\xED\xA0\x80").bytes, Error::notUtf8},
      {"a NUL", RecordBuilder().header(2).field(std::string("/a\0b", 4)).bytes, Error::containsNul},
      {"a path over 4,095 bytes", RecordBuilder().header(2).field(longestPath + "b").bytes, Error::pathTooLong},
      {"a record over the cap",
       RecordBuilder().header(2).field(std::string(AppTrashHelperConstants::kMaxMessageBytes, 'a')).bytes,
       Error::longRecord},
  };
  for (const RefusedRow& row : rows) {
    SCOPED_TRACE(row.name);
    const auto decoded = decodeAppTrashHelperRequest(row.record);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(appTrashHelperMessageErrorName(decoded.error()), appTrashHelperMessageErrorName(row.expected));
  }
  // The longest path passes.
  EXPECT_TRUE(decodeAppTrashHelperRequest(RecordBuilder().header(2).field(longestPath).bytes).has_value());
}

TEST(AppTrashHelperMessage, EachRefusedReplyFormIsRefusedForItsReason) {
  const std::vector<RefusedRow> rows = {
      {"empty", {}, Error::shortRecord},
      {"wrong magic", RecordBuilder().header(129, 7, 0).integer(1, 8).bytes, Error::wrongMagic},
      {"wrong version", RecordBuilder().header(129, 7, appTrashHelperMessageMagic, 0).integer(1, 8).bytes,
       Error::wrongVersion},
      {"a request's kind", RecordBuilder().header(1).bytes, Error::unknownKind},
      {"health cut short", RecordBuilder().header(129).integer(1, 7).bytes, Error::lengthPastEnd},
      {"health with trailing bytes", RecordBuilder().header(129).integer(1, 8).raw({0}).bytes, Error::trailingBytes},
      {"ok with a code", trashReply(1, 4, "/t/a", "").bytes, Error::inconsistentReply},
      {"ok without a path", trashReply(1, 0, "", "").bytes, Error::inconsistentReply},
      {"ok with a message", trashReply(1, 0, "/t/a", "done").bytes, Error::inconsistentReply},
      {"failure without a code", trashReply(0, 0, "", "no").bytes, Error::inconsistentReply},
      {"failure with a path", trashReply(0, 4, "/t/a", "no").bytes, Error::inconsistentReply},
      {"ok neither 0 nor 1", trashReply(2, 0, "/t/a", "").bytes, Error::inconsistentReply},
      {"ok with a code outside 0-9", trashReply(1, 42, "/t/a", "").bytes, Error::inconsistentReply},
      {"message not UTF-8", trashReply(0, 4, "", "\xFF").bytes, Error::notUtf8},
      {"message with a NUL", trashReply(0, 4, "", std::string("a\0", 2)).bytes, Error::containsNul},
      {"trashed path over 4,095 bytes", trashReply(1, 0, std::string(4096, 'a'), "").bytes, Error::pathTooLong},
      {"message too long", trashReply(0, 4, "", std::string(AppTrashHelperConstants::kMaxDisplayTextBytes + 1, 'm')).bytes,
       Error::textTooLong},
      {"message length past the end",
       RecordBuilder().header(130).integer(0, 1).integer(4, 8).field("").fieldWithLength("ab", 9).bytes,
       Error::lengthPastEnd},
      {"trash reply with trailing bytes", trashReply(0, 4, "", "gone").raw({0}).bytes, Error::trailingBytes},
      {"a record over the cap", RecordBuilder().header(129).integer(1, 8).raw({}).bytes, Error::longRecord},
  };
  for (RefusedRow row : rows) {
    SCOPED_TRACE(row.name);
    if (row.expected == Error::longRecord) {
      row.record.resize(AppTrashHelperConstants::kMaxMessageBytes + 1);
    }
    const auto decoded = decodeAppTrashHelperReply(row.record);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(appTrashHelperMessageErrorName(decoded.error()), appTrashHelperMessageErrorName(row.expected));
  }
}

TEST(AppTrashHelperMessage, ACodeOutsideTheRangeReadsAsIo) {
  for (const std::int64_t raw : {std::int64_t{11}, std::int64_t{255}, std::int64_t{-1}, std::int64_t{1} << 40}) {
    SCOPED_TRACE(raw);
    const auto decoded = decodeAppTrashHelperReply(trashReply(0, raw, "", "odd").bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_FALSE(decoded->ok);
    EXPECT_EQ(decoded->errorCode, AppTrashHelperErrorCode::io);
  }
  const auto inRange = decodeAppTrashHelperReply(trashReply(0, 8, "", "taken").bytes);
  ASSERT_TRUE(inRange.has_value());
  EXPECT_EQ(inRange->errorCode, AppTrashHelperErrorCode::collision);
  const auto newest = decodeAppTrashHelperReply(trashReply(0, 10, "", "not yours").bytes);
  ASSERT_TRUE(newest.has_value());
  EXPECT_EQ(newest->errorCode, AppTrashHelperErrorCode::notOwnedByRequester);
}

TEST(AppTrashHelperMessage, ValidMessagesRoundTripAndLayOutAsDocumented) {
  const std::string longestPath = "/" + std::string(AppTrashHelperConstants::kMaxPathBytes - 1, 'p');
  const std::vector<AppTrashHelperRequest> requests = {
      {0, AppTrashHelperOperation::healthCheck, {}},
      {~std::uint64_t{0}, AppTrashHelperOperation::healthCheck, {}},
      {3, AppTrashHelperOperation::trashItem, "/home/a/.config/Foo Bär 文件"},
      {4, AppTrashHelperOperation::trashItem, longestPath},
      {5, AppTrashHelperOperation::trashItem, ""}, // the path policy, not the wire, refuses it
      {6, AppTrashHelperOperation::askAboutItems, {}, {"/opt/App", "/usr/local/bin/app 文件"}},
  };
  for (const AppTrashHelperRequest& request : requests) {
    const auto encoded = encodeAppTrashHelperRequest(request);
    ASSERT_TRUE(encoded.has_value());
    EXPECT_LE(encoded->size(), AppTrashHelperConstants::kMaxMessageBytes);
    const auto decoded = decodeAppTrashHelperRequest(*encoded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, request);
  }
  EXPECT_EQ(*encodeAppTrashHelperRequest({9, AppTrashHelperOperation::trashItem, "/a"}),
            RecordBuilder().header(2, 9).field("/a").bytes);
  EXPECT_EQ(*encodeAppTrashHelperRequest({9, AppTrashHelperOperation::healthCheck, {}}), RecordBuilder().header(1, 9).bytes);
  EXPECT_EQ(*encodeAppTrashHelperRequest({9, AppTrashHelperOperation::askAboutItems, {}, {"/a", "/b"}}),
            RecordBuilder().header(3, 9).integer(2, 4).field("/a").field("/b").bytes);

  const std::vector<AppTrashHelperReply> replies = {
      appTrashHelperHealthReply(1, 1),
      appTrashHelperHealthReply(2, -5),
      {3, true, "/home/a/.local/share/Trash/files/Foo 2", AppTrashHelperErrorCode::none, {}},
      {4, true, longestPath, AppTrashHelperErrorCode::none, {}},
      appTrashHelperFailureReply(5, AppTrashHelperErrorCode::symbolicLink, "路径中包含符号链接"),
      appTrashHelperFailureReply(6, AppTrashHelperErrorCode::io, ""),
      {7, true, {}, AppTrashHelperErrorCode::none, {}, AppTrashHelperOperation::askAboutItems},
      {8, false, {}, AppTrashHelperErrorCode::permissionDenied, "no", AppTrashHelperOperation::askAboutItems},
  };
  for (const AppTrashHelperReply& reply : replies) {
    const auto encoded = encodeAppTrashHelperReply(reply);
    ASSERT_TRUE(encoded.has_value());
    const auto decoded = decodeAppTrashHelperReply(*encoded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, reply);
  }
  EXPECT_EQ(*encodeAppTrashHelperReply(appTrashHelperHealthReply(9, 1)), RecordBuilder().header(129, 9).integer(1, 8).bytes);
  EXPECT_EQ(*encodeAppTrashHelperReply(appTrashHelperFailureReply(9, AppTrashHelperErrorCode::missing, "gone")),
            trashReply(0, 4, "", "gone", 9).bytes);
  EXPECT_EQ(*encodeAppTrashHelperReply({9, true, {}, AppTrashHelperErrorCode::none, {}, AppTrashHelperOperation::askAboutItems}),
            RecordBuilder().header(131, 9).integer(1, 1).integer(0, 8).field("").bytes);
}

TEST(AppTrashHelperMessage, TheEncodersRefuseWhatTheDecodersWouldRefuse) {
  EXPECT_FALSE(encodeAppTrashHelperRequest({1, AppTrashHelperOperation::trashItem, std::string(4096, 'a')}));
  EXPECT_FALSE(encodeAppTrashHelperRequest({1, AppTrashHelperOperation::trashItem, std::string("/a\0", 3)}));
  EXPECT_FALSE(encodeAppTrashHelperRequest({1, AppTrashHelperOperation::trashItem, "/a\xFF"}));
  EXPECT_FALSE(encodeAppTrashHelperRequest({1, AppTrashHelperOperation::healthCheck, "/a"}));
  EXPECT_FALSE(encodeAppTrashHelperRequest({1, static_cast<AppTrashHelperOperation>(4), {}}));
  EXPECT_FALSE(encodeAppTrashHelperRequest({1, AppTrashHelperOperation::askAboutItems, {}}));
  EXPECT_FALSE(encodeAppTrashHelperRequest({1, AppTrashHelperOperation::askAboutItems, {}, {"/a\xFF"}}));
  EXPECT_FALSE(encodeAppTrashHelperRequest({1, AppTrashHelperOperation::askAboutItems, {}, std::vector<std::string>(3, std::string(4000, 'a'))}));
  EXPECT_FALSE(encodeAppTrashHelperReply({1, true, "/t/a", AppTrashHelperErrorCode::none, {}, AppTrashHelperOperation::askAboutItems}));
  EXPECT_FALSE(encodeAppTrashHelperReply({1, true, "/t/a", AppTrashHelperErrorCode::busy, {}}));
  EXPECT_FALSE(encodeAppTrashHelperReply({1, false, {}, AppTrashHelperErrorCode::none, "no"}));
  EXPECT_FALSE(encodeAppTrashHelperReply({1, false, "/t/a", AppTrashHelperErrorCode::busy, "no"}));
  AppTrashHelperReply health = appTrashHelperHealthReply(1, 1);
  health.trashedPath = "/t/a";
  EXPECT_FALSE(encodeAppTrashHelperReply(health));
}

TEST(AppTrashHelperMessage, AFailureReplyIsAlwaysFitForTheWire) {
  const std::string wide = "文"; // three bytes
  std::string longText;
  while (longText.size() <= AppTrashHelperConstants::kMaxDisplayTextBytes) {
    longText += wide;
  }
  const std::vector<std::pair<std::string, AppTrashHelperErrorCode>> cases = {
      {longText, AppTrashHelperErrorCode::io},
      {std::string("a\0b", 3), AppTrashHelperErrorCode::busy},
      {"\xC3", AppTrashHelperErrorCode::missing},
      {"fine", AppTrashHelperErrorCode::none}, // a failure never says none
  };
  for (const auto& [text, code] : cases) {
    const AppTrashHelperReply reply = appTrashHelperFailureReply(2, code, text);
    EXPECT_NE(reply.errorCode, AppTrashHelperErrorCode::none);
    EXPECT_LE(reply.message.size(), AppTrashHelperConstants::kMaxDisplayTextBytes);
    const auto encoded = encodeAppTrashHelperReply(reply);
    ASSERT_TRUE(encoded.has_value());
    EXPECT_TRUE(decodeAppTrashHelperReply(*encoded).has_value());
  }
}
