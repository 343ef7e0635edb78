#include "Services/Finder/PdfDocumentInfo.hpp"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace quaymark {

namespace {

// Bounds that keep a damaged or hostile file from making the reader work without end.
constexpr qint64 tailLength = 4096;
constexpr qint64 objectWindow = 256 * 1024;
constexpr qint64 sectionWindow = 16 * 1024 * 1024;
constexpr int maximumTrailers = PdfDocumentInfo::maximumTrailers;
constexpr int maximumDepth = PdfDocumentInfo::maximumDepth;
constexpr qsizetype maximumXrefEntries = PdfDocumentInfo::maximumXrefEntries;

struct DictionaryEntry;

struct Value {
    enum class Kind { null, boolean, number, string, name, array, dictionary, reference };
    Kind kind = Kind::null;
    bool boolean = false;
    double number = 0;
    QByteArray bytes; // string or name
    std::vector<Value> array;
    std::vector<DictionaryEntry> dictionary;
    int objectNumber = 0;

    const Value* find(const char* key) const;
};

struct DictionaryEntry {
    QByteArray name;
    Value value;
};

const Value* Value::find(const char* key) const
{
    for (const auto& [name, value] : dictionary)
        if (name == key)
            return &value;
    return nullptr;
}

bool isWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/'
        || c == '%';
}

class Parser {
public:
    explicit Parser(const QByteArray& data, qsizetype position = 0) : m_data(data), m_position(position) {}

    qsizetype position() const { return m_position; }
    bool atEnd() const { return m_position >= m_data.size(); }

    void skipWhite()
    {
        while (!atEnd()) {
            const char c = m_data.at(m_position);
            if (isWhite(c)) {
                ++m_position;
            } else if (c == '%') {
                while (!atEnd() && m_data.at(m_position) != '\n' && m_data.at(m_position) != '\r')
                    ++m_position;
            } else {
                return;
            }
        }
    }

    QByteArray keyword()
    {
        skipWhite();
        const qsizetype start = m_position;
        while (!atEnd() && !isWhite(m_data.at(m_position)) && !isDelimiter(m_data.at(m_position)))
            ++m_position;
        return m_data.mid(start, m_position - start);
    }

    std::optional<qint64> integer()
    {
        const QByteArray word = keyword();
        bool ok = false;
        const qint64 value = word.toLongLong(&ok);
        return ok ? std::optional<qint64>(value) : std::nullopt;
    }

    std::optional<Value> value(int depth = 0)
    {
        if (depth > maximumDepth)
            return std::nullopt;
        skipWhite();
        if (atEnd())
            return std::nullopt;
        const char c = m_data.at(m_position);
        if (c == '/') {
            ++m_position;
            Value name;
            name.kind = Value::Kind::name;
            name.bytes = keyword();
            return name;
        }
        if (c == '(')
            return literalString();
        if (c == '<') {
            if (m_position + 1 < m_data.size() && m_data.at(m_position + 1) == '<')
                return dictionary(depth);
            return hexString();
        }
        if (c == '[') {
            ++m_position;
            Value array;
            array.kind = Value::Kind::array;
            while (true) {
                skipWhite();
                if (atEnd())
                    return std::nullopt;
                if (m_data.at(m_position) == ']') {
                    ++m_position;
                    return array;
                }
                std::optional<Value> element = value(depth + 1);
                if (!element)
                    return std::nullopt;
                array.array.push_back(std::move(*element));
            }
        }
        const QByteArray word = keyword();
        if (word.isEmpty())
            return std::nullopt;
        Value scalar;
        if (word == "true" || word == "false") {
            scalar.kind = Value::Kind::boolean;
            scalar.boolean = word == "true";
            return scalar;
        }
        if (word == "null")
            return scalar;
        bool ok = false;
        const double number = word.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        scalar.kind = Value::Kind::number;
        scalar.number = number;
        // "12 0 R" is a reference to object 12.
        const qsizetype after = m_position;
        if (std::floor(number) == number && number >= 0) {
            const std::optional<qint64> generation = integer();
            if (generation && *generation >= 0 && keyword() == "R") {
                scalar.kind = Value::Kind::reference;
                scalar.objectNumber = static_cast<int>(number);
                return scalar;
            }
        }
        m_position = after;
        return scalar;
    }

private:
    std::optional<Value> dictionary(int depth)
    {
        m_position += 2;
        Value dictionary;
        dictionary.kind = Value::Kind::dictionary;
        while (true) {
            skipWhite();
            if (m_position + 1 >= m_data.size())
                return std::nullopt;
            if (m_data.at(m_position) == '>' && m_data.at(m_position + 1) == '>') {
                m_position += 2;
                return dictionary;
            }
            std::optional<Value> key = value(depth + 1);
            if (!key || key->kind != Value::Kind::name)
                return std::nullopt;
            std::optional<Value> entry = value(depth + 1);
            if (!entry)
                return std::nullopt;
            dictionary.dictionary.push_back({key->bytes, std::move(*entry)});
        }
    }

