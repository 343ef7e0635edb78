#include "Foundation/ScriptLiteral.hpp"

namespace quaymark::ScriptLiteral {

namespace {

// A double-quoted literal with the escapes both languages share; every other character goes
// through `other`, which appends it, its escape or nothing.
template<typename Other>
QString quoted(const QString& value, Other other)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            other(out, c);
        }
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace

QString javaScript(const QString& value)
{
    return quoted(value, [](QString& out, QChar c) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x2028 || u == 0x2029 || u == 0x7f)
            out += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    });
}

QString appleScript(const QString& value)
{
    return quoted(value, [](QString& out, QChar c) {
        // Other control characters have no escape in AppleScript: they are left out.
        const char16_t u = c.unicode();
        if (u >= 0x20 && u != 0x7f)
            out += c;
    });
}

QString lineBreaksAsSpaces(QString value)
{
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

QString appleScriptLine(const QString& value)
{
    return appleScript(lineBreaksAsSpaces(value));
}

QString javaScriptLine(const QString& value)
{
    return javaScript(lineBreaksAsSpaces(value));
}

bool isValidBundleIdentifier(const QString& bundleIdentifier)
{
    if (bundleIdentifier.isEmpty() || bundleIdentifier.size() > 255 || bundleIdentifier.startsWith(QLatin1Char('.'))
        || bundleIdentifier.endsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : bundleIdentifier) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.'
            || u == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace quaymark::ScriptLiteral
