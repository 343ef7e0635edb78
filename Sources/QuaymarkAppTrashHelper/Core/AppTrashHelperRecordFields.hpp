#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quaymark {

// The fields of the helper's own state files: each as its length in decimal, a colon, its bytes
// and a line end, so that any bytes at all stand in a field.
inline void appTrashHelperAppendField(std::string& out, std::string_view value) {
  out += std::to_string(value.size());
  out += ':';
  out += value;
  out += '\n';
}

// The next field, taken off the front of `in`; none when `in` does not begin with a whole one.
inline std::optional<std::string_view> appTrashHelperTakeField(std::string_view& in) {
  const std::size_t colon = in.find(':');
  // Only the one way the length is written: no sign, no leading zero.
  if (colon == std::string_view::npos || colon == 0 || colon > 20 || (colon > 1 && in.front() == '0')) {
    return std::nullopt;
  }
  std::uint64_t length = 0;
  const auto parsed = std::from_chars(in.data(), in.data() + colon, length);
  if (parsed.ec != std::errc() || parsed.ptr != in.data() + colon) {
    return std::nullopt;
  }
  // The length and its line end must lie within what is left.
  if (length >= in.size() - colon - 1 || in[colon + 1 + length] != '\n') {
    return std::nullopt;
  }
  const std::string_view value = in.substr(colon + 1, length);
  in.remove_prefix(colon + 2 + length);
  return value;
}

template <typename Number>
bool appTrashHelperTakeNumber(std::string_view& in, Number& out) {
  const auto field = appTrashHelperTakeField(in);
  if (!field || field->empty()) {
    return false;
  }
  // Only the one way a number is written.
  const std::string_view digits = field->front() == '-' ? field->substr(1) : *field;
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0') || *field == "-0") {
    return false;
  }
  const auto parsed = std::from_chars(field->data(), field->data() + field->size(), out);
  return parsed.ec == std::errc() && parsed.ptr == field->data() + field->size();
}

} // namespace quaymark
