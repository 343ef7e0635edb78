#include "Localization/QuaymarkL10n.hpp"

#include "Localization/QuaymarkResources.hpp"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace quaymark {

QuaymarkL10nTable::QuaymarkL10nTable(QuaymarkLanguage language, QHash<QString, QString> entries)
    : m_language(language), m_locale(QuaymarkLanguages::locale(language)), m_entries(std::move(entries))
{
}

std::expected<QHash<QString, QString>, QString> QuaymarkL10nTable::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(QStringLiteral("%1: %2 at offset %3").arg(path, error.errorString()).arg(error.offset));
    if (!document.isObject())
        return std::unexpected(QStringLiteral("%1: not a JSON object").arg(path));
    QHash<QString, QString> entries;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return std::unexpected(QStringLiteral("%1: the value of \"%2\" is not a text").arg(path, it.key()));
        entries.insert(it.key(), it.value().toString());
    }
    return entries;
}

QuaymarkL10nTable QuaymarkL10nTable::load(QuaymarkLanguage language, const QString& resourceDirectory)
{
    const QString path = QuaymarkResources::localizationTable(language, resourceDirectory);
    if (path.isEmpty())
        return QuaymarkL10nTable(language, {});
    auto entries = read(path);
    return QuaymarkL10nTable(language, entries ? std::move(*entries) : QHash<QString, QString>{});
}

QString QuaymarkL10nTable::string(const QString& key, const QString& defaultValue) const
{
    const auto it = m_entries.constFind(key);
    return it == m_entries.constEnd() ? defaultValue : it.value();
}

QString QuaymarkL10nTable::format(const QString& key, const QString& defaultValue,
                                  std::span<const QuaymarkFormatArgument> arguments) const
{
    return QuaymarkL10n::formatString(string(key, defaultValue), m_locale, arguments);
}

