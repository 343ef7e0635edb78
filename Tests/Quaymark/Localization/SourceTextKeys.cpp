#include "SourceTextKeys.hpp"

#include <QRegularExpression>

namespace quaymark::testing {

namespace {

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Where the literal that opens at `start` (a quote) ends, one past its closing quote.
qsizetype endOfQuoted(const QString& text, qsizetype start)
{
    const QChar quote = text.at(start);
    qsizetype i = start + 1;
    while (i < text.size() && text.at(i) != quote && text.at(i) != u'\n')
        i += text.at(i) == u'\\' ? 2 : 1;
    return std::min(i + 1, text.size());
}

// A raw literal R"delim( ... )delim" whose quote is at `start`; -1 when it is not one.
qsizetype endOfRaw(const QString& text, qsizetype start)
{
    if (start == 0 || text.at(start - 1) != u'R')
        return -1;
    // R must start the token, or follow one of the encoding prefixes.
    qsizetype prefix = start - 1;
    while (prefix > 0 && isIdentifierChar(text.at(prefix - 1)))
        --prefix;
    const QString token = text.mid(prefix, start - prefix);
    if (token != u"R" && token != u"u8R" && token != u"uR" && token != u"UR" && token != u"LR")
        return -1;
    const qsizetype open = text.indexOf(u'(', start);
    if (open < 0)
        return -1;
    const QString close = u')' + text.mid(start + 1, open - start - 1) + u'"';
    const qsizetype end = text.indexOf(close, open);
    return end < 0 ? text.size() : end + close.size();
}

int lineAt(const QString& text, qsizetype offset)
{
    return int(QStringView(text).left(offset).count(u'\n')) + 1;
}

const QString plainLiteral = QStringLiteral(R"re((?:u8|u|L|U)?"(?:[^"\\\n]|\\.)*")re");
const QString wrappers = QStringLiteral(R"re((?:QStringLiteral|QLatin1String|QLatin1StringView|QStringView|QString::fromUtf8|QString::fromLatin1))re");

// One key literal, bare or wrapped: captures 1 (wrapped) or 2 (bare).
const QRegularExpression& keyLiteral()
{
    static const QRegularExpression pattern(wrappers + QStringLiteral(R"re(\(\s*()re") + plainLiteral
                                            + QStringLiteral(R"re()\s*\)|()re") + plainLiteral + QStringLiteral(")"));
    return pattern;
}

// ", <default>" where the default is only adjacent literals, bare or wrapped: captures 1 or 2.
const QRegularExpression& defaultLiteral()
{
    const QString literals = QStringLiteral("((?:") + plainLiteral + QStringLiteral(R"re(\s*)+))re");
    static const QRegularExpression pattern(QStringLiteral(R"re(\s*,\s*(?:)re") + wrappers + QStringLiteral(R"re(\(\s*)re") + literals
                                            + QStringLiteral(R"re(\)|)re") + literals + QStringLiteral(R"re()(?=\s*[,)]))re"));
    return pattern;
}

// The key (and default) written at `offset`, or nothing when no literal stands there.
std::optional<SourceTextKey> keyAt(const QString& text, qsizetype offset, const QString& file)
{
    const auto key = keyLiteral().match(text, offset, QRegularExpression::NormalMatch,
                                        QRegularExpression::AnchorAtOffsetMatchOption);
    if (!key.hasMatch())
        return std::nullopt;
    SourceTextKey found;
    found.key = literalText(key.hasCaptured(1) ? key.captured(1) : key.captured(2));
    found.file = file;
    found.line = lineAt(text, offset);
    const auto fallback = defaultLiteral().match(text, key.capturedEnd(), QRegularExpression::NormalMatch,
                                                 QRegularExpression::AnchorAtOffsetMatchOption);
    if (fallback.hasMatch())
        found.englishDefault = literalText(fallback.hasCaptured(1) ? fallback.captured(1) : fallback.captured(2));
    return found;
}

// The argument that starts at `offset`, up to its comma or the call's closing parenthesis.
QString argumentAt(const QString& text, qsizetype offset)
{
    int depth = 0;
    qsizetype i = offset;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u'"' || c == u'\'') {
            i = endOfQuoted(text, i);
            continue;
        }
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if (c == u')' || c == u']' || c == u'}') {
            if (depth == 0)
                break;
            --depth;
        } else if (c == u',' && depth == 0)
            break;
        ++i;
    }
    return text.mid(offset, i - offset).simplified();
}

// The body of the definition that opens with the brace at `open`, braces included.
QString bodyAt(const QString& text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"') {
            const qsizetype raw = endOfRaw(text, i);
            i = (raw >= 0 ? raw : endOfQuoted(text, i)) - 1;
            continue;
        }
        if (c == u'\'' && !(i > 0 && isHexDigit(text.at(i - 1)) && i + 1 < text.size() && isHexDigit(text.at(i + 1)))) {
            i = endOfQuoted(text, i) - 1;
            continue;
        }
        if (c == u'{')
            ++depth;
        else if (c == u'}' && --depth == 0)
            return text.mid(open, i - open + 1);
    }
    return text.mid(open);
}

} // namespace

