#pragma once

#include "Json/JsonCodingError.hpp"

#include <QByteArray>
#include <QJsonValue>

namespace quaymark {

// Compact UTF-8 JSON text of any value (stored values). Keys sorted, "/" unescaped.
// Fails with invalidValue for a number that is not finite, naming its coding path.
JsonResult<QByteArray> writeJsonCompact(const QJsonValue& value);

// Pretty-printed UTF-8 JSON text (documents on disk): two-space indent, one member per line,
// the keys of every object in ascending order, "/" unescaped, no trailing newline.
JsonResult<QByteArray> writeJsonPretty(const QJsonValue& value);

// Parses any JSON text, also a bare scalar ("true", "3", "\"x\""). Not JSON: dataCorrupted.
JsonResult<QJsonValue> parseJson(const QByteArray& text);

} // namespace quaymark
