#pragma once

// Compact JSON text without a framework: a writer for the answer lines and a small reader for
// the media-session file. Text is UTF-8; invalid UTF-8 makes writing fail.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quaymark::probe {

bool isValidUtf8(std::string_view text);

// Appends `text` as a JSON string; false (nothing sensible appended) when it is not UTF-8.
bool appendJsonString(std::string& out, std::string_view text);
// Appends a finite number in its shortest form; false for NaN and infinities.
bool appendJsonNumber(std::string& out, double value);

std::string base64Encode(std::string_view bytes);

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::map<std::string, JsonValue, std::less<>>;

struct JsonValue {
    std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<JsonArray>, std::shared_ptr<JsonObject>>
        value;

    bool isObject() const { return std::holds_alternative<std::shared_ptr<JsonObject>>(value); }
    const JsonObject* object() const;
    const JsonArray* array() const;
    const std::string* string() const { return std::get_if<std::string>(&value); }
    std::optional<double> number() const;
    std::optional<bool> boolean() const;
};

// Values nested deeper than this many arrays and objects are refused.
inline constexpr int maximumJsonDepth = 64;

// Parses one JSON document (no value below maximumJsonDepth arrays and objects); nothing when it
// is not valid JSON.
std::optional<JsonValue> parseJson(std::string_view text);

} // namespace quaymark::probe
