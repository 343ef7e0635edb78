#include "Freedesktop/Settings/SystemToolAnswers.hpp"

#include <QList>

#include <algorithm>

namespace quaymark::platform {

namespace GsettingsAnswers {

std::optional<bool> parseBoolean(const QByteArray& output)
{
    if (output.size() > maximumBytes)
        return std::nullopt;
    const QByteArray text = output.trimmed();
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    return std::nullopt;
}

std::optional<QString> parseMonitoredString(const QByteArray& line, const QByteArray& key)
{
    if (line.size() > maximumBytes || key.isEmpty())
        return std::nullopt;
    const QByteArray text = line.trimmed();
    if (!text.startsWith(key) || text.mid(key.size(), 1) != ":")
        return std::nullopt;
    return parseString(text.mid(key.size() + 1));
}

std::optional<QString> parseString(const QByteArray& output)
{
    if (output.size() > maximumBytes)
        return std::nullopt;
    const QByteArray text = output.trimmed();
    if (text.size() < 2)
        return std::nullopt;
    const char quote = text.front();
    if ((quote != '\'' && quote != '"') || text.back() != quote)
        return std::nullopt;
    QByteArray value;
    for (qsizetype i = 1; i < text.size() - 1; ++i) {
        char c = text[i];
        if (c == quote)
            return std::nullopt; // an unescaped quote inside: not one string
        if (c == '\\') {
            if (++i >= text.size() - 1)
                return std::nullopt;
            c = text[i];
            switch (c) {
            case 'n': c = '\n'; break;
            case 't': c = '\t'; break;
            case 'r': c = '\r'; break;
            default: break; // \\ \' \" and the rest stand for themselves
            }
        }
        value.append(c);
    }
    return QString::fromUtf8(value);
}

bool isMissingKey(const QByteArray& errorOutput)
{
    // Without any schema at all the tool says so instead of naming the one asked for.
    return errorOutput.contains("No such schema") || errorOutput.contains("No such key") || errorOutput.contains("No schemas installed");
}

} // namespace GsettingsAnswers

namespace PactlAnswers {

std::optional<bool> parseMute(const QByteArray& output)
{
    if (output.size() > maximumBytes)
        return std::nullopt;
    for (const QByteArray& line : output.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith("Mute:"))
            continue;
        const QByteArray value = trimmed.mid(5).trimmed();
        if (value == "yes")
            return true;
        if (value == "no")
            return false;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<int> parseVolumePercent(const QByteArray& output)
{
    if (output.size() > maximumBytes)
        return std::nullopt;
    const qsizetype start = output.indexOf("Volume:");
    if (start < 0)
        return std::nullopt;
    const qsizetype percent = output.indexOf('%', start);
    if (percent < 0)
        return std::nullopt;
    qsizetype digits = percent;
    while (digits > start && output[digits - 1] >= '0' && output[digits - 1] <= '9')
        --digits;
    if (digits == percent || percent - digits > 6)
        return std::nullopt;
    bool ok = false;
    const int value = output.mid(digits, percent - digits).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace PactlAnswers

namespace XfconfAnswers {

namespace {

std::optional<int> integerLine(const QByteArray& line)
{
    const QByteArray text = line.trimmed();
    if (text.isEmpty() || text.size() > 11)
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

std::optional<int> parseInteger(const QByteArray& output)
{
    if (output.size() > maximumBytes)
        return std::nullopt;
    return integerLine(output);
}

std::optional<QList<int>> parseIntegerArray(const QByteArray& output)
{
    if (output.size() > maximumBytes)
        return std::nullopt;
    const QList<QByteArray> lines = output.split('\n');
    if (lines.isEmpty() || !lines.constFirst().trimmed().startsWith("Value is an array with"))
        return std::nullopt;
    QList<int> values;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().isEmpty())
            continue;
        const std::optional<int> value = integerLine(lines.at(i));
        if (!value || values.size() >= maximumElements)
            return std::nullopt;
        values.append(*value);
    }
    return values;
}

bool isMissingProperty(const QByteArray& errorOutput)
{
    return errorOutput.contains("does not exist on channel") || (errorOutput.contains("Channel") && errorOutput.contains("does not exist"));
}

std::optional<QString> parseThemeName(const QByteArray& output)
{
    if (output.size() > maximumBytes)
        return std::nullopt;
    const QByteArray line = output.trimmed();
    if (line.isEmpty() || line.size() > 255 || line == "." || line == ".." || line.contains('/'))
        return std::nullopt;
    if (std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return std::nullopt;
    const QString name = QString::fromUtf8(line);
    if (name.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    return name;
}

} // namespace XfconfAnswers

namespace ProcessEnvironmentAnswers {

DisplayNames displayNames(QByteArrayView environment)
{
    DisplayNames names;
    qsizetype start = 0;
    while (start < environment.size()) {
        qsizetype end = environment.indexOf('\0', start);
        if (end < 0)
            end = environment.size();
        const QByteArrayView entry = environment.sliced(start, end - start);
        if (entry.startsWith("DISPLAY="))
            names.display = entry.sliced(8).toByteArray();
        else if (entry.startsWith("WAYLAND_DISPLAY="))
            names.waylandDisplay = entry.sliced(16).toByteArray();
        start = end + 1;
    }
    return names;
}

} // namespace ProcessEnvironmentAnswers

} // namespace quaymark::platform
