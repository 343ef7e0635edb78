#include "AppTrashHelperConstants.hpp"
#include "AppTrashHelperFrame.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace quaymark;

namespace {

AppTrashHelperFrameBytes validTrashRequestFrame() {
  return encodeAppTrashHelperRequest({7, AppTrashHelperOperation::trashItem, "/home/a/.config/Foo"}).value();
}

AppTrashHelperFrameBytes validFailureReplyFrame() {
  return encodeAppTrashHelperReply(appTrashHelperFailureReply(9, AppTrashHelperErrorCode::busy, "in use")).value();
}

void setLength(AppTrashHelperFrameBytes& frame, std::size_t at, std::uint32_t value) {
  for (std::size_t index = 0; index < 4; ++index) {
    frame[at + index] = static_cast<std::uint8_t>(value >> (8 * index));
  }
}

struct MalformedFrame {
  const char* name;
  std::function<void(AppTrashHelperFrameBytes&)> damage;
  AppTrashHelperFrameError expected;
};

// Each row damages a copy of the valid frame, which the decoder then refuses with the row's error.
template <typename Decode>
void expectEveryRowRefused(const AppTrashHelperFrameBytes& valid, const std::vector<MalformedFrame>& rows, Decode decode) {
  ASSERT_TRUE(decode(valid).has_value());
  for (const auto& row : rows) {
    auto frame = valid;
    row.damage(frame);
    const auto decoded = decode(frame);
    ASSERT_FALSE(decoded.has_value()) << row.name;
    EXPECT_EQ(decoded.error(), row.expected) << row.name << ": " << appTrashHelperFrameErrorName(decoded.error());
  }
}

} // namespace

TEST(AppTrashHelperFrame, RequestsRoundTripBitForBit) {
  const std::string longest(AppTrashHelperConstants::maximumPathBytes - 1, 'a');
  for (const AppTrashHelperRequest& request : {
           AppTrashHelperRequest{0, AppTrashHelperOperation::healthCheck, ""},
           AppTrashHelperRequest{UINT64_MAX, AppTrashHelperOperation::trashItem, "/opt/Zoë 2/日本.app"},
           AppTrashHelperRequest{42, AppTrashHelperOperation::trashItem, "/" + longest},
       }) {
    const auto frame = encodeAppTrashHelperRequest(request);
    ASSERT_TRUE(frame.has_value()) << request.path;
    EXPECT_EQ(frame->size(), appTrashHelperRequestFrameSize);
    const auto decoded = decodeAppTrashHelperRequest(*frame);
    ASSERT_TRUE(decoded.has_value()) << appTrashHelperFrameErrorName(decoded.error());
    EXPECT_EQ(*decoded, request);
  }
}

TEST(AppTrashHelperFrame, TheWireLayoutIsLittleEndianWithTheVersionFirst) {
  const auto frame = encodeAppTrashHelperRequest({0x0102030405060708ULL, AppTrashHelperOperation::trashItem, "/x"}).value();
  EXPECT_EQ(frame[0], 1);
  EXPECT_EQ(frame[1], 0);
  EXPECT_EQ(frame[2], 2);
  EXPECT_EQ(frame[4], 2);
  EXPECT_EQ(frame[8], 0x08);
  EXPECT_EQ(frame[15], 0x01);
  EXPECT_EQ(frame[16], '/');
  EXPECT_EQ(frame[17], 'x');
  EXPECT_EQ(frame[18], 0);
}

TEST(AppTrashHelperFrame, RepliesRoundTrip) {
  for (const AppTrashHelperReply& reply : {
           AppTrashHelperReply{1, true, "/home/a/.local/share/Trash/files/Foo 2.app", AppTrashHelperErrorCode::none, ""},
           AppTrashHelperReply{2, true, "", AppTrashHelperErrorCode::none, ""},
           AppTrashHelperReply{3, false, "", AppTrashHelperErrorCode::collision, "名前は既にあります"},
       }) {
    const auto frame = encodeAppTrashHelperReply(reply);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->size(), appTrashHelperReplyFrameSize);
    const auto decoded = decodeAppTrashHelperReply(*frame);
    ASSERT_TRUE(decoded.has_value()) << appTrashHelperFrameErrorName(decoded.error());
    EXPECT_EQ(*decoded, reply);
  }
}

