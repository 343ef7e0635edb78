#include "Freedesktop/Settings/GVariantStringArrayText.hpp"

#include <QString>

#include <cctype>

namespace quaymark::platform::gvariant_string_array_text {

namespace {

class GVariantTextCursor {
public:
    explicit GVariantTextCursor(const QByteArray& text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_at >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_at]; }
    void skipBlanks()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_at;
    }
    bool take(char c)
    {
        if (peek() != c || atEnd())
            return false;
        ++m_at;
        return true;
    }
    bool takeWord(const char* word)
    {
        const QByteArray w(word);
        if (m_text.mid(m_at, w.size()) != w)
            return false;
        m_at += w.size();
        return true;
    }

    std::optional<QString> string()
    {
        const char quote = peek();
        if (quote != '\'' && quote != '"')
            return std::nullopt;
        ++m_at;
        QByteArray bytes;
        QString out;
        const auto flush = [&] {
            out += QString::fromUtf8(bytes);
            bytes.clear();
        };
        while (!atEnd()) {
            const char c = m_text[m_at++];
            if (c == quote) {
                flush();
                if (out.size() > maximumItemLength)
                    return std::nullopt;
                return out;
            }
            if (c != '\\') {
                bytes.append(c);
            } else {
                if (atEnd())
                    return std::nullopt;
                const char e = m_text[m_at++];
                switch (e) {
                case '\\': case '\'': case '"': bytes.append(e); break;
                case 'n': bytes.append('\n'); break;
                case 't': bytes.append('\t'); break;
                case 'r': bytes.append('\r'); break;
                case 'b': bytes.append('\b'); break;
                case 'f': bytes.append('\f'); break;
                case 'v': bytes.append('\v'); break;
                case 'a': bytes.append('\a'); break;
                case 'u': case 'U': {
                    const int digits = e == 'u' ? 4 : 8;
                    if (m_at + digits > m_text.size())
                        return std::nullopt;
                    bool ok = false;
                    const uint code = m_text.mid(m_at, digits).toUInt(&ok, 16);
                    for (qsizetype i = m_at; i < m_at + digits; ++i)
                        if (!std::isxdigit(static_cast<unsigned char>(m_text[i])))
                            ok = false;
                    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                        return std::nullopt;
                    m_at += digits;
                    flush();
                    const char32_t scalar = code;
                    out += QString::fromUcs4(&scalar, 1);
                    break;
                }
                default:
                    return std::nullopt;
                }
            }
            if (bytes.size() + out.size() > maximumItemLength * 4)
                return std::nullopt;
        }
        return std::nullopt;
    }

private:
    const QByteArray& m_text;
    qsizetype m_at = 0;
};

} // namespace

std::optional<QStringList> parse(const QByteArray& text)
{
    if (text.size() > maximumBytes)
        return std::nullopt;
    GVariantTextCursor cursor(text);
    cursor.skipBlanks();
    if (cursor.take('@')) {
        if (!cursor.takeWord("as"))
            return std::nullopt;
        cursor.skipBlanks();
    }
    if (!cursor.take('['))
        return std::nullopt;
    QStringList items;
    cursor.skipBlanks();
    if (!cursor.take(']')) {
        while (true) {
            cursor.skipBlanks();
            std::optional<QString> item = cursor.string();
            if (!item || items.size() >= maximumItems)
                return std::nullopt;
            items.append(std::move(*item));
            cursor.skipBlanks();
            if (cursor.take(']'))
                break;
            if (!cursor.take(','))
                return std::nullopt;
        }
    }
    cursor.skipBlanks();
    if (!cursor.atEnd())
        return std::nullopt;
    return items;
}

} // namespace quaymark::platform::gvariant_string_array_text
