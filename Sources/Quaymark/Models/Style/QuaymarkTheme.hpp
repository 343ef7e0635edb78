#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quaymark {

// The user's theme choice, stored in the configuration as its raw text.
enum class QuaymarkTheme {
    system, // follow the desktop's light or dark appearance
    light,
    dark,
};

namespace QuaymarkThemes {

inline constexpr std::array<QuaymarkTheme, 3> all{QuaymarkTheme::system, QuaymarkTheme::light, QuaymarkTheme::dark};

QString toRaw(QuaymarkTheme theme);
std::optional<QuaymarkTheme> fromRaw(const QString& raw);
// The localised title shown in the settings window.
QString title(QuaymarkTheme theme);

} // namespace QuaymarkThemes

} // namespace quaymark
