#include "Json/JsonStringTable.hpp"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

namespace quaymark {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads past one JSON string token that starts at `at` (its opening quote); the position after
// its closing quote, or -1 where it is not well formed.
qsizetype skipString(QByteArrayView bytes, qsizetype at)
{
    if (at >= bytes.size() || bytes[at] != '"')
        return -1;
    for (qsizetype i = at + 1; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '"')
            return i + 1;
        if (static_cast<unsigned char>(c) < 0x20)
            return -1;
        if (c != '\\')
            continue;
        if (++i >= bytes.size())
            return -1;
        switch (bytes[i]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            break;
        case 'u':
            if (i + 4 >= bytes.size())
                return -1;
            for (qsizetype k = 1; k <= 4; ++k) {
                if (hexValue(bytes[i + k]) < 0)
                    return -1;
            }
            i += 4;
            break;
        default:
            return -1;
        }
    }
    return -1;
}

qsizetype skipSpace(QByteArrayView bytes, qsizetype at)
{
    while (at < bytes.size() && isSpace(bytes[at]))
        ++at;
    return at;
}

} // namespace

JsonStringTable::JsonStringTable(QHash<QString, QString> values) : m_values(std::move(values)) {}

std::optional<QString> JsonStringTable::decodeString(QByteArrayView token)
{
    if (token.size() < 2 || skipString(token, 0) != token.size())
        return std::nullopt;
    QString text;
    QByteArray run; // UTF-8 bytes since the last escape
    const auto flush = [&] {
        if (!run.isEmpty()) {
            text += QString::fromUtf8(run);
            run.clear();
        }
    };
    for (qsizetype i = 1; i + 1 < token.size(); ++i) {
        const char c = token[i];
        if (c != '\\') {
            run += c;
            continue;
        }
        const char kind = token[++i];
        switch (kind) {
        case 'b': run += '\b'; break;
        case 'f': run += '\f'; break;
        case 'n': run += '\n'; break;
        case 'r': run += '\r'; break;
        case 't': run += '\t'; break;
        case 'u': {
            char16_t unit = 0;
            for (qsizetype k = 1; k <= 4; ++k)
                unit = static_cast<char16_t>(unit * 16 + hexValue(token[i + k]));
            i += 4;
            flush();
            text += QChar(unit); // a pair of escaped surrogates makes one character
            break;
        }
        default: run += kind; break; // '"', '\\' and '/' stand for themselves
        }
    }
    flush();
    return text;
}

std::optional<QHash<QString, JsonStringTable::Span>> JsonStringTable::index(QByteArrayView bytes)
{
    QHash<QString, Span> spans;
    qsizetype at = skipSpace(bytes, 0);
    if (at >= bytes.size() || bytes[at] != '{')
        return std::nullopt;
    at = skipSpace(bytes, at + 1);
    if (at < bytes.size() && bytes[at] == '}') {
        at = skipSpace(bytes, at + 1);
        return at == bytes.size() ? std::optional(spans) : std::nullopt;
    }
    for (;;) {
        const qsizetype keyEnd = skipString(bytes, at);
        if (keyEnd < 0)
            return std::nullopt;
        const std::optional<QString> name = decodeString(bytes.sliced(at, keyEnd - at));
        if (!name)
            return std::nullopt;
        at = skipSpace(bytes, keyEnd);
        if (at >= bytes.size() || bytes[at] != ':')
            return std::nullopt;
        at = skipSpace(bytes, at + 1);
        const qsizetype valueEnd = skipString(bytes, at);
        if (valueEnd < 0)
            return std::nullopt;
        spans.insert(*name, Span{at, valueEnd - at});
        at = skipSpace(bytes, valueEnd);
        if (at >= bytes.size())
            return std::nullopt;
        if (bytes[at] == '}')
            break;
        if (bytes[at] != ',')
            return std::nullopt;
        at = skipSpace(bytes, at + 1);
    }
    at = skipSpace(bytes, at + 1);
    if (at != bytes.size())
        return std::nullopt;
    return spans;
}

JsonStringTable JsonStringTable::fromFile(const QString& path)
{
    JsonStringTable table;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return table;
    const qint64 size = file.size();
    if (size <= 0 || size > kFileByteLimit)
        return table;
    const QByteArray bytes = file.read(size);
    if (bytes.size() != size)
        return table;
    std::optional<QHash<QString, Span>> spans = index(bytes);
    if (!spans)
        return table;
    table.m_path = QFileInfo(path).absoluteFilePath();
    table.m_fileSize = size;
    table.m_spans = std::move(*spans);
    return table;
}

std::optional<QString> JsonStringTable::value(const QString& name) const
{
    if (const auto held = m_values.constFind(name); held != m_values.constEnd())
        return *held;
    const auto span = m_spans.constFind(name);
    if (span == m_spans.constEnd())
        return std::nullopt;
    QFile file(m_path);
    // Another file of another size (an upgrade under the running program) has its values elsewhere.
    if (!file.open(QIODevice::ReadOnly) || file.size() != m_fileSize)
        return std::nullopt;
    if (span->offset < 0 || span->length < 2 || span->offset > m_fileSize - span->length || !file.seek(span->offset))
        return std::nullopt;
    const QByteArray token = file.read(span->length);
    if (token.size() != span->length)
        return std::nullopt;
    return decodeString(token);
}

} // namespace quaymark
