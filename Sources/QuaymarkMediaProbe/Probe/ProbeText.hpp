#pragma once

// Text helpers over UTF-8 byte strings.

#include <string>
#include <string_view>
#include <vector>

namespace quaymark::probe {

// Drops leading and trailing whitespace and line breaks, Unicode ones included (no-break space,
// line and paragraph separators, ideographic space, ...).
std::string_view trimmedWhitespace(std::string_view text);

// ASCII letters lower-cased; other bytes unchanged.
std::string asciiLowercased(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Splits on every single space: runs of spaces give empty fields.
std::vector<std::string> splitOnSpace(std::string_view text);

} // namespace quaymark::probe