    std::optional<Value> literalString()
    {
        ++m_position;
        Value string;
        string.kind = Value::Kind::string;
        int nesting = 0;
        while (!atEnd()) {
            char c = m_data.at(m_position++);
            if (c == '\\') {
                if (atEnd())
                    return std::nullopt;
                c = m_data.at(m_position++);
                switch (c) {
                case 'n': string.bytes += '\n'; break;
                case 'r': string.bytes += '\r'; break;
                case 't': string.bytes += '\t'; break;
                case 'b': string.bytes += '\b'; break;
                case 'f': string.bytes += '\f'; break;
                case '\r':
                    if (!atEnd() && m_data.at(m_position) == '\n')
                        ++m_position;
                    break;
                case '\n': break;
                default:
                    if (c >= '0' && c <= '7') {
                        int code = c - '0';
                        for (int i = 0; i < 2 && !atEnd() && m_data.at(m_position) >= '0' && m_data.at(m_position) <= '7'; ++i)
                            code = code * 8 + (m_data.at(m_position++) - '0');
                        string.bytes += static_cast<char>(code & 0xff);
                    } else {
                        string.bytes += c;
                    }
                }
            } else if (c == '(') {
                ++nesting;
                string.bytes += c;
            } else if (c == ')') {
                if (nesting == 0)
                    return string;
                --nesting;
                string.bytes += c;
            } else {
                string.bytes += c;
            }
        }
        return std::nullopt;
    }

    std::optional<Value> hexString()
    {
        ++m_position;
        const qsizetype end = m_data.indexOf('>', m_position);
        if (end < 0)
            return std::nullopt;
        QByteArray digits;
        for (qsizetype i = m_position; i < end; ++i)
            if (!isWhite(m_data.at(i)))
                digits += m_data.at(i);
        if (digits.size() % 2)
            digits += '0';
        m_position = end + 1;
        Value string;
        string.kind = Value::Kind::string;
        string.bytes = QByteArray::fromHex(digits);
        return string;
    }

    const QByteArray& m_data;
    qsizetype m_position;
};

QString textString(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringConverter::Utf16BE);
        return decoder.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // PDFDocEncoding agrees with Latin-1 on every letter a title or name is likely to hold.
    return QString::fromLatin1(bytes);
}

class Document {
public:
    explicit Document(QIODevice& file) : m_file(file) {}

    bool readCrossReferences()
    {
        const qint64 size = m_file.size();
        const qint64 tailStart = std::max<qint64>(0, size - tailLength);
        if (!m_file.seek(tailStart))
            return false;
        const QByteArray tail = m_file.read(size - tailStart);
        const qsizetype marker = tail.lastIndexOf("startxref");
        if (marker < 0)
            return false;
        Parser parser(tail, marker + 9);
        std::optional<qint64> offset = parser.integer();
        QSet<qint64> visited;
        for (int count = 0; offset && count < maximumTrailers; ++count) {
            if (*offset < 0 || *offset >= size || visited.contains(*offset))
                break;
            visited.insert(*offset);
            std::optional<Value> trailer = readSection(*offset);
            if (!trailer)
                return count > 0;
            for (const char* key : {"Root", "Info", "Encrypt"})
                if (!m_trailer.find(key))
                    if (const Value* found = trailer->find(key))
                        m_trailer.dictionary.push_back({key, *found});
            const Value* previous = trailer->find("Prev");
            offset = previous && previous->kind == Value::Kind::number ? std::optional<qint64>(qint64(previous->number))
                                                                        : std::nullopt;
        }
        return !m_offsets.isEmpty();
    }

    const Value& trailer() const { return m_trailer; }