QString withoutComments(const QString& source)
{
    QString result;
    result.reserve(source.size());
    qsizetype i = 0;
    while (i < source.size()) {
        const QChar c = source.at(i);
        const QChar next = i + 1 < source.size() ? source.at(i + 1) : QChar();
        if (c == u'/' && next == u'/') {
            while (i < source.size() && source.at(i) != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && next == u'*') {
            const qsizetype end = source.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? source.size() : end + 2;
            result += u' ';
            for (qsizetype k = i; k < stop; ++k) {
                if (source.at(k) == u'\n')
                    result += u'\n';
            }
            i = stop;
            continue;
        }
        if (c == u'"') {
            qsizetype end = endOfRaw(source, i);
            if (end < 0)
                end = endOfQuoted(source, i);
            result += QStringView(source).mid(i, end - i);
            i = end;
            continue;
        }
        // A quote between two hex digits separates digits (1'000); anywhere else it opens a character.
        if (c == u'\'' && !(i > 0 && isHexDigit(source.at(i - 1)) && isHexDigit(next))) {
            const qsizetype end = endOfQuoted(source, i);
            result += QStringView(source).mid(i, end - i);
            i = end;
            continue;
        }
        result += c;
        ++i;
    }
    return result;
}

QString literalText(const QString& literals)
{
    static const QRegularExpression literal(QStringLiteral(R"re((?:u8|u|L|U)?"((?:[^"\\\n]|\\.)*)")re"));
    QString result;
    auto it = literal.globalMatch(literals);
    while (it.hasNext()) {
        const QString body = it.next().captured(1);
        for (qsizetype i = 0; i < body.size(); ++i) {
            if (body.at(i) != u'\\' || i + 1 == body.size()) {
                result += body.at(i);
                continue;
            }
            const QChar escaped = body.at(++i);
            switch (escaped.unicode()) {
            case u'n': result += u'\n'; break;
            case u't': result += u'\t'; break;
            case u'r': result += u'\r'; break;
            case u'0': result += QChar(0); break;
            default: result += escaped; break; // \" \\ \' \?
            }
        }
    }
    return result;
}

SourceTextKeyScan scanDirectLookups(const QString& source, const QString& file)
{
    static const QRegularExpression lookup(QStringLiteral(R"re(\bQuaymarkL10n::(?:string|format|text)\(\s*)re"));
    const QString text = withoutComments(source);
    SourceTextKeyScan scan;
    auto it = lookup.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        if (auto key = keyAt(text, match.capturedEnd(), file))
            scan.keys.append(*key);
        else
            scan.indirectLookups.append({file, argumentAt(text, match.capturedEnd()), lineAt(text, match.capturedStart())});
    }
    // The desktop's words: the key with the demo desktop's default, then the key of the user's own
    // desktop's wording with its default.
    static const QRegularExpression desktopWords(QStringLiteral(R"re(\bQuaymarkDesktopWords::(?:format|text)\(\s*)re"));
    auto words = desktopWords.globalMatch(text);
    while (words.hasNext()) {
        const auto match = words.next();
        const auto key = keyLiteral().match(text, match.capturedEnd(), QRegularExpression::NormalMatch,
                                            QRegularExpression::AnchorAtOffsetMatchOption);
        if (!key.hasMatch()) {
            scan.indirectLookups.append({file, argumentAt(text, match.capturedEnd()), lineAt(text, match.capturedStart())});
            continue;
        }
        const QString name = literalText(key.hasCaptured(1) ? key.captured(1) : key.captured(2));
        qsizetype offset = key.capturedEnd();
        for (const QString& suffix : {QString(), QStringLiteral(".ownDesktop")}) {
            SourceTextKey found;
            found.key = name + suffix;
            found.file = file;
            found.line = lineAt(text, match.capturedStart());
            const auto fallback = defaultLiteral().match(text, offset, QRegularExpression::NormalMatch,
                                                         QRegularExpression::AnchorAtOffsetMatchOption);
            if (fallback.hasMatch()) {
                found.englishDefault = literalText(fallback.hasCaptured(1) ? fallback.captured(1) : fallback.captured(2));
                offset = fallback.capturedEnd();
            }
            scan.keys.append(found);
        }
    }
    return scan;
}

QList<SourceTextKey> scanIndirection(const QString& source, const QString& file, const TextKeyIndirection& indirection)
{
    const QString text = withoutComments(source);
    const QString name = QRegularExpression::escape(indirection.name);
    QList<SourceTextKey> keys;
    if (indirection.kind == TextKeyIndirection::Kind::helperCall) {
        const QRegularExpression call(QStringLiteral(R"re(\b)re") + name + QStringLiteral(R"re(\(\s*)re"));
        auto it = call.globalMatch(text);
        while (it.hasNext()) {
            if (auto key = keyAt(text, it.next().capturedEnd(), file))
                keys.append(*key);
        }
        return keys;
    }
    // A definition: the name, its parameters, qualifiers, then the opening brace.
    const QRegularExpression definition(QStringLiteral(R"re(\b)re") + name
                                        + QStringLiteral(R"re(\s*\([^;{)]*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:->\s*[\w:<>]+\s*)?\{)re"));
    auto it = definition.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        const qsizetype open = match.capturedEnd() - 1;
        const QString body = bodyAt(text, open);
        static const QRegularExpression literal(plainLiteral);
        auto literals = literal.globalMatch(body);
        while (literals.hasNext()) {
            const auto found = literals.next();
            keys.append({literalText(found.captured()), std::nullopt, file, lineAt(text, open + found.capturedStart())});
        }
    }
    return keys;
}

} // namespace quaymark::testing
