#pragma once

#include "Persistence/QuaymarkConfiguration.hpp"

#include <QSet>
#include <QString>

#include <concepts>
#include <functional>
#include <type_traits>
#include <variant>
#include <vector>

namespace quaymark {

// A value as a fixed settings key answers or accepts it; monostate: no value (a failed JSON form).
using QuaymarkSettingValue = std::variant<std::monostate, bool, double, qint64, QString, QuaymarkTheme,
                                          PanelAnimationStyle, CenteredPanelAnimationStyle, RunningChildListDensity,
                                          ApplicationDrawerGridDensity>;

// The alternative of QuaymarkSettingValue that carries a C++ type: integers travel as qint64.
template <class T>
struct QuaymarkSettingAlternative {
    using type = void;
};
template <class T>
    requires(std::same_as<T, bool> || std::same_as<T, double> || std::same_as<T, QString> || std::same_as<T, QuaymarkTheme>
             || std::same_as<T, PanelAnimationStyle> || std::same_as<T, CenteredPanelAnimationStyle>
             || std::same_as<T, RunningChildListDensity> || std::same_as<T, ApplicationDrawerGridDensity>)
struct QuaymarkSettingAlternative<T> {
    using type = T;
};
template <std::integral T>
    requires(!std::same_as<T, bool>)
struct QuaymarkSettingAlternative<T> {
    using type = qint64;
};

// One of the fixed keys that address fields of the configuration document. Every other key is a
// free-form preference stored as JSON bytes in `preferences`.
struct QuaymarkSettingsKey {
    enum class Kind { flag, size, enumeration, seconds, plainText, jsonText, lineText, sortedLineText };

    QString key;
    Kind kind;
    // The field in the key's answered type and form.
    std::function<QuaymarkSettingValue(const QuaymarkConfiguration&)> read;
    // Applies a value of the accepted type and form; any other value changes nothing.
    std::function<void(QuaymarkConfiguration&, const QuaymarkSettingValue&)> write;
};

class QuaymarkSettingsKeys {
public:
    // The fifty fixed keys in table order.
    static const std::vector<QuaymarkSettingsKey>& all();
    // Whole-text, case-sensitive match; null for a preference key.
    static const QuaymarkSettingsKey* find(const QString& key);

    // Splits at every line feed not directly preceded by a carriage return; drops empty pieces.
    static QStringList splitLines(const QString& text);
    // Ascending by Unicode scalar values.
    static QStringList sortedByScalars(QStringList values);
};

// The keys whose values live in the runtime store rather than in the configuration.
const QSet<QString>& quaymarkRuntimeOnlyKeys();

} // namespace quaymark
