#include "ProbeText.hpp"

#include <array>

namespace quaymark::probe {

namespace {

// UTF-8 forms of the Unicode white-space characters beyond ASCII.
constexpr std::array<std::string_view, 19> wideWhitespace = {
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
    "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

bool isAsciiWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t leadingWhitespaceLength(std::string_view text)
{
    if (text.empty())
        return 0;
    if (isAsciiWhitespace(text.front()))
        return 1;
    for (const auto space : wideWhitespace) {
        if (text.starts_with(space))
            return space.size();
    }
    return 0;
}

std::size_t trailingWhitespaceLength(std::string_view text)
{
    if (text.empty())
        return 0;
    if (isAsciiWhitespace(text.back()))
        return 1;
    for (const auto space : wideWhitespace) {
        if (text.ends_with(space))
            return space.size();
    }
    return 0;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string_view trimmedWhitespace(std::string_view text)
{
    while (const std::size_t length = leadingWhitespaceLength(text))
        text.remove_prefix(length);
    while (const std::size_t length = trailingWhitespaceLength(text))
        text.remove_suffix(length);
    return text;
}

std::string asciiLowercased(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

std::vector<std::string> splitOnSpace(std::string_view text)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t space = text.find(' ', start);
        if (space == std::string_view::npos) {
            fields.emplace_back(text.substr(start));
            return fields;
        }
        fields.emplace_back(text.substr(start, space - start));
        start = space + 1;
    }
}

} // namespace quaymark::probe
