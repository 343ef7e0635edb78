#include "Storage/PropertyListReader.hpp"

#include <QDateTime>
#include <QFile>
#include <QVariantList>
#include <QVariantMap>
#include <QXmlStreamReader>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace quaymark::PropertyListReader {

namespace {

struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistNode = std::unique_ptr<void, PlistFree>;

struct CFree {
    void operator()(void* memory) const { std::free(memory); }
};

// libplist parses a binary list by recursion along its references, so the object graph is walked
// here first, without recursion: a cycle, a chain deeper than maximumDepth or more than
// maximumValues values once expanded is refused before libplist sees the bytes.
std::optional<QString> binaryListProblem(const QByteArray& data)
{
    constexpr qsizetype headerSize = 8;
    constexpr qsizetype trailerSize = 32;
    const qsizetype trailer = data.size() - trailerSize;
    if (trailer <= headerSize)
        return QStringLiteral("truncated binary property list");
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const auto readUInt = [bytes](quint64 at, int width) {
        quint64 value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | bytes[at + quint64(i)];
        return value;
    };

    const int offsetSize = bytes[trailer + 6];
    const int refSize = bytes[trailer + 7];
    const quint64 count = readUInt(quint64(trailer) + 8, 8);
    const quint64 top = readUInt(quint64(trailer) + 16, 8);
    const quint64 table = readUInt(quint64(trailer) + 24, 8);
    const quint64 end = quint64(trailer);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || count == 0 || top >= count
        || table < quint64(headerSize) || table > end || count > (end - table) / quint64(offsetSize))
        return QStringLiteral("binary property list with a broken trailer");
    if (count > maximumValues)
        return QStringLiteral("binary property list with too many values");

    struct References {
        quint64 at = 0;
        quint64 count = 0;
        quint64 keys = 0; // the first references of a dict name its keys
    };
    // The length field that follows a marker whose low nibble is 0xF; none when it is broken.
    const auto extendedSize = [&](quint64& at) -> std::optional<quint64> {
        if (at >= end || (bytes[at] >> 4) != 0x1)
            return std::nullopt;
        const int width = 1 << (bytes[at] & 0xF);
        if (width > 8 || at + 1 + quint64(width) > end)
            return std::nullopt;
        const quint64 size = readUInt(at + 1, width);
        at += 1 + quint64(width);
        return size;
    };
    // libplist aborts on a dict key holding a NUL character.
    const auto keyHoldsNul = [&](quint64 object) {
        const quint64 offset = readUInt(table + object * quint64(offsetSize), offsetSize);
        if (offset < quint64(headerSize) || offset >= end)
            return false;
        const int type = bytes[offset] >> 4;
        if (type != 0x5 && type != 0x6)
            return false;
        quint64 at = offset + 1;
        quint64 size = bytes[offset] & 0xF;
        if (size == 0xF) {
            const auto extended = extendedSize(at);
            if (!extended)
                return false;
            size = *extended;
        }
        const quint64 unit = type == 0x6 ? 2 : 1;
        if (size > (end - at) / unit)
            return false;
        for (quint64 i = 0; i < size; ++i) {
            bool zero = true;
            for (quint64 j = 0; j < unit; ++j)
                zero = zero && bytes[at + i * unit + j] == 0;
            if (zero)
                return true;
        }
        return false;
    };
    // The references a container holds (keys and values of a dict); none for a scalar.
    const auto referencesOf = [&](quint64 object) -> std::optional<References> {
        const quint64 offset = readUInt(table + object * quint64(offsetSize), offsetSize);
        if (offset < quint64(headerSize) || offset >= end)
            return std::nullopt;
        const uchar marker = bytes[offset];
        const int type = marker >> 4;
        if (type != 0xA && type != 0xC && type != 0xD)
            return References{};
        quint64 size = marker & 0xF;
        quint64 at = offset + 1;
        if (size == 0xF) {
            const auto extended = extendedSize(at);
            if (!extended)
                return std::nullopt;
            size = *extended;
        }
        const quint64 keys = type == 0xD ? size : 0;
        if (type == 0xD) {
            if (size > std::numeric_limits<quint64>::max() / 2)
                return std::nullopt;
            size *= 2;
        }
        if (size > (end - at) / quint64(refSize))
            return std::nullopt;
        return References{at, size, keys};
    };

