#include "Services/Notes/Icons/NotionSidebarIconPng.hpp"

#include "Services/Notes/Icons/NotionSidebarIconPngBox.hpp"
#include "Services/Notes/Icons/NotionSidebarIconPngRows.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace quaymark::NotionSidebarIconPng {

namespace {

using Format = NotionSidebarIconPngRows::Format;

constexpr quint8 kIconPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr quint32 kIconPngLargestLength = 0x7FFF'FFFF;

quint32 iconPngBigEndian(const quint8* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

struct IconPngChunk {
    quint32 type = 0;
    const quint8* data = nullptr;
    quint32 length = 0;
    bool crcHolds = false;
};

constexpr quint32 iconPngType(const char (&name)[5])
{
    return quint32(quint8(name[0])) << 24 | quint32(quint8(name[1])) << 16 | quint32(quint8(name[2])) << 8
        | quint32(quint8(name[3]));
}

// The chunks of a PNG in order, each checked to lie wholly inside the data.
class IconPngChunks {
public:
    IconPngChunks(const quint8* data, size_t size) : m_data(data), m_size(size), m_at(8) {}

    // The next chunk; none at the end of the data or where a chunk runs past it.
    std::optional<IconPngChunk> next()
    {
        if (m_size - m_at < 12)
            return std::nullopt;
        const quint32 length = iconPngBigEndian(m_data + m_at);
        if (length > kIconPngLargestLength || length > m_size - m_at - 12)
            return std::nullopt;
        IconPngChunk chunk;
        chunk.type = iconPngBigEndian(m_data + m_at + 4);
        chunk.data = m_data + m_at + 8;
        chunk.length = length;
        // The CRC covers the type and the data.
        const quint32 crc = libdeflate_crc32(0, m_data + m_at + 4, size_t(length) + 4);
        chunk.crcHolds = crc == iconPngBigEndian(chunk.data + length);
        m_at += size_t(length) + 12;
        return chunk;
    }

private:
    const quint8* m_data;
    size_t m_size;
    size_t m_at;
};

struct IconPngImage {
    quint32 width = 0;
    quint32 height = 0;
    int interlace = 0;
    Format format;
    QByteArray idat;           // the image's compressed bytes, when in more than one chunk
    const quint8* compressed = nullptr;
    size_t compressedSize = 0;
};

enum class IconPngParse { ok, refused, notHandled };

// The header, as PNG allows it, within the limits.
IconPngParse iconPngReadHeader(const IconPngChunk& chunk, IconPngImage& image, int maximumEdge, qint64 maximumPixelBytes)
{
    if (chunk.type != iconPngType("IHDR") || chunk.length != 13 || !chunk.crcHolds)
        return IconPngParse::refused;
    const quint8* p = chunk.data;
    image.width = iconPngBigEndian(p);
    image.height = iconPngBigEndian(p + 4);
    image.format.bitDepth = p[8];
    image.format.colourType = p[9];
    image.interlace = p[12];
    if (!Format::isValid(image.format.colourType, image.format.bitDepth) || p[10] != 0 || p[11] != 0 || image.interlace > 1)
        return IconPngParse::refused;
    if (image.width == 0 || image.height == 0 || image.width > quint32(std::max(maximumEdge, 0))
        || image.height > quint32(std::max(maximumEdge, 0))
        || qint64(image.width) * qint64(image.height) * 4 > maximumPixelBytes)
        return IconPngParse::refused;
    return IconPngParse::ok;
}

void iconPngReadPalette(const IconPngChunk& chunk, Format& format)
{
    for (quint32 i = 0; i < chunk.length / 3; ++i) {
        const quint8 rgba[4] = {chunk.data[3 * i], chunk.data[3 * i + 1], chunk.data[3 * i + 2], 0xFF};
        std::memcpy(&format.palette[i], rgba, 4);
    }
}

// The transparency chunk, where its length fits the colour type; else it is left out.
void iconPngReadTransparency(const IconPngChunk& chunk, Format& format, quint32 paletteSize)
{
    const quint16 mask = format.bitDepth == 16 ? 0xFFFF : quint16((1u << format.bitDepth) - 1);
    const auto sample = [&](int i) { return quint16(((chunk.data[2 * i] << 8) | chunk.data[2 * i + 1]) & mask); };
    if (format.colourType == 3 && chunk.length <= paletteSize) {
        for (quint32 i = 0; i < chunk.length; ++i)
            reinterpret_cast<quint8*>(&format.palette[i])[3] = chunk.data[i];
    } else if (format.colourType == 0 && chunk.length == 2) {
        format.transparent = std::array<quint16, 3>{sample(0), 0, 0};
    } else if (format.colourType == 2 && chunk.length == 6) {
        format.transparent = std::array<quint16, 3>{sample(0), sample(1), sample(2)};
    }
}

// Header, palette, transparency and the image's compressed bytes; other chunks are skipped. A
// damaged chunk the image needs refuses it; the first chunk after the image data ends the reading.
IconPngParse iconPngParse(const quint8* data, size_t size, int maximumEdge, qint64 maximumPixelBytes, IconPngImage& image)
{
    IconPngChunks chunks(data, size);
    const std::optional<IconPngChunk> header = chunks.next();
    if (!header)
        return IconPngParse::refused;
    if (const IconPngParse parsed = iconPngReadHeader(*header, image, maximumEdge, maximumPixelBytes); parsed != IconPngParse::ok)
        return parsed;
    if (image.interlace != 0)
        return IconPngParse::notHandled;
    const quint8 black[4] = {0, 0, 0, 0xFF};
    for (quint32& entry : image.format.palette)
        std::memcpy(&entry, black, 4);
    quint32 paletteSize = 0;
    bool seenTransparency = false;
    int idatChunks = 0;
    for (std::optional<IconPngChunk> chunk = chunks.next(); chunk; chunk = chunks.next()) {
        const bool idat = chunk->type == iconPngType("IDAT");
        if (idatChunks > 0 && !idat)
            break;
        const bool critical = (chunk->type & 0x2000'0000) == 0;
        if (critical && !chunk->crcHolds)
            return IconPngParse::refused;
        if (idat) {
            if (chunk->length == 0)
                continue;
            if (idatChunks++ == 0) {
                image.compressed = chunk->data;
                image.compressedSize = chunk->length;
            } else {
                if (idatChunks == 2)
                    image.idat.append(reinterpret_cast<const char*>(image.compressed), qsizetype(image.compressedSize));
                image.idat.append(reinterpret_cast<const char*>(chunk->data), qsizetype(chunk->length));
            }
        } else if (chunk->type == iconPngType("PLTE")) {
            if (paletteSize > 0 || chunk->length == 0 || chunk->length % 3 != 0 || chunk->length > 3 * 256)
                return IconPngParse::refused;
            paletteSize = chunk->length / 3;
            if (image.format.colourType == 3)
                iconPngReadPalette(*chunk, image.format);
        } else if (chunk->type == iconPngType("tRNS")) {
            if (!seenTransparency && chunk->crcHolds && (image.format.colourType != 3 || paletteSize > 0))
                iconPngReadTransparency(*chunk, image.format, paletteSize);
            seenTransparency = true;
        } else if (chunk->type == iconPngType("IEND") || critical) {
            // The end before any image data, or a chunk a reader must understand and this one does not.
            return IconPngParse::refused;
        }
    }
    if (idatChunks == 0 || (image.format.colourType == 3 && paletteSize == 0))
        return IconPngParse::refused;
    if (idatChunks > 1) {
        image.compressed = reinterpret_cast<const quint8*>(image.idat.constData());
        image.compressedSize = size_t(image.idat.size());
    }
    return IconPngParse::ok;
}

// Rows into the box, each unfiltered against the one above and turned into RGBA when it is not.
class IconPngRowSink {
public:
    IconPngRowSink(const IconPngImage& image, NotionSidebarIconPngBox& box)
        : m_format(image.format)
        , m_width(image.width)
        , m_rowBytes(size_t(image.format.rowBytes(image.width)))
        , m_bytesPerPixel(image.format.bytesPerPixel())
        , m_box(box)
    {
        if (!m_format.isRgba8())
            m_rgba.resize(4 * size_t(m_width));
    }

    size_t rowBytes() const { return m_rowBytes; }

    // One filtered row: its filter byte, then its bytes. False for an unknown filter.
    bool add(quint8* filtered, const quint8* previous)
    {
        if (!NotionSidebarIconPngRows::unfilter(filtered[0], filtered + 1, previous, m_rowBytes, m_bytesPerPixel))
            return false;
        addUnfiltered(filtered + 1);
        return true;
    }

    // The rows of a band unfilterPaethBand() takes that starts at `band`, each unfiltered and added
    // as add() would; how many, or none (and nothing changed) where no such band starts.
    size_t addPaethBand(quint8* band, size_t stride, size_t rowsLeft, const quint8* previous)
    {
        if (!previous || band[0] != 4 || m_bytesPerPixel != 4)
            return 0;
        std::array<quint8*, kBandRows> rows{};
        size_t count = 0;
        for (size_t k = 0; k < std::min(kBandRows, rowsLeft) && count == 0; ++k) {
            rows[k] = band + k * stride;
            if (k > 0 && rows[k][0] == 4)
                count = k + 1;
            else if (k > 0 && rows[k][0] != 0 && rows[k][0] != 2)
                return 0;
        }
        if (count == 0)
            return 0;
        if (!NotionSidebarIconPngRows::unfilterPaethBand(rows.data(), count, previous, m_rowBytes, m_bytesPerPixel))
            return 0;
        for (size_t r = 0; r < count; ++r)
            addUnfiltered(rows[r] + 1);
        return count;
    }

private:
    static constexpr size_t kBandRows = 8; // at most six rows between the two Paeth rows

    void addUnfiltered(const quint8* row)
    {
        if (m_format.isRgba8()) {
            m_box.addRow(row);
        } else {
            NotionSidebarIconPngRows::toRgba(m_format, row, m_width, m_rgba.data());
            m_box.addRow(m_rgba.data());
        }
    }

    const Format& m_format;
    quint32 m_width;
    size_t m_rowBytes;
    size_t m_bytesPerPixel;
    NotionSidebarIconPngBox& m_box;
    std::vector<quint8> m_rgba;
};

enum class IconPngInflate { done, refused, tooMuchData };

// The whole stream inflated in one call into a buffer of exactly the rows' size; its Adler-32
// sum is checked. A stream that holds more than the rows is left to the row-at-a-time reading.
IconPngInflate iconPngInflateWhole(const IconPngImage& image, IconPngRowSink& sink)
{
    const size_t stride = sink.rowBytes() + 1;
    const size_t total = stride * image.height;
    const std::unique_ptr<quint8[]> rows(new (std::nothrow) quint8[total]);
    if (!rows)
        return IconPngInflate::refused;
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (!inflater)
        return IconPngInflate::refused;
    const libdeflate_result result =
        libdeflate_zlib_decompress(inflater, image.compressed, image.compressedSize, rows.get(), total, nullptr);
    libdeflate_free_decompressor(inflater);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE)
        return IconPngInflate::tooMuchData;
    if (result != LIBDEFLATE_SUCCESS)
        return IconPngInflate::refused;
    const quint8* previous = nullptr;
    for (quint32 y = 0; y < image.height;) {
        quint8* row = rows.get() + size_t(y) * stride;
        if (const size_t band = sink.addPaethBand(row, stride, image.height - y, previous); band > 0) {
            y += quint32(band);
        } else {
            if (!sink.add(row, previous))
                return IconPngInflate::refused;
            ++y;
        }
        previous = rows.get() + size_t(y - 1) * stride + 1;
    }
    return IconPngInflate::done;
}

// A row at a time through zlib, two rows held: for images too large to inflate whole. Data past
// the last row is left unread, as libpng leaves it; a stream that ends there has its sum checked.
IconPngInflate iconPngInflateRows(const IconPngImage& image, IconPngRowSink& sink)
{
    const size_t stride = sink.rowBytes() + 1;
    std::vector<quint8> current(stride);
    std::vector<quint8> above(stride);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return IconPngInflate::refused;
    const struct End {
        z_stream* stream;
        ~End() { inflateEnd(stream); }
    } end{&stream};
    stream.next_in = const_cast<Bytef*>(image.compressed);
    size_t unread = image.compressedSize;
    const auto feed = [&] {
        if (stream.avail_in == 0 && unread > 0) {
            stream.avail_in = uInt(std::min<size_t>(unread, 1u << 30));
            unread -= stream.avail_in;
        }
    };
    for (quint32 y = 0; y < image.height; ++y) {
        stream.next_out = current.data();
        stream.avail_out = uInt(stride);
        while (stream.avail_out > 0) {
            feed();
            const int status = inflate(&stream, Z_NO_FLUSH);
            if (status == Z_STREAM_END && stream.avail_out > 0)
                return IconPngInflate::refused; // the stream ended before the rows did
            if (status != Z_OK && status != Z_STREAM_END)
                return IconPngInflate::refused;
        }
        if (!sink.add(current.data(), y == 0 ? nullptr : above.data() + 1))
            return IconPngInflate::refused;
        std::swap(current, above);
    }
    quint8 spare = 0;
    stream.next_out = &spare;
    stream.avail_out = 1;
    feed();
    return inflate(&stream, Z_NO_FLUSH) == Z_DATA_ERROR ? IconPngInflate::refused : IconPngInflate::done;
}

} // namespace

bool hasSignature(QByteArrayView data)
{
    return data.size() >= 8 && std::memcmp(data.data(), kIconPngSignature, 8) == 0;
}

Decoded decodeTo(QByteArrayView data, int maximumEdge, qint64 maximumPixelBytes, QSize (*target)(QSize, void*),
                 void* context, qint64 wholeInflateLimit)
{
    if (!hasSignature(data))
        return {};
    IconPngImage image;
    switch (iconPngParse(reinterpret_cast<const quint8*>(data.data()), size_t(data.size()), maximumEdge, maximumPixelBytes, image)) {
    case IconPngParse::refused:
        return {Decoded::Kind::refused, {}};
    case IconPngParse::notHandled:
        return {};
    case IconPngParse::ok:
        break;
    }
    const QSize source(int(image.width), int(image.height));
    const QSize wanted = target(source, context);
    const QSize size(std::clamp(wanted.width(), 1, source.width()), std::clamp(wanted.height(), 1, source.height()));
    NotionSidebarIconPngBox box(source, size);
    if (box.isNull())
        return {Decoded::Kind::refused, {}};
    IconPngRowSink sink(image, box);
    const quint64 inflated = quint64(sink.rowBytes() + 1) * image.height;
    // A stream longer than its rows fails the whole inflating before any row is added.
    IconPngInflate result = IconPngInflate::tooMuchData;
    if (inflated <= quint64(std::max<qint64>(wholeInflateLimit, 0)))
        result = iconPngInflateWhole(image, sink);
    if (result == IconPngInflate::tooMuchData)
        result = iconPngInflateRows(image, sink);
    if (result != IconPngInflate::done)
        return {Decoded::Kind::refused, {}};
    return {Decoded::Kind::image, box.takeImage()};
}

} // namespace quaymark::NotionSidebarIconPng
