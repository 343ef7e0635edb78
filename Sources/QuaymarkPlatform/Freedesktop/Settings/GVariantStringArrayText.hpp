#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace quaymark::platform {

// The text form of a GVariant array of strings, as `gsettings get` prints one: "['a', "b's"]",
// "@as []", blanks around. Strings in single or double quotes with backslash escapes (\\ \' \"
// \n \t \r \b \f \v \a \uXXXX \UXXXXXXXX). Anything else, or a text beyond the bounds, is none.
namespace gvariant_string_array_text {

inline constexpr qsizetype maximumBytes = 64 * 1024;
inline constexpr int maximumItems = 512;
inline constexpr qsizetype maximumItemLength = 1024;

std::optional<QStringList> parse(const QByteArray& text);

} // namespace gvariant_string_array_text

} // namespace quaymark::platform