    enum class State : quint8 { unseen, open, done };
    std::vector<State> states(count, State::unseen);
    std::vector<quint64> totals(count, 0); // values below and including each finished object
    struct Frame {
        quint64 object;
        References references;
        quint64 next;
        quint64 values;
    };
    std::vector<Frame> stack;
    const auto enter = [&](quint64 object) -> std::optional<QString> {
        if (stack.size() > std::size_t(maximumDepth))
            return QStringLiteral("property list nested too deeply");
        const auto references = referencesOf(object);
        if (!references)
            return QStringLiteral("binary property list with a broken object");
        states[object] = State::open;
        stack.push_back({object, *references, 0, 1});
        return std::nullopt;
    };

    if (auto problem = enter(top))
        return problem;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.references.count) {
            const Frame finished = frame;
            stack.pop_back();
            states[finished.object] = State::done;
            totals[finished.object] = finished.values;
            if (!stack.empty())
                stack.back().values += finished.values;
        } else {
            const quint64 child = readUInt(frame.references.at + frame.next * quint64(refSize), refSize);
            ++frame.next;
            if (child >= count)
                return QStringLiteral("binary property list with a broken reference");
            if (frame.next <= frame.references.keys && keyHoldsNul(child))
                return QStringLiteral("binary property list with a NUL in a key");
            if (states[child] == State::open)
                return QStringLiteral("binary property list that refers to itself");
            if (states[child] == State::done)
                frame.values += totals[child];
            else if (auto problem = enter(child))
                return problem;
        }
        if (!stack.empty() && stack.back().values > maximumValues)
            return QStringLiteral("binary property list with too many values");
    }
    return std::nullopt;
}

// libplist frees a parsed tree by recursion, so deep XML is refused before it is parsed; text that is
// not well-formed XML is refused here too.
std::optional<QString> xmlListProblem(const QByteArray& data)
{
    QXmlStreamReader xml(data);
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > maximumDepth + 2) // <plist> and the top value
            return QStringLiteral("property list nested too deeply");
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    if (xml.hasError())
        return QStringLiteral("not a property list (%1)").arg(xml.errorString());
    return std::nullopt;
}

QDateTime referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

std::expected<QVariant, QString> toVariant(plist_t node, int depth)
{
    if (depth > maximumDepth)
        return std::unexpected(QStringLiteral("property list nested too deeply"));
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        // libplist keeps every integer in 64 bits; negative ones as their two's complement.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant(qint64(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return QVariant(QString::fromUtf8(text, qsizetype(length)));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return QVariant(QByteArray(bytes, qsizetype(length)));
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        return QVariant(referenceDate().addSecs(seconds).addMSecs(microseconds / 1000));
    }
    case PLIST_ARRAY: {
        QVariantList list;
        list.reserve(plist_array_get_size(node));
        // An array read from a binary list has no index: plist_array_get_item would walk it from
        // the start for every item. The iterator steps from one item to the next.
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(node, &iterator);
        const std::unique_ptr<void, CFree> ownedIterator(iterator);
        while (true) {
            plist_t item = nullptr;
            plist_array_next_item(node, iterator, &item);
            if (!item)
                break;
            auto value = toVariant(item, depth + 1);
            if (!value)
                return value;
            list.append(std::move(*value));
        }
        return QVariant(list);
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        const std::unique_ptr<void, CFree> ownedIterator(iterator);
        while (true) {
            char* rawKey = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &rawKey, &item);
            const std::unique_ptr<char, CFree> key(rawKey);
            if (!item)
                break;
            auto value = toVariant(item, depth + 1);
            if (!value)
                return value;
            map.insert(QString::fromUtf8(key.get()), std::move(*value));
        }
        return QVariant(map);
    }
    case PLIST_UID:
        return std::unexpected(QStringLiteral("keyed-archive references are not read"));
    case PLIST_KEY:
    case PLIST_NONE:
        break;
    }
    return std::unexpected(QStringLiteral("unknown property list value"));
}

} // namespace

std::expected<QVariant, QString> parse(const QByteArray& data)
{
    if (data.isEmpty())
        return std::unexpected(QStringLiteral("empty property list"));
    if (data.size() > qsizetype(std::numeric_limits<uint32_t>::max()))
        return std::unexpected(QStringLiteral("property list too large"));
    const auto length = uint32_t(data.size());
    const bool binary = plist_is_binary(data.constData(), length) != 0;
    if (const auto problem = binary ? binaryListProblem(data) : xmlListProblem(data))
        return std::unexpected(*problem);

    plist_t parsed = nullptr;
    plist_from_memory(data.constData(), length, &parsed);
    const PlistNode root(parsed);
    if (!root)
        return std::unexpected(binary ? QStringLiteral("unreadable binary property list")
                                      : QStringLiteral("not a property list"));
    return toVariant(root.get(), 0);
}

std::expected<QVariant, QString> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(file.errorString());
    return parse(file.readAll());
}

} // namespace quaymark::PropertyListReader
