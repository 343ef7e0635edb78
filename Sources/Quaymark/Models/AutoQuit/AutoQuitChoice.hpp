#pragma once

#include "Json/JsonCoding.hpp"

#include <QString>

#include <array>
#include <optional>

namespace quaymark {

// The auto-quit delay; its raw value is the number of seconds.
enum class AutoQuitChoice : qint64 {
    off = 0,
    tenMinutes = 600,
    thirtyMinutes = 1800,
    oneHour = 3600,
    twoHours = 7200,
    fiveHours = 18000,
    twelveHours = 43200,
    twentyFourHours = 86400,
};

namespace AutoQuitChoices {

inline constexpr std::array<AutoQuitChoice, 8> all{
    AutoQuitChoice::off,      AutoQuitChoice::tenMinutes, AutoQuitChoice::thirtyMinutes, AutoQuitChoice::oneHour,
    AutoQuitChoice::twoHours, AutoQuitChoice::fiveHours,  AutoQuitChoice::twelveHours,   AutoQuitChoice::twentyFourHours,
};

inline constexpr qint64 toRaw(AutoQuitChoice choice) { return static_cast<qint64>(choice); }

// None for a number of seconds that is no choice.
inline constexpr std::optional<AutoQuitChoice> fromRaw(qint64 seconds)
{
    for (const AutoQuitChoice choice : all)
        if (toRaw(choice) == seconds)
            return choice;
    return std::nullopt;
}

} // namespace AutoQuitChoices

// Stored as its raw number of seconds; any other number fails.
template <>
struct JsonCoder<AutoQuitChoice> {
    static QJsonValue encode(AutoQuitChoice choice) { return AutoQuitChoices::toRaw(choice); }
    static AutoQuitChoice decode(const QJsonValue& value, const JsonDecodingScope& scope)
    {
        const qint64 seconds = JsonCoder<qint64>::decode(value, scope);
        if (scope.failed())
            return AutoQuitChoice::off;
        if (const auto choice = AutoQuitChoices::fromRaw(seconds))
            return *choice;
        scope.fail(JsonCodingError::Kind::dataCorrupted,
                   QStringLiteral("Cannot initialize AutoQuitChoice from invalid value %1.").arg(seconds));
        return AutoQuitChoice::off;
    }
};

} // namespace quaymark
