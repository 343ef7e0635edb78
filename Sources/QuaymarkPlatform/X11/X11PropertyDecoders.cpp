#include "X11/X11PropertyDecoders.hpp"

#include <QUtf8StringView>

#include <algorithm>
#include <cstring>
#include <limits>

namespace quaymark::platform::x11_properties {

namespace {

// Predefined atoms of the core protocol.
constexpr quint32 kX11StringAtom = 31;
// WM_HINTS flags: IconPixmapHint, IconMaskHint.
constexpr quint32 kX11IconPixmapHint = 1u << 2;
constexpr quint32 kX11IconMaskHint = 1u << 5;
// X-Resource: the client id value that carries a local client's pid.
constexpr quint32 kX11LocalClientPidMask = 2;
constexpr qsizetype kX11ClientIdHeaderBytes = 12; // client, mask, length

quint32 x11WordAt(QByteArrayView bytes, qsizetype index)
{
    quint32 value = 0;
    std::memcpy(&value, bytes.data() + index * 4, 4);
    return value;
}

bool x11IsUtf8(QByteArrayView bytes)
{
    return QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8();
}

// Back from `end` to the start of a UTF-8 sequence, so a cut keeps whole characters.
qsizetype x11Utf8Boundary(QByteArrayView bytes, qsizetype end)
{
    while (end > 0 && end < bytes.size() && (quint8(bytes[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

// COMPOUND_TEXT: the Latin-1 halves (ISO 8859-1 in GL and GR) and the UTF-8 extension
// (ESC % G ... ESC % @); characters of any other designated set are shown as U+FFFD.
QString x11CompoundText(QByteArrayView bytes)
{
    QString out;
    QByteArray utf8Run;
    bool leftIsLatin1 = true;
    bool rightIsLatin1 = true;
    bool inUtf8 = false;
    const qsizetype size = bytes.size();
    for (qsizetype at = 0; at < size; ++at) {
        const quint8 c = quint8(bytes[at]);
        if (c == 0x1B) {
            qsizetype end = at + 1;
            while (end < size && quint8(bytes[end]) >= 0x20 && quint8(bytes[end]) <= 0x2F)
                ++end;
            if (end >= size)
                break; // a sequence cut off
            const QByteArrayView intermediates = bytes.sliced(at + 1, end - at - 1);
            const char final = bytes[end];
            if (inUtf8) {
                if (intermediates == "%" && final == '@') {
                    out += QString::fromUtf8(utf8Run);
                    utf8Run.clear();
                    inUtf8 = false;
                }
            } else if (intermediates == "%" && final == 'G') {
                inUtf8 = true;
            } else if (intermediates == "(") {
                leftIsLatin1 = final == 'B';
            } else if (intermediates == "-") {
                rightIsLatin1 = final == 'A';
            } else if (!intermediates.isEmpty() && intermediates.front() == '$') {
                // A set of several bytes a character.
                if (intermediates.endsWith("("))
                    leftIsLatin1 = false;
                else
                    rightIsLatin1 = false;
            }
            at = end;
            continue;
        }
        if (inUtf8) {
            utf8Run += char(c);
            continue;
        }
        if (c == 0x9B) { // a direction sequence: parameters up to its final byte
            while (at + 1 < size && !(quint8(bytes[at + 1]) >= 0x40 && quint8(bytes[at + 1]) <= 0x7E))
                ++at;
            ++at;
            continue;
        }
        if (c == '\t' || c == '\n' || c == ' ')
            out += QChar(c);
        else if (c > 0x20 && c < 0x7F)
            out += leftIsLatin1 ? QChar(c) : QChar(QChar::ReplacementCharacter);
        else if (c >= 0xA0)
            out += rightIsLatin1 ? QChar(c) : QChar(QChar::ReplacementCharacter);
        // other controls carry nothing to show
    }
    out += QString::fromUtf8(utf8Run);
    return out;
}

// The bytes of one row of a Z-format image, padded as the server pads them.
qint64 x11RowBytes(const X11ImageLayout& layout)
{
    const qint64 bits = qint64(layout.width) * layout.bitsPerPixel;
    return (bits + layout.scanlinePad - 1) / layout.scanlinePad * layout.scanlinePad / 8;
}

bool x11LayoutHolds(QByteArrayView data, const X11ImageLayout& layout, int depth, int bitsPerPixel)
{
    if (layout.width < 1 || layout.height < 1 || layout.width > maximumPixmapIconSide || layout.height > maximumPixmapIconSide
        || layout.depth != depth || layout.bitsPerPixel != bitsPerPixel
        || (layout.scanlinePad != 8 && layout.scanlinePad != 16 && layout.scanlinePad != 32))
        return false;
    // Bits of a depth-1 row are read byte by byte: the orders of bytes and bits must agree.
    if (depth == 1 && layout.leastSignificantByteFirst != layout.leastSignificantBitFirst)
        return false;
    return x11RowBytes(layout) * layout.height <= qint64(data.size());
}

bool x11BitAt(const char* row, int x, bool leastSignificantFirst)
{
    const quint8 byte = quint8(row[x / 8]);
    return (byte >> (leastSignificantFirst ? x % 8 : 7 - x % 8)) & 1;
}

} // namespace

std::optional<QByteArrayView> declaredBytes(const X11PropertyValue& value, int format)
{
    if (value.format != format || (format != 8 && format != 16 && format != 32))
        return std::nullopt;
    const qint64 bytes = qint64(value.length) * (format / 8);
    if (bytes > qint64(value.bytes.size()))
        return std::nullopt;
    return value.bytes.first(qsizetype(bytes));
}

std::optional<QList<quint32>> words(const X11PropertyValue& value, qsizetype maximum)
{
    const auto bytes = declaredBytes(value, 32);
    if (!bytes)
        return std::nullopt;
    const qsizetype count = std::min(bytes->size() / 4, std::max<qsizetype>(0, maximum));
    // Copied at once: a window list has a word a window.
    QList<quint32> result(count);
    if (count > 0)
        std::memcpy(result.data(), bytes->data(), std::size_t(count) * 4);
    return result;
}

std::optional<quint32> word(const X11PropertyValue& value)
{
    const auto bytes = declaredBytes(value, 32);
    if (!bytes || bytes->size() < 4)
        return std::nullopt;
    return x11WordAt(*bytes, 0);
}

std::optional<qint32> processId(const X11PropertyValue& value)
{
    const auto pid = word(value);
    if (!pid || *pid == 0 || *pid > quint32(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return qint32(*pid);
}

std::optional<qint64> desktop(const X11PropertyValue& value)
{
    const auto index = word(value);
    if (!index)
        return std::nullopt;
    if (*index == 0xFFFFFFFFu)
        return -1;
    if (*index > quint32(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return qint64(*index);
}

std::optional<int> numberOfDesktops(const X11PropertyValue& value)
{
    const auto count = word(value);
    if (!count || *count == 0 || *count > maximumDesktops)
        return std::nullopt;
    return int(*count);
}

std::optional<int> currentDesktop(const X11PropertyValue& value)
{
    const auto index = word(value);
    if (!index || *index >= maximumDesktops)
        return std::nullopt;
    return int(*index);
}

std::optional<quint32> transientFor(const X11PropertyValue& value)
{
    const auto window = word(value);
    if (!window || *window == 0)
        return std::nullopt;
    return window;
}

std::optional<X11FrameExtents> frameExtents(const X11PropertyValue& value)
{
    const auto extents = words(value, 4);
    if (!extents || extents->size() < 4)
        return std::nullopt;
    for (const quint32 extent : *extents)
        if (extent > maximumFrameExtent)
            return std::nullopt;
    return X11FrameExtents{int(extents->at(0)), int(extents->at(1)), int(extents->at(2)), int(extents->at(3))};
}

std::optional<QString> text(const X11PropertyValue& value, const X11TextTypes& types)
{
    auto bytes = declaredBytes(value, 8);
    if (!bytes)
        return std::nullopt;
    const bool utf8 = types.utf8String != 0 && value.type == types.utf8String;
    const bool compound = types.compoundText != 0 && value.type == types.compoundText;
    if (value.type != kX11StringAtom && !utf8 && !compound)
        return std::nullopt;
    if (const qsizetype end = bytes->indexOf('\0'); end >= 0)
        *bytes = bytes->first(end);
    if (bytes->size() > maximumTextBytes)
        *bytes = bytes->first(utf8 ? x11Utf8Boundary(*bytes, maximumTextBytes) : maximumTextBytes);
    if (utf8)
        return QString::fromUtf8(*bytes);
    if (compound)
        return x11CompoundText(*bytes);
    return QString::fromLatin1(*bytes);
}

QString windowTitle(const X11PropertyValue& netName, const X11PropertyValue& name, const X11TextTypes& types)
{
    if (std::optional<QString> title = text(netName, types); title && !title->isEmpty())
        return *title;
    return text(name, types).value_or(QString());
}

std::optional<QString> identifier(const X11PropertyValue& value)
{
    auto bytes = declaredBytes(value, 8);
    if (!bytes)
        return std::nullopt;
    if (bytes->endsWith('\0'))
        bytes->chop(1);
    if (bytes->size() > maximumIdentifierBytes || bytes->contains('\0') || !x11IsUtf8(*bytes))
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

std::optional<X11WindowClassNames> windowClass(const X11PropertyValue& value)
{
    const auto bytes = declaredBytes(value, 8);
    if (!bytes || bytes->size() > maximumIdentifierBytes)
        return std::nullopt;
    const auto decode = [](QByteArrayView part) { return x11IsUtf8(part) ? QString::fromUtf8(part) : QString::fromLatin1(part); };
    const qsizetype instanceEnd = bytes->indexOf('\0');
    if (instanceEnd < 0)
        return X11WindowClassNames{decode(*bytes), {}};
    QByteArrayView rest = bytes->sliced(instanceEnd + 1);
    if (const qsizetype classEnd = rest.indexOf('\0'); classEnd >= 0)
        rest = rest.first(classEnd);
    return X11WindowClassNames{decode(bytes->first(instanceEnd)), decode(rest)};
}

std::optional<X11IconHints> iconHints(const X11PropertyValue& value)
{
    // flags, input, initial state, icon pixmap, icon window, icon x, icon y, icon mask[, window group]
    const auto hints = words(value, 9);
    if (!hints || hints->size() < 8)
        return std::nullopt;
    const quint32 flags = hints->at(0);
    return X11IconHints{flags & kX11IconPixmapHint ? hints->at(3) : 0u, flags & kX11IconMaskHint ? hints->at(7) : 0u};
}

std::optional<QImage> icon(const X11PropertyValue& value, int wantedSide)
{
    const auto bytes = declaredBytes(value, 32);
    if (!bytes)
        return std::nullopt;
    const qint64 count = bytes->size() / 4;
    qint64 best = -1;
    quint32 bestWidth = 0;
    quint32 bestHeight = 0;
    const quint32 wanted = quint32(std::max(1, wantedSide));
    for (qint64 at = 0; count - at >= 2;) {
        const quint32 width = x11WordAt(*bytes, at);
        const quint32 height = x11WordAt(*bytes, at + 1);
        if (width == 0 || height == 0 || width > quint32(maximumIconSide) || height > quint32(maximumIconSide))
            break;
        const qint64 pixels = qint64(width) * height; // at most 2^20
        if (pixels > count - at - 2)
            break;
        const bool better = best < 0
            || (width <= wanted ? (width > bestWidth || bestWidth > wanted) : width < bestWidth && bestWidth > wanted);
        if (better) {
            best = at + 2;
            bestWidth = width;
            bestHeight = height;
        }
        at += 2 + pixels;
    }
    if (best < 0)
        return std::nullopt;
    QImage image(int(bestWidth), int(bestHeight), QImage::Format_ARGB32);
    if (image.isNull())
        return std::nullopt;
    for (quint32 y = 0; y < bestHeight; ++y)
        std::memcpy(image.scanLine(int(y)), bytes->data() + (best + qint64(y) * bestWidth) * 4, std::size_t(bestWidth) * 4);
    return image;
}

std::optional<qint32> clientProcessId(QByteArrayView ids, quint32 count)
{
    qint64 at = 0;
    for (quint32 i = 0; i < count && qint64(ids.size()) - at >= kX11ClientIdHeaderBytes; ++i) {
        const QByteArrayView record = ids.sliced(qsizetype(at));
        const quint32 mask = x11WordAt(record, 1);
        const qint64 valueBytes = qint64(x11WordAt(record, 2) / 4) * 4;
        if (valueBytes > qint64(record.size()) - kX11ClientIdHeaderBytes)
            return std::nullopt;
        if ((mask & kX11LocalClientPidMask) && valueBytes >= 4) {
            const quint32 pid = x11WordAt(record, 3);
            if (pid == 0 || pid > quint32(std::numeric_limits<qint32>::max()))
                return std::nullopt;
            return qint32(pid);
        }
        at += kX11ClientIdHeaderBytes + valueBytes;
    }
    return std::nullopt;
}

std::optional<QImage> pixmapImage(QByteArrayView data, const X11ImageLayout& layout)
{
    const bool bitmap = layout.depth == 1;
    if (!x11LayoutHolds(data, layout, bitmap ? 1 : layout.depth == 32 ? 32 : 24, bitmap ? 1 : 32))
        return std::nullopt;
    QImage image(layout.width, layout.height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    const qint64 rowBytes = x11RowBytes(layout);
    for (int y = 0; y < layout.height; ++y) {
        const char* row = data.data() + rowBytes * y;
        auto* out = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < layout.width; ++x) {
            if (bitmap) {
                out[x] = x11BitAt(row, x, layout.leastSignificantBitFirst) ? 0xFF000000u : 0xFFFFFFFFu;
                continue;
            }
            const auto* p = reinterpret_cast<const quint8*>(row + qint64(x) * 4);
            const quint32 pixel = layout.leastSignificantByteFirst
                ? quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24
                : quint32(p[3]) | quint32(p[2]) << 8 | quint32(p[1]) << 16 | quint32(p[0]) << 24;
            out[x] = layout.depth == 32 ? pixel : (pixel | 0xFF000000u);
        }
    }
    return image;
}

QImage masked(const QImage& image, QByteArrayView mask, const X11ImageLayout& maskLayout)
{
    if (maskLayout.width != image.width() || maskLayout.height != image.height() || !x11LayoutHolds(mask, maskLayout, 1, 1)
        || image.format() != QImage::Format_ARGB32_Premultiplied)
        return image;
    QImage result = image;
    const qint64 rowBytes = x11RowBytes(maskLayout);
    for (int y = 0; y < result.height(); ++y) {
        const char* row = mask.data() + rowBytes * y;
        auto* out = reinterpret_cast<quint32*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if (!x11BitAt(row, x, maskLayout.leastSignificantBitFirst))
                out[x] = 0;
    }
    return result;
}

} // namespace quaymark::platform::x11_properties
