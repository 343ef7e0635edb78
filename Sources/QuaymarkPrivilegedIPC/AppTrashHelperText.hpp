#pragma once

#include <string_view>

namespace quaymark {

// Whether `text` is well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
[[nodiscard]] bool isWellFormedUtf8(std::string_view text) noexcept;

// Whether `text` holds a control or format character (C0, DEL, C1, Cf) or is not well-formed UTF-8.
[[nodiscard]] bool containsControlCharacter(std::string_view text) noexcept;

} // namespace quaymark
