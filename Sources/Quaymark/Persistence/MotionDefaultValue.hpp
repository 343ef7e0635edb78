#pragma once

#include "Platform/System/PreferenceDomains.hpp"

#include <QString>

#include <optional>
#include <variant>

namespace quaymark {

// A value written into a system preference: a boolean, a real, a 64-bit integer or a text.
struct MotionDefaultValue {
    std::variant<bool, double, qint64, QString> payload;

    static MotionDefaultValue boolean(bool v) { return {v}; }
    static MotionDefaultValue real(double v) { return {v}; }
    static MotionDefaultValue integer(qint64 v) { return {v}; }
    static MotionDefaultValue string(QString v) { return {std::move(v)}; }

    bool operator==(const MotionDefaultValue&) const = default;

    // The stored form of the value, with its type kept.
    platform::PreferenceValue preferenceValue() const;

    // The value of a backed-up text: a boolean, real or integer when the type name says so and the
    // text reads as one, else the trimmed text. Never fails.
    static MotionDefaultValue parse(const QString& rawValue, const std::optional<QString>& typeName);
    // "1", "true", "yes" and "0", "false", "no" (any case); none otherwise.
    static std::optional<bool> parseBool(const QString& text);
};

// The text form of a stored preference value: the text and the name of the type it was stored as.
struct MotionDefaultText {
    QString rawValue;
    QString typeName;

    static inline const QString booleanType = QStringLiteral("Type is boolean");
    static inline const QString integerType = QStringLiteral("Type is integer");
    static inline const QString doubleType = QStringLiteral("Type is double");
    static inline const QString stringType = QStringLiteral("Type is string");

    // Decided by the type the store kept, not by the number: a real 0.0 stays a real ("0",
    // "Type is double"), an integer 1 an integer, so a restore writes back the same type.
    static MotionDefaultText of(const platform::PreferenceValue& value);
};

} // namespace quaymark
