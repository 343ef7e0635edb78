#include "Platform/System/PreferenceDefaultsCommand.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace quaymark::platform::PreferenceDefaultsCommand {

namespace {

const QString usage = QStringLiteral(
    "usage: quaymark-defaults read <domain> <key>\n"
    "       quaymark-defaults write <domain> <key> (-bool true|false | -int N | -float X | -string S | <text>)\n"
    "       quaymark-defaults delete <domain> <key>\n"
    "       <domain> \"-g\" is the global domain\n");

Outcome malformed()
{
    return {2, {}, usage};
}

Outcome absent(const QString& domain, const QString& key)
{
    return {1, {}, QStringLiteral("The domain/default pair of (%1, %2) does not exist\n").arg(domain, key)};
}

} // namespace

QString printed(const PreferenceValue& value)
{
    switch (value.type) {
    case PreferenceValue::Type::Boolean:
        return value.value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case PreferenceValue::Type::Integer:
        return QString::number(value.value.toLongLong());
    case PreferenceValue::Type::Real:
        return QString::number(value.value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case PreferenceValue::Type::String:
        return value.value.toString();
    case PreferenceValue::Type::Other: {
        const QJsonValue json = QJsonValue::fromVariant(value.value);
        if (json.isArray())
            return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
        if (json.isObject())
            return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
        return value.value.toString();
    }
    }
    return {};
}

std::optional<PreferenceValue> parseTyped(const QString& flag, const QString& text)
{
    if (flag == QLatin1String("-bool") || flag == QLatin1String("-boolean")) {
        const QString lowered = text.toLower();
        if (lowered == QLatin1String("true") || lowered == QLatin1String("yes") || lowered == QLatin1String("1"))
            return PreferenceValue::boolean(true);
        if (lowered == QLatin1String("false") || lowered == QLatin1String("no") || lowered == QLatin1String("0"))
            return PreferenceValue::boolean(false);
        return std::nullopt;
    }
    if (flag == QLatin1String("-int") || flag == QLatin1String("-integer")) {
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        return ok ? std::optional(PreferenceValue::integer(number)) : std::nullopt;
    }
    if (flag == QLatin1String("-float")) {
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok && std::isfinite(number) ? std::optional(PreferenceValue::real(number)) : std::nullopt;
    }
    if (flag == QLatin1String("-string"))
        return PreferenceValue::string(text);
    return std::nullopt;
}

Outcome run(const QStringList& arguments, PreferenceDomains& domains)
{
    if (arguments.size() < 3)
        return malformed();
    const QString& command = arguments.at(0);
    const QString& domain = arguments.at(1);
    const QString& key = arguments.at(2);
    if (command == QLatin1String("read")) {
        if (arguments.size() != 3)
            return malformed();
        const auto value = domains.read(domain, key);
        if (!value)
            return absent(domain, key);
        return {0, printed(*value) + QLatin1Char('\n'), {}};
    }
    if (command == QLatin1String("write")) {
        std::optional<PreferenceValue> value;
        if (arguments.size() == 4 && !arguments.at(3).startsWith(QLatin1Char('-')))
            value = PreferenceValue::string(arguments.at(3));
        else if (arguments.size() == 5)
            value = parseTyped(arguments.at(3), arguments.at(4));
        else
            return malformed();
        if (!value)
            return {1, {}, QStringLiteral("Cannot write (%1, %2): the value does not fit its type\n").arg(domain, key)};
        if (!domains.write(domain, key, *value))
            return {1, {}, QStringLiteral("Cannot write (%1, %2)\n").arg(domain, key)};
        return {};
    }
    if (command == QLatin1String("delete")) {
        if (arguments.size() != 3)
            return malformed();
        if (!domains.read(domain, key))
            return absent(domain, key);
        if (!domains.remove(domain, key))
            return {1, {}, QStringLiteral("Cannot delete (%1, %2)\n").arg(domain, key)};
        return {};
    }
    return malformed();
}

} // namespace quaymark::platform::PreferenceDefaultsCommand