namespace QuaymarkL10n {

const QuaymarkL10nTable& table()
{
    static const QuaymarkL10nTable current =
        QuaymarkL10nTable::load(QuaymarkLanguages::current(), QuaymarkResources::directory());
    return current;
}

QString string(const QString& key, const QString& defaultValue)
{
    return table().string(key, defaultValue);
}

QString formatArguments(const QString& key, const QString& defaultValue, std::span<const QuaymarkFormatArgument> arguments)
{
    return table().format(key, defaultValue, arguments);
}

namespace {

struct Spec {
    bool leftAlign = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool alternate = false;
    int width = -1;
    int precision = -1;
    QChar conversion;
};

QString pad(QString body, const Spec& spec, bool numeric)
{
    if (spec.width < 0 || body.size() >= spec.width)
        return body;
    const qsizetype fill = spec.width - body.size();
    if (spec.leftAlign)
        return body + QString(fill, u' ');
    if (spec.zero && numeric) {
        qsizetype at = 0;
        if (!body.isEmpty() && (body.at(0) == u'-' || body.at(0) == u'+' || body.at(0) == u' '))
            at = 1;
        body.insert(at, QString(fill, u'0'));
        return body;
    }
    return QString(fill, u' ') + body;
}

QString signed_(QString body, bool negative, const Spec& spec)
{
    if (negative)
        return body;
    if (spec.plus)
        return u'+' + body;
    if (spec.space)
        return u' ' + body;
    return body;
}

QString integerText(const QuaymarkFormatArgument::Value& value, const Spec& spec, const QLocale& locale)
{
    QLocale numberLocale = locale;
    if (spec.width >= 0 || spec.zero)
        numberLocale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QChar c = spec.conversion;
    const bool unsignedConversion = c == u'u' || c == u'x' || c == u'X' || c == u'o';
    qlonglong s = 0;
    qulonglong u = 0;
    bool isUnsigned = false;
    if (const auto* v = std::get_if<qlonglong>(&value)) {
        s = *v;
        if (unsignedConversion) {
            u = static_cast<qulonglong>(*v);
            isUnsigned = true;
        }
    } else if (const auto* v = std::get_if<qulonglong>(&value)) {
        u = *v;
        isUnsigned = true;
    } else if (const auto* v = std::get_if<double>(&value)) {
        s = static_cast<qlonglong>(*v);
    } else {
        bool ok = false;
        s = std::get<QString>(value).toLongLong(&ok);
    }
    if (c == u'x' || c == u'X' || c == u'o') {
        const int base = c == u'o' ? 8 : 16;
        QString body = QString::number(isUnsigned ? u : static_cast<qulonglong>(s), base);
        if (c == u'X')
            body = body.toUpper();
        if (spec.alternate && u != 0)
            body.prepend(base == 16 ? (c == u'X' ? QStringLiteral("0X") : QStringLiteral("0x")) : QStringLiteral("0"));
        return pad(body, spec, true);
    }
    QString body = isUnsigned ? numberLocale.toString(u) : numberLocale.toString(s);
    if (spec.precision >= 0) {
        // Minimum number of digits.
        const bool negative = body.startsWith(u'-');
        QString digits = negative ? body.mid(1) : body;
        if (digits.size() < spec.precision)
            digits.prepend(QString(spec.precision - digits.size(), u'0'));
        body = negative ? u'-' + digits : digits;
    }
    return pad(signed_(body, body.startsWith(u'-'), spec), spec, true);
}

QString floatText(const QuaymarkFormatArgument::Value& value, const Spec& spec, const QLocale& locale)
{
    QLocale numberLocale = locale;
    if (spec.width >= 0 || spec.zero)
        numberLocale.setNumberOptions(QLocale::OmitGroupSeparator);
    double d = 0;
    if (const auto* v = std::get_if<double>(&value))
        d = *v;
    else if (const auto* v = std::get_if<qlonglong>(&value))
        d = static_cast<double>(*v);
    else if (const auto* v = std::get_if<qulonglong>(&value))
        d = static_cast<double>(*v);
    else
        d = std::get<QString>(value).toDouble();
    const char form = static_cast<char>(spec.conversion.toLatin1());
    const int precision = spec.precision >= 0 ? spec.precision : 6;
    QString body = numberLocale.toString(d, form == 'F' ? 'f' : form, precision);
    return pad(signed_(body, body.startsWith(u'-'), spec), spec, true);
}

QString objectText(const QuaymarkFormatArgument::Value& value, const Spec& spec, const QLocale& locale)
{
    QString body;
    if (const auto* v = std::get_if<QString>(&value))
        body = *v;
    else if (const auto* v = std::get_if<qlonglong>(&value))
        body = locale.toString(*v);
    else if (const auto* v = std::get_if<qulonglong>(&value))
        body = locale.toString(*v);
    else
        body = locale.toString(std::get<double>(value), 'g', QLocale::FloatingPointShortest);
    if (spec.precision >= 0 && body.size() > spec.precision)
        body.truncate(spec.precision);
    return pad(body, spec, false);
}

} // namespace

QString formatString(const QString& format, const QLocale& locale, std::span<const QuaymarkFormatArgument> arguments)
{
    QString out;
    out.reserve(format.size() + 16);
    qsizetype next = 0; // next sequential argument
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = format.at(i);
        if (ch != u'%') {
            out.append(ch);
            ++i;
            continue;
        }
        const qsizetype start = i;
        ++i;
        if (i < n && format.at(i) == u'%') {
            out.append(u'%');
            ++i;
            continue;
        }
        // Optional position "n$".
        qsizetype position = -1;
        {
            qsizetype j = i;
            int number = 0;
            while (j < n && format.at(j).isDigit()) {
                number = number * 10 + format.at(j).digitValue();
                ++j;
            }
            if (j > i && j < n && format.at(j) == u'$' && number > 0) {
                position = number - 1;
                i = j + 1;
            }
        }
        Spec spec;
        for (; i < n; ++i) {
            const QChar f = format.at(i);
            if (f == u'-')
                spec.leftAlign = true;
            else if (f == u'+')
                spec.plus = true;
            else if (f == u' ')
                spec.space = true;
            else if (f == u'0')
                spec.zero = true;
            else if (f == u'#')
                spec.alternate = true;
            else if (f == u'\'')
                continue;
            else
                break;
        }
        if (i < n && format.at(i).isDigit()) {
            spec.width = 0;
            while (i < n && format.at(i).isDigit())
                spec.width = spec.width * 10 + format.at(i++).digitValue();
        }
        if (i < n && format.at(i) == u'.') {
            ++i;
            spec.precision = 0;
            while (i < n && format.at(i).isDigit())
                spec.precision = spec.precision * 10 + format.at(i++).digitValue();
        }
        while (i < n && QStringView(u"hlqLzjt").contains(format.at(i)))
            ++i;
        if (i >= n) {
            out.append(QStringView(format).mid(start));
            break;
        }
        spec.conversion = format.at(i);
        ++i;
        const QChar c = spec.conversion;
        const bool known = QStringView(u"@diuxXofFeEgGsSc").contains(c);
        const qsizetype index = position >= 0 ? position : next;
        if (!known || index >= static_cast<qsizetype>(arguments.size())) {
            out.append(QStringView(format).mid(start, i - start));
            continue;
        }
        if (position < 0)
            ++next;
        const auto& value = arguments[static_cast<size_t>(index)].value();
        if (c == u'd' || c == u'i' || c == u'u' || c == u'x' || c == u'X' || c == u'o') {
            out.append(integerText(value, spec, locale));
        } else if (c == u'f' || c == u'F' || c == u'e' || c == u'E' || c == u'g' || c == u'G') {
            out.append(floatText(value, spec, locale));
        } else if (c == u'c') {
            if (const auto* v = std::get_if<QString>(&value))
                out.append(pad(v->left(1), spec, false));
            else if (const auto* v = std::get_if<qlonglong>(&value))
                out.append(pad(QString(QChar(static_cast<char16_t>(*v))), spec, false));
        } else {
            out.append(objectText(value, spec, locale));
        }
    }
    return out;
}

} // namespace QuaymarkL10n

} // namespace quaymark