TEST(AppTrashHelperFrame, TheDecoderRefusesEveryMalformedRequest) {
  const std::vector<MalformedFrame> rows = {
      {"one byte short", [](auto& f) { f.pop_back(); }, AppTrashHelperFrameError::wrongSize},
      {"one byte long", [](auto& f) { f.push_back(0); }, AppTrashHelperFrameError::wrongSize},
      {"empty", [](auto& f) { f.clear(); }, AppTrashHelperFrameError::wrongSize},
      {"version 0", [](auto& f) { f[0] = 0; }, AppTrashHelperFrameError::unsupportedVersion},
      {"version 2", [](auto& f) { f[0] = 2; }, AppTrashHelperFrameError::unsupportedVersion},
      {"version 257", [](auto& f) { f[1] = 1; }, AppTrashHelperFrameError::unsupportedVersion},
      {"operation 0", [](auto& f) { f[2] = 0; }, AppTrashHelperFrameError::unknownOperation},
      {"operation 3", [](auto& f) { f[2] = 3; }, AppTrashHelperFrameError::unknownOperation},
      {"operation high byte", [](auto& f) { f[3] = 1; }, AppTrashHelperFrameError::unknownOperation},
      {"length past the field", [](auto& f) { setLength(f, 4, 4097); }, AppTrashHelperFrameError::textTooLong},
      {"length near 2^32", [](auto& f) { setLength(f, 4, 0xFFFFFFFFu); }, AppTrashHelperFrameError::textTooLong},
      {"byte past the length", [](auto& f) { f[16 + 40] = 'x'; }, AppTrashHelperFrameError::nonZeroPadding},
      {"last byte of the field", [](auto& f) { f.back() = 1; }, AppTrashHelperFrameError::nonZeroPadding},
      {"length cuts the path short", [](auto& f) { setLength(f, 4, 3); }, AppTrashHelperFrameError::nonZeroPadding},
      {"length takes in the padding", [](auto& f) { setLength(f, 4, 40); }, AppTrashHelperFrameError::textContainsNul},
      {"NUL inside the path", [](auto& f) { f[16 + 5] = 0; }, AppTrashHelperFrameError::textContainsNul},
      {"lone continuation byte", [](auto& f) { f[16 + 2] = 0x80; }, AppTrashHelperFrameError::textNotUtf8},
      {"overlong slash", [](auto& f) { f[16 + 1] = 0xC0; f[16 + 2] = 0xAF; }, AppTrashHelperFrameError::textNotUtf8},
      {"surrogate", [](auto& f) { f[16 + 1] = 0xED; f[16 + 2] = 0xA0; f[16 + 3] = 0x80; }, AppTrashHelperFrameError::textNotUtf8},
      {"past U+10FFFF", [](auto& f) { f[16 + 1] = 0xF4; f[16 + 2] = 0x90; f[16 + 3] = 0x80; f[16 + 4] = 0x80; }, AppTrashHelperFrameError::textNotUtf8},
      {"truncated sequence at the end", [](auto& f) { f[16 + 18] = 0xE6; }, AppTrashHelperFrameError::textNotUtf8},
      {"health check with a path", [](auto& f) { f[2] = 1; }, AppTrashHelperFrameError::nonZeroPadding},
  };
  expectEveryRowRefused(validTrashRequestFrame(), rows,
                        [](const AppTrashHelperFrameBytes& f) { return decodeAppTrashHelperRequest(f); });
}

