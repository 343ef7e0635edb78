#pragma once

#include "Platform/System/PreferenceDomains.hpp"

#include <QByteArray>

#include <optional>

namespace quaymark::platform {

// The text of one stored preference domain: a JSON object of key to {"type", "value"}, the type
// one of "bool", "integer", "real", "string" or "other". Files are written by this program and by
// the preference tool, and may be edited by hand: the reader bounds what it accepts.
namespace PreferenceDomainFile {

inline constexpr qsizetype maximumBytes = 1024 * 1024;
inline constexpr int maximumDepth = 32;
inline constexpr int maximumKeys = 4096;
inline constexpr int maximumKeyLength = 1024;

// None when the text is over the bounds, not a JSON object, or holds more than maximumKeys keys.
// Entries that are malformed (an unknown type, a value of the wrong kind, an over-long key) are
// left out; the rest of the domain reads.
std::optional<PreferenceDictionary> parse(const QByteArray& text);
// None when a value cannot be stored (a real that is not finite, a value of the wrong kind).
std::optional<QByteArray> serialize(const PreferenceDictionary& values);

// The tag and back, for the preference tool's output.
QString typeName(PreferenceValue::Type type);
std::optional<PreferenceValue::Type> typeFromName(const QString& name);

} // namespace PreferenceDomainFile

} // namespace quaymark::platform
