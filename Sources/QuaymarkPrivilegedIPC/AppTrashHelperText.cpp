#include "AppTrashHelperText.hpp"

#include <cstdint>

namespace quaymark {
namespace {

// Reads one scalar from `text` at `index`; false when the bytes there are not well-formed.
bool nextScalar(std::string_view text, std::size_t& index, char32_t& scalar) noexcept {
  const auto byteAt = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
  const std::uint8_t lead = byteAt(index);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    scalar = lead;
    ++index;
    return true;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
    smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
    smallest = 0x10000;
  } else {
    return false;
  }
  if (text.size() - index < length) {
    return false;
  }
  for (std::size_t offset = 1; offset < length; ++offset) {
    const std::uint8_t continuation = byteAt(index + offset);
    if ((continuation & 0xC0) != 0x80) {
      return false;
    }
    value = (value << 6) | (continuation & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return false;
  }
  scalar = value;
  index += length;
  return true;
}

// Format characters (general category Cf): invisible marks and bidirectional overrides.
constexpr char32_t formatCharacterRanges[][2] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

bool isFormatCharacter(char32_t scalar) noexcept {
  for (const auto& range : formatCharacterRanges) {
    if (scalar >= range[0] && scalar <= range[1]) {
      return true;
    }
  }
  return false;
}

// Calls `visit` with each scalar until it answers true; false when the text is not well formed.
template <typename Visit> bool scanScalars(std::string_view text, Visit visit, bool& stopped) noexcept {
  std::size_t index = 0;
  char32_t scalar = 0;
  stopped = false;
  while (index < text.size()) {
    if (!nextScalar(text, index, scalar)) {
      return false;
    }
    if (visit(scalar)) {
      stopped = true;
      return true;
    }
  }
  return true;
}

} // namespace

bool isWellFormedUtf8(std::string_view text) noexcept {
  bool stopped = false;
  return scanScalars(text, [](char32_t) { return false; }, stopped);
}

bool containsControlCharacter(std::string_view text) noexcept {
  bool stopped = false;
  const bool wellFormed = scanScalars(
      text,
      [](char32_t scalar) { return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F) || isFormatCharacter(scalar); },
      stopped);
  return !wellFormed || stopped;
}

} // namespace quaymark