TEST(AppTrashHelperFrame, TheDecoderRefusesEveryMalformedReply) {
  constexpr std::size_t message = 24 + 4096;
  const std::vector<MalformedFrame> rows = {
      {"one byte short", [](auto& f) { f.pop_back(); }, AppTrashHelperFrameError::wrongSize},
      {"a request's size", [](auto& f) { f.resize(appTrashHelperRequestFrameSize); }, AppTrashHelperFrameError::wrongSize},
      {"version 2", [](auto& f) { f[0] = 2; }, AppTrashHelperFrameError::unsupportedVersion},
      {"reserved word", [](auto& f) { f[21] = 1; }, AppTrashHelperFrameError::nonZeroPadding},
      {"ok is 2", [](auto& f) { f[2] = 2; }, AppTrashHelperFrameError::inconsistentReply},
      {"code 10", [](auto& f) { f[3] = 10; }, AppTrashHelperFrameError::unknownErrorCode},
      {"code 255", [](auto& f) { f[3] = 255; }, AppTrashHelperFrameError::unknownErrorCode},
      {"ok with a failure code", [](auto& f) { f[2] = 1; }, AppTrashHelperFrameError::inconsistentReply},
      {"failure with code none", [](auto& f) { f[3] = 0; }, AppTrashHelperFrameError::inconsistentReply},
      {"failure with a trashed path", [](auto& f) { setLength(f, 4, 1); f[24] = '/'; }, AppTrashHelperFrameError::inconsistentReply},
      {"message too long", [](auto& f) { setLength(f, 16, 1025); }, AppTrashHelperFrameError::textTooLong},
      {"message NUL", [message](auto& f) { f[message + 1] = 0; }, AppTrashHelperFrameError::textContainsNul},
      {"message not UTF-8", [message](auto& f) { f[message] = 0xFF; }, AppTrashHelperFrameError::textNotUtf8},
      {"byte after the message", [message](auto& f) { f[message + 100] = 'x'; }, AppTrashHelperFrameError::nonZeroPadding},
      {"byte in the unused path field", [](auto& f) { f[24 + 7] = 'x'; }, AppTrashHelperFrameError::nonZeroPadding},
  };
  expectEveryRowRefused(validFailureReplyFrame(), rows,
                        [](const AppTrashHelperFrameBytes& f) { return decodeAppTrashHelperReply(f); });
}

TEST(AppTrashHelperFrame, TheEncoderWritesOnlyFramesTheDecoderTakes) {
  EXPECT_EQ(encodeAppTrashHelperRequest({1, AppTrashHelperOperation::trashItem, std::string(4097, 'a')}).error(),
            AppTrashHelperFrameError::textTooLong);
  EXPECT_EQ(encodeAppTrashHelperRequest({1, AppTrashHelperOperation::trashItem, std::string("/a\0b", 4)}).error(),
            AppTrashHelperFrameError::textContainsNul);
  EXPECT_EQ(encodeAppTrashHelperRequest({1, AppTrashHelperOperation::trashItem, "/a\xFF"}).error(),
            AppTrashHelperFrameError::textNotUtf8);
  EXPECT_EQ(encodeAppTrashHelperRequest({1, static_cast<AppTrashHelperOperation>(9), "/a"}).error(),
            AppTrashHelperFrameError::unknownOperation);
  EXPECT_EQ(encodeAppTrashHelperReply({1, true, "", AppTrashHelperErrorCode::io, ""}).error(),
            AppTrashHelperFrameError::inconsistentReply);
  EXPECT_EQ(encodeAppTrashHelperReply({1, false, "/t", AppTrashHelperErrorCode::io, ""}).error(),
            AppTrashHelperFrameError::inconsistentReply);
  EXPECT_EQ(encodeAppTrashHelperReply({1, false, "", static_cast<AppTrashHelperErrorCode>(12), ""}).error(),
            AppTrashHelperFrameError::unknownErrorCode);
}

TEST(AppTrashHelperFrame, AFailureReplyCutsItsMessageOnACharacterBoundary) {
  std::string message;
  while (message.size() < 2000) {
    message += "日";
  }
  const auto reply = appTrashHelperFailureReply(5, AppTrashHelperErrorCode::none, message);
  EXPECT_EQ(reply.errorCode, AppTrashHelperErrorCode::io);
  EXPECT_LE(reply.message.size(), AppTrashHelperConstants::maximumMessageBytes);
  EXPECT_EQ(reply.message.size() % 3, 0u);
  EXPECT_TRUE(encodeAppTrashHelperReply(reply).has_value());
}

TEST(AppTrashHelperErrorCode, RawValuesOutsideZeroToNineHaveNoCode) {
  for (std::int64_t raw = 0; raw <= 9; ++raw) {
    const auto code = appTrashHelperErrorCodeFromRaw(raw);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(toRaw(*code), raw);
  }
  for (const std::int64_t raw : std::initializer_list<std::int64_t>{-1, 10, 255, INT64_MIN}) {
    EXPECT_FALSE(appTrashHelperErrorCodeFromRaw(raw).has_value()) << raw;
  }
  EXPECT_EQ(appTrashHelperErrorCodeName(AppTrashHelperErrorCode::permissionDenied), "permissionDenied");
}
