#pragma once

#include "Localization/QuaymarkLanguage.hpp"

#include <QHash>
#include <QLocale>
#include <QString>

#include <concepts>
#include <expected>
#include <initializer_list>
#include <span>
#include <variant>

namespace quaymark {

// One argument of a localised format: a whole number, a floating-point number or a text.
class QuaymarkFormatArgument {
public:
    template <std::signed_integral T>
    QuaymarkFormatArgument(T value) : m_value(static_cast<qlonglong>(value)) {}
    template <std::unsigned_integral T>
        requires(!std::same_as<T, bool>)
    QuaymarkFormatArgument(T value) : m_value(static_cast<qulonglong>(value)) {}
    QuaymarkFormatArgument(bool value) : m_value(static_cast<qlonglong>(value)) {}
    template <std::floating_point T>
    QuaymarkFormatArgument(T value) : m_value(static_cast<double>(value)) {}
    QuaymarkFormatArgument(const QString& value) : m_value(value) {}
    QuaymarkFormatArgument(const char* value) : m_value(QString::fromUtf8(value)) {}
    QuaymarkFormatArgument(QLatin1String value) : m_value(QString(value)) {}
    QuaymarkFormatArgument(QStringView value) : m_value(value.toString()) {}

    using Value = std::variant<qlonglong, qulonglong, double, QString>;
    const Value& value() const { return m_value; }

private:
    Value m_value;
};

// The text table of one interface language: key to text.
class QuaymarkL10nTable {
public:
    QuaymarkL10nTable() = default;
    QuaymarkL10nTable(QuaymarkLanguage language, QHash<QString, QString> entries);

    // Reads "Localization/<identifier>.json" from the resource folder; a missing or unreadable
    // table gives an empty one, so every lookup yields the caller's default.
    static QuaymarkL10nTable load(QuaymarkLanguage language, const QString& resourceDirectory);
    // A table file: one JSON object from dotted key to text.
    static std::expected<QHash<QString, QString>, QString> read(const QString& path);

    QuaymarkLanguage language() const { return m_language; }
    QLocale locale() const { return m_locale; }
    const QHash<QString, QString>& entries() const { return m_entries; }

    // The table's text for the key; the default written at the call when the table lacks it.
    QString string(const QString& key, const QString& defaultValue) const;
    // Looks the format up like string(), then fills it in this language's locale.
    QString format(const QString& key, const QString& defaultValue, std::span<const QuaymarkFormatArgument> arguments) const;

private:
    QuaymarkLanguage m_language = QuaymarkLanguage::english;
    QLocale m_locale = QuaymarkLanguages::locale(QuaymarkLanguage::english);
    QHash<QString, QString> m_entries;
};

// Text lookup in the interface language chosen at start. Every user-visible text goes through
// here with its key and English default at the call:
//   QuaymarkL10n::string("theme.system", "System")
//   QuaymarkL10n::format("accessibility.notificationCount", "Notification count: %@", text)
namespace QuaymarkL10n {

// The current language's table, loaded on first use.
const QuaymarkL10nTable& table();

QString string(const QString& key, const QString& defaultValue);
inline QString text(const QString& key, const QString& defaultValue) { return string(key, defaultValue); }

QString formatArguments(const QString& key, const QString& defaultValue, std::span<const QuaymarkFormatArgument> arguments);

template <typename... Args>
QString format(const QString& key, const QString& defaultValue, const Args&... args)
{
    const QuaymarkFormatArgument list[] = {QuaymarkFormatArgument(args)..., QuaymarkFormatArgument(qlonglong(0))};
    return formatArguments(key, defaultValue, std::span<const QuaymarkFormatArgument>(list, sizeof...(Args)));
}

// printf-style formatting with Cocoa's "%@": placeholders %@ %d %i %u %ld %lld %x %f %.2f %g %e %s
// %c %%, positional ones (%1$@, %2$d), flags "-+ 0#'" and a width. Numbers follow `locale`
// (grouping unless a width or the 0 flag is given). A placeholder without an argument is left as
// written.
QString formatString(const QString& format, const QLocale& locale, std::span<const QuaymarkFormatArgument> arguments);

} // namespace QuaymarkL10n

} // namespace quaymark
