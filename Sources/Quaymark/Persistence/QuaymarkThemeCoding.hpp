#pragma once

#include "Json/JsonCoding.hpp"
#include "Models/Style/QuaymarkTheme.hpp"

namespace quaymark {

// The theme is stored by its raw text ("system", "light", "dark"); any other text fails.
template <>
struct JsonCoder<QuaymarkTheme> {
    static QJsonValue encode(QuaymarkTheme theme) { return QuaymarkThemes::toRaw(theme); }
    static QuaymarkTheme decode(const QJsonValue& value, const JsonDecodingScope& scope)
    {
        const QString text = JsonCoder<QString>::decode(value, scope);
        if (scope.failed())
            return QuaymarkTheme::system;
        if (const auto theme = QuaymarkThemes::fromRaw(text))
            return *theme;
        scope.fail(JsonCodingError::Kind::dataCorrupted,
                   QStringLiteral("Cannot initialize QuaymarkTheme from invalid value \"%1\".").arg(text));
        return QuaymarkTheme::system;
    }
};

} // namespace quaymark