    // The value, with a reference replaced by the object it names (none when it cannot be read).
    std::optional<Value> resolve(const Value& value, int depth = 0)
    {
        if (value.kind != Value::Kind::reference)
            return value;
        if (depth >= maximumDepth)
            return std::nullopt;
        const auto offset = m_offsets.constFind(value.objectNumber);
        if (offset == m_offsets.constEnd() || !m_file.seek(*offset))
            return std::nullopt;
        const QByteArray window = m_file.read(objectWindow);
        Parser parser(window);
        const std::optional<qint64> number = parser.integer();
        const std::optional<qint64> generation = parser.integer();
        if (!number || *number != value.objectNumber || !generation || parser.keyword() != "obj")
            return std::nullopt;
        std::optional<Value> object = parser.value();
        if (!object)
            return std::nullopt;
        return resolve(*object, depth + 1);
    }

private:
    // One cross-reference table and the trailer after it; none for a cross-reference stream.
    std::optional<Value> readSection(qint64 offset)
    {
        if (!m_file.seek(offset))
            return std::nullopt;
        const QByteArray data = m_file.read(std::min(m_file.size() - offset, sectionWindow));
        Parser parser(data);
        if (parser.keyword() != "xref")
            return std::nullopt;
        while (true) {
            const QByteArray word = parser.keyword();
            if (word == "trailer")
                break;
            bool ok = false;
            const qint64 first = word.toLongLong(&ok);
            const std::optional<qint64> count = parser.integer();
            // Freed entries are kept too, so they count against the bound; object numbers stay ints.
            if (!ok || !count || first < 0 || *count < 0
                || m_offsets.size() + m_freed.size() + *count > maximumXrefEntries
                || first > std::numeric_limits<int>::max() - *count)
                return std::nullopt;
            for (qint64 i = 0; i < *count; ++i) {
                const std::optional<qint64> objectOffset = parser.integer();
                const std::optional<qint64> generation = parser.integer();
                const QByteArray type = parser.keyword();
                if (!objectOffset || !generation || (type != "n" && type != "f"))
                    return std::nullopt;
                const int number = static_cast<int>(first + i);
                // Newer sections are read first and win.
                if (type == "n" && !m_offsets.contains(number) && !m_freed.contains(number))
                    m_offsets.insert(number, *objectOffset);
                else if (type == "f" && !m_offsets.contains(number))
                    m_freed.insert(number);
            }
        }
        std::optional<Value> trailer = parser.value();
        if (!trailer || trailer->kind != Value::Kind::dictionary)
            return std::nullopt;
        return trailer;
    }

    QIODevice& m_file;
    QHash<int, qint64> m_offsets;
    QSet<int> m_freed;
    Value m_trailer{Value::Kind::dictionary};
};

std::optional<QSizeF> mediaBoxSize(const Value& box)
{
    if (box.kind != Value::Kind::array || box.array.size() != 4)
        return std::nullopt;
    for (const Value& number : box.array)
        if (number.kind != Value::Kind::number)
            return std::nullopt;
    return QSizeF(std::abs(box.array[2].number - box.array[0].number), std::abs(box.array[3].number - box.array[1].number));
}

} // namespace

std::optional<PdfDocumentInfo> PdfDocumentInfo::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return read(file);
}

std::optional<PdfDocumentInfo> PdfDocumentInfo::read(QIODevice& file)
{
    if (!file.seek(0) || !file.read(1024).contains("%PDF-"))
        return std::nullopt;
    Document document(file);
    if (!document.readCrossReferences())
        return std::nullopt;
    const Value* rootReference = document.trailer().find("Root");
    if (!rootReference)
        return std::nullopt;
    const std::optional<Value> root = document.resolve(*rootReference);
    const Value* pagesReference = root ? root->find("Pages") : nullptr;
    if (!pagesReference)
        return std::nullopt;
    const std::optional<Value> pages = document.resolve(*pagesReference);
    const Value* countValue = pages ? pages->find("Count") : nullptr;
    const std::optional<Value> count = countValue ? document.resolve(*countValue) : std::nullopt;
    if (!count || count->kind != Value::Kind::number || count->number < 0)
        return std::nullopt;

    PdfDocumentInfo info;
    info.pageCount = static_cast<int>(count->number);
    info.isEncrypted = document.trailer().find("Encrypt") != nullptr;

    // The first leaf of the page tree; a media box is inherited from the nodes above it.
    std::optional<Value> node = pages;
    std::optional<Value> mediaBox;
    for (int depth = 0; node && depth < maximumDepth && info.pageCount > 0; ++depth) {
        if (const Value* box = node->find("MediaBox"))
            if (std::optional<Value> resolved = document.resolve(*box))
                mediaBox = resolved;
        const Value* type = node->find("Type");
        if (type && type->kind == Value::Kind::name && type->bytes == "Page") {
            if (mediaBox)
                info.firstPageMediaBox = mediaBoxSize(*mediaBox);
            break;
        }
        const Value* kids = node->find("Kids");
        const std::optional<Value> list = kids ? document.resolve(*kids) : std::nullopt;
        if (!list || list->kind != Value::Kind::array || list->array.empty())
            break;
        node = document.resolve(list->array.front());
    }

    // The strings of an encrypted document are encrypted too: nothing to show of them.
    if (!info.isEncrypted)
        if (const Value* infoReference = document.trailer().find("Info"))
            if (const std::optional<Value> dictionary = document.resolve(*infoReference)) {
                const auto text = [&](const char* key) -> std::optional<QString> {
                    const Value* entry = dictionary->find(key);
                    const std::optional<Value> value = entry ? document.resolve(*entry) : std::nullopt;
                    if (!value || value->kind != Value::Kind::string)
                        return std::nullopt;
                    return textString(value->bytes);
                };
                info.title = text("Title");
                info.author = text("Author");
            }
    return info;
}

} // namespace quaymark
