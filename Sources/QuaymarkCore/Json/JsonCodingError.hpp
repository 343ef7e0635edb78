#pragma once

#include <QString>

#include <expected>

namespace quaymark {

// Why a value could not be decoded (or encoded), and where: the coding path from the root of the
// document, such as "configuration.appSettings.shortcuts[1].kind" (empty for the root itself).
struct JsonCodingError {
    enum class Kind {
        typeMismatch,  // a value of another JSON type, or an enumeration text that is no raw value
        valueNotFound, // null where a value is required
        keyNotFound,   // a required key is missing
        dataCorrupted, // malformed text: not JSON, bad Base64, bad UUID, failed validation
        invalidValue,  // encoding: a value JSON cannot hold (a float that is not finite)
    };

    Kind kind = Kind::dataCorrupted;
    QString codingPath;
    QString message;

    // "<path>: <message>", or the message alone at the root.
    QString description() const;

    bool operator==(const JsonCodingError&) const = default;
};

template <class T>
using JsonResult = std::expected<T, JsonCodingError>;

} // namespace quaymark
