#include "Services/Notes/Icons/NotionSidebarIconPng.hpp"
#include "Services/Notes/Icons/NotionSidebarIconPngRows.hpp"
#include "Services/Notes/Icons/NotionSidebarIconThumbnail.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace quaymark {
namespace {

using Kind = NotionSidebarIconPng::Decoded::Kind;

// A pattern with every channel varying, and alpha varying where the format has it.
QImage iconPngPattern(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 37) % 256, (y * 53) % 256, (x * y) % 256, 40 + (x + 3 * y) % 216));
    }
    return image;
}

QByteArray iconPngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The box average the decoder must give: Qt's own decode, premultiplied, averaged over the same
// source columns and rows each target pixel covers.
QImage iconPngReference(const QByteArray& png, QSize target)
{
    const QImage source = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
    QImage out(target, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> sums(4 * size_t(target.width() * target.height()), 0);
    std::vector<int> counts(size_t(target.width() * target.height()), 0);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const int cell = int(qint64(y) * target.height() / source.height()) * target.width()
                + int(qint64(x) * target.width() / source.width());
            const QRgb pixel = source.pixel(x, y);
            const QRgb premultiplied = qPremultiply(pixel);
            sums[4 * cell] += qRed(premultiplied);
            sums[4 * cell + 1] += qGreen(premultiplied);
            sums[4 * cell + 2] += qBlue(premultiplied);
            sums[4 * cell + 3] += qAlpha(pixel);
            ++counts[cell];
        }
    }
    for (int cell = 0; cell < target.width() * target.height(); ++cell) {
        const auto mean = [&](int channel) { return int(sums[4 * cell + channel] / counts[cell] + 0.5); };
        reinterpret_cast<QRgb*>(out.bits())[cell] = qRgba(mean(0), mean(1), mean(2), mean(3));
    }
    return out;
}

NotionSidebarIconPng::Decoded iconPngDecode(const QByteArray& png, QSize target, int maximumEdge = 8192,
                                            qint64 maximumPixelBytes = 64LL * 1024 * 1024)
{
    return NotionSidebarIconPng::decode(png, maximumEdge, maximumPixelBytes, [&](QSize) { return target; });
}

// An Adam7-interlaced RGB PNG written with libpng (Qt writes none).
QByteArray iconPngInterlaced(int width, int height)
{
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, size_t length) {
            static_cast<QByteArray*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), qsizetype(length));
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_byte> pixels(size_t(3 * width * height), 0x80);
    std::vector<png_bytep> rows(static_cast<size_t>(height), nullptr);
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = pixels.data() + 3 * width * y;
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// Every colour type and depth the reader turns into RGBA averages as Qt's decode does.
TEST(NoteIconPng, EveryColourTypeAveragesAsTheFullDecodeWould)
{
    const QImage pattern = iconPngPattern(50, 30);
    QImage palette = pattern.convertToFormat(QImage::Format_Indexed8);
    const struct {
        const char* name;
        QImage image;
        QSize target;
    } cases[] = {
        {"RGBA", pattern, {36, 22}},
        {"RGB", pattern.convertToFormat(QImage::Format_RGB32), {36, 22}},
        {"grey", pattern.convertToFormat(QImage::Format_Grayscale8), {7, 5}},
        {"16-bit RGBA", pattern.convertToFormat(QImage::Format_RGBA64), {36, 22}},
        {"palette", palette, {25, 15}},
        {"one bit", pattern.convertToFormat(QImage::Format_Mono), {36, 22}},
        {"same size", pattern, {50, 30}},
        {"one pixel", pattern, {1, 1}},
    };
    for (const auto& c : cases) {
        const QByteArray png = iconPngBytes(c.image);
        const NotionSidebarIconPng::Decoded decoded = iconPngDecode(png, c.target);
        ASSERT_EQ(decoded.kind, Kind::image) << c.name;
        ASSERT_EQ(decoded.image.size(), c.target) << c.name;
        const QImage expected = iconPngReference(png, c.target);
        int worst = 0;
        for (int y = 0; y < c.target.height(); ++y) {
            for (int x = 0; x < c.target.width(); ++x) {
                const QRgb a = decoded.image.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        EXPECT_LE(worst, 1) << c.name;
    }
}

TEST(NoteIconPng, LimitsAreCheckedBeforeRowsAndDamageIsRefused)
{
    const QByteArray png = iconPngBytes(iconPngPattern(64, 32));
    EXPECT_EQ(iconPngDecode(png, {8, 4}, 64).kind, Kind::image);
    EXPECT_EQ(iconPngDecode(png, {8, 4}, 63).kind, Kind::refused);                // a side over the edge
    EXPECT_EQ(iconPngDecode(png, {8, 4}, 8192, 64 * 32 * 4).kind, Kind::image);   // pixels at the limit
    EXPECT_EQ(iconPngDecode(png, {8, 4}, 8192, 64 * 32 * 4 - 1).kind, Kind::refused);
    EXPECT_EQ(iconPngDecode(png.first(png.size() / 2), {8, 4}).kind, Kind::refused); // cut in its rows
    EXPECT_EQ(iconPngDecode(png.first(20), {8, 4}).kind, Kind::refused);             // cut in its header
    QByteArray corrupt = png;
    corrupt[corrupt.size() / 2] = char(corrupt[corrupt.size() / 2] ^ 0x55);
    EXPECT_EQ(iconPngDecode(corrupt, {8, 4}).kind, Kind::refused); // a checksum that does not hold
    EXPECT_EQ(iconPngDecode("GIF89a not a png", {8, 4}).kind, Kind::notHandled);
}

// Interlaced rows come in passes: those are left to the image reader, and still give an icon.
TEST(NoteIconPng, InterlacedImagesGoThroughTheImageReader)
{
    const QByteArray png = iconPngInterlaced(90, 60);
    ASSERT_FALSE(QImage::fromData(png, "PNG").isNull());
    EXPECT_EQ(iconPngDecode(png, {36, 24}).kind, Kind::notHandled);
    const std::optional<QByteArray> icon = NotionSidebarIconThumbnail::make(png);
    ASSERT_TRUE(icon);
    const QImage thumbnail = QImage::fromData(*icon, "PNG");
    EXPECT_EQ(thumbnail.size(), QSize(36, 36));
    EXPECT_EQ(qAlpha(thumbnail.pixel(18, 18)), 255);
    EXPECT_EQ(qAlpha(thumbnail.pixel(18, 2)), 0); // 24 high, centred: the top rows are empty
}


// A PNG of any colour type, depth and filter, written with libpng from a pattern of every sample
// value; `transparency` adds a tRNS chunk (palette alphas, or a key colour that pixel (0, 0) has).
struct IconPngKind {
    const char* name;
    int colourType;
    int depth;
    QSize size;
    int filter = PNG_ALL_FILTERS;
    bool transparency = false;
    int opaqueRows = 0; // rows at the top whose alpha is full
};

int iconPngChannels(int colourType)
{
    return colourType == PNG_COLOR_TYPE_RGB ? 3 : colourType == PNG_COLOR_TYPE_RGBA ? 4 : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
}

unsigned iconPngSample(int x, int y, int channel, int depth)
{
    if (depth == 16)
        return unsigned(x * 9973 + y * 7919 + channel * 40503 + x * y * 13) & 0xFFFF;
    return unsigned(x * 37 + y * 53 + channel * 101 + x * y) % (1u << depth);
}

QByteArray iconPngWrite(const IconPngKind& kind)
{
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, size_t length) {
            static_cast<QByteArray*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), qsizetype(length));
        },
        nullptr);
    const int width = kind.size.width();
    const int height = kind.size.height();
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), kind.depth, kind.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < (1 << kind.depth); ++i)
            palette.push_back(png_color{png_byte(i * 37), png_byte(255 - i * 11), png_byte(i * i)});
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (kind.transparency) {
            for (size_t i = 0; i < (palette.size() + 1) / 2; ++i)
                alphas.push_back(png_byte(i * 53));
            png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
        }
    } else if (kind.transparency) {
        png_color_16 key{};
        key.gray = png_uint_16(iconPngSample(0, 0, 0, kind.depth));
        key.red = png_uint_16(iconPngSample(0, 0, 0, kind.depth));
        key.green = png_uint_16(iconPngSample(0, 0, 1, kind.depth));
        key.blue = png_uint_16(iconPngSample(0, 0, 2, kind.depth));
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_set_filter(png, PNG_FILTER_TYPE_BASE, kind.filter);
    const int channels = iconPngChannels(kind.colourType);
    const size_t rowBytes = (size_t(width) * channels * kind.depth + 7) / 8;
    std::vector<png_byte> pixels(rowBytes * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        png_byte* row = pixels.data() + rowBytes * size_t(y);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const bool alpha = (kind.colourType & PNG_COLOR_MASK_ALPHA) != 0 && c == channels - 1;
                const unsigned value = alpha && y < kind.opaqueRows ? (1u << kind.depth) - 1 : iconPngSample(x, y, c, kind.depth);
                const size_t index = size_t(x) * channels + c;
                if (kind.depth == 16) {
                    row[2 * index] = png_byte(value >> 8);
                    row[2 * index + 1] = png_byte(value);
                } else {
                    const size_t bit = index * kind.depth;
                    row[bit / 8] = png_byte(row[bit / 8] | value << (8 - kind.depth - bit % 8));
                }
            }
        }
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height), nullptr);
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = pixels.data() + rowBytes * size_t(y);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// The worst channel difference between two images of one size.
int iconPngWorstDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return worst;
}

// The chunks of a PNG, for building damaged and unusual files by hand.
QByteArray iconPngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk;
    const auto bigEndian = [&chunk](quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.append(char(v >> shift));
    };
    bigEndian(quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    chunk.append(typed);
    bigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
    return chunk;
}

QByteArray iconPngHeader(quint32 width, quint32 height, int depth, int colourType, int compression = 0, int filter = 0,
                         int interlace = 0)
{
    QByteArray data;
    for (quint32 v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            data.append(char(v >> shift));
    }
    data.append(char(depth)).append(char(colourType)).append(char(compression)).append(char(filter)).append(char(interlace));
    return iconPngChunk("IHDR", data);
}

QByteArray iconPngDeflate(const QByteArray& rows)
{
    uLongf size = compressBound(uLong(rows.size()));
    QByteArray out(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(rows.constData()), uLong(rows.size()));
    out.truncate(qsizetype(size));
    return out;
}

const QByteArray kIconPngSignature("\x89PNG\r\n\x1a\n", 8);

// A 4 x 3 RGBA image with every row filtered None, as raw rows and as the PNG of them.
QByteArray iconPngPlainRows()
{
    QByteArray rows;
    for (int y = 0; y < 3; ++y) {
        rows.append('\0');
        for (int x = 0; x < 4; ++x)
            rows.append(char(x * 60)).append(char(y * 100)).append(char(200)).append(char(255));
    }
    return rows;
}

QByteArray iconPngFromRows(const QByteArray& rows, const QByteArray& before = {})
{
    return kIconPngSignature + iconPngHeader(4, 3, 8, 6) + before + iconPngChunk("IDAT", iconPngDeflate(rows))
        + iconPngChunk("IEND", {});
}

// Every colour type, depth and filter the decoder unfilters itself, at odd sizes, averages as
// Qt's full decode does, whether the rows are inflated whole or a row at a time.
TEST(NoteIconPng, EveryKindAndFilterAveragesAsTheFullDecodeWould)
{
    std::vector<IconPngKind> kinds = {
        {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, {41, 23}},
        {"grey 2-bit", PNG_COLOR_TYPE_GRAY, 2, {41, 23}},
        {"grey 4-bit with a key", PNG_COLOR_TYPE_GRAY, 4, {41, 23}, PNG_ALL_FILTERS, true},
        {"grey 8-bit with a key", PNG_COLOR_TYPE_GRAY, 8, {41, 23}, PNG_ALL_FILTERS, true},
        {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, {41, 23}},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {41, 23}},
        {"grey and alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16, {41, 23}},
        {"RGB with a key", PNG_COLOR_TYPE_RGB, 8, {41, 23}, PNG_ALL_FILTERS, true},
        {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16, {41, 23}},
        {"palette 1-bit", PNG_COLOR_TYPE_PALETTE, 1, {41, 23}},
        {"palette 4-bit with alphas", PNG_COLOR_TYPE_PALETTE, 4, {41, 23}, PNG_ALL_FILTERS, true},
        {"palette 8-bit with alphas", PNG_COLOR_TYPE_PALETTE, 8, {41, 23}, PNG_ALL_FILTERS, true},
        {"RGBA 16-bit", PNG_COLOR_TYPE_RGBA, 16, {41, 23}},
        {"RGBA opaque at the top", PNG_COLOR_TYPE_RGBA, 8, {41, 23}, PNG_ALL_FILTERS, false, 10},
        {"RGBA opaque for 400 rows", PNG_COLOR_TYPE_RGBA, 8, {5, 600}, PNG_ALL_FILTERS, false, 400},
        {"RGBA opaque throughout", PNG_COLOR_TYPE_RGBA, 8, {9, 700}, PNG_ALL_FILTERS, false, 700},
        {"grey and alpha opaque at the top", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {41, 23}, PNG_ALL_FILTERS, false, 10},
        {"RGBA one pixel", PNG_COLOR_TYPE_RGBA, 8, {1, 1}},
        {"RGBA one column", PNG_COLOR_TYPE_RGBA, 8, {1, 37}},
        {"RGB one row", PNG_COLOR_TYPE_RGB, 8, {37, 1}},
    };
    // Each filter on its own, for the pixel sizes with code of their own (1, 2, 3, 4, 6, 8 bytes).
    const std::pair<const char*, int> filters[] = {{"None", PNG_FILTER_NONE}, {"Sub", PNG_FILTER_SUB}, {"Up", PNG_FILTER_UP},
                                                   {"Average", PNG_FILTER_AVG}, {"Paeth", PNG_FILTER_PAETH}};
    const std::pair<int, int> pixelKinds[] = {{PNG_COLOR_TYPE_GRAY, 8}, {PNG_COLOR_TYPE_GRAY_ALPHA, 8}, {PNG_COLOR_TYPE_RGB, 8},
                                              {PNG_COLOR_TYPE_RGBA, 8}, {PNG_COLOR_TYPE_RGB, 16}, {PNG_COLOR_TYPE_RGBA, 16}};
    for (const auto& [filterName, filter] : filters) {
        for (const auto& [colourType, depth] : pixelKinds)
            kinds.push_back({filterName, colourType, depth, {45, 19}, filter});
    }
    for (const IconPngKind& kind : kinds) {
        const QByteArray png = iconPngWrite(kind);
        const QString label = QStringLiteral("%1 (colour type %2, %3-bit)").arg(QLatin1String(kind.name)).arg(kind.colourType).arg(kind.depth);
        ASSERT_FALSE(QImage::fromData(png, "PNG").isNull()) << label.toStdString();
        for (const QSize target : {QSize(13, 7), kind.size, QSize(1, 1)}) {
            const QSize clamped = target.boundedTo(kind.size);
            const QImage expected = iconPngReference(png, clamped);
            QImage whole;
            for (const qint64 wholeLimit : {NotionSidebarIconPng::wholeInflateBytes, qint64(0)}) {
                const NotionSidebarIconPng::Decoded decoded = NotionSidebarIconPng::decodeTo(
                    png, 8192, 64LL * 1024 * 1024, [](QSize, void* c) { return *static_cast<QSize*>(c); },
                    const_cast<QSize*>(&clamped), wholeLimit);
                ASSERT_EQ(decoded.kind, Kind::image) << label.toStdString() << " inflated whole: " << (wholeLimit > 0);
                ASSERT_EQ(decoded.image.size(), clamped) << label.toStdString();
                EXPECT_LE(iconPngWorstDifference(decoded.image, expected), 1) << label.toStdString() << " to " << clamped.width()
                                                                              << "x" << clamped.height();
                if (wholeLimit > 0)
                    whole = decoded.image;
                else
                    EXPECT_EQ(decoded.image, whole) << label.toStdString() << ": the two ways of inflating differ";
            }
        }
    }
}

NotionSidebarIconPng::Decoded iconPngDecodeBothWays(const QByteArray& png, bool* sameBothWays)
{
    const auto decode = [&](qint64 limit) {
        return NotionSidebarIconPng::decodeTo(png, 8192, 64LL * 1024 * 1024, [](QSize source, void*) { return source; }, nullptr, limit);
    };
    const NotionSidebarIconPng::Decoded whole = decode(NotionSidebarIconPng::wholeInflateBytes);
    const NotionSidebarIconPng::Decoded rows = decode(0);
    *sameBothWays = whole.kind == rows.kind && whole.image == rows.image;
    return whole;
}

// Files cut short, damaged or out of bounds are refused before or while their rows are read, in
// both ways of inflating; what PNG allows around the image data is read.
TEST(NoteIconPng, DamagedAndUnusualFilesAsPngReadersTreatThem)
{
    const QByteArray rows = iconPngPlainRows();
    const QByteArray good = iconPngFromRows(rows);
    QByteArray badSum = iconPngDeflate(rows);
    badSum[badSum.size() - 1] = char(badSum[badSum.size() - 1] ^ 0x01); // the inflated bytes' Adler-32
    QByteArray unknownFilter = rows;
    unknownFilter[0] = 5;
    const QByteArray compressed = iconPngDeflate(rows);
    const QByteArray palette = iconPngChunk("PLTE", QByteArray("\x10\x20\x30", 3));
    const QByteArray paletteRows = QByteArray("\0\x07", 2); // one row of two 4-bit indices: 0 and 7
    QByteArray wrongCrc = good;
    wrongCrc[wrongCrc.size() - 20] = char(wrongCrc[wrongCrc.size() - 20] ^ 0x40);
    const struct {
        const char* name;
        QByteArray png;
        Kind kind;
    } cases[] = {
        {"whole", good, Kind::image},
        {"no end chunk after the image data", good.first(good.size() - 12), Kind::image},
        {"image data in many chunks, some empty", kIconPngSignature + iconPngHeader(4, 3, 8, 6) + iconPngChunk("IDAT", compressed.first(3))
             + iconPngChunk("IDAT", {}) + iconPngChunk("IDAT", compressed.mid(3, 5)) + iconPngChunk("IDAT", compressed.mid(8))
             + iconPngChunk("IEND", {}), Kind::image},
        {"an unknown ancillary chunk with a bad CRC", iconPngFromRows(rows, iconPngChunk("teXt", "x").replace(12, 1, "?")), Kind::image},
        {"data past the last row", iconPngFromRows(rows + QByteArray(40, '\0')), Kind::image},
        {"cut in the signature", good.first(5), Kind::notHandled},
        {"cut in the header", good.first(20), Kind::refused},
        {"cut in the image data", good.first(good.size() - 20), Kind::refused},
        {"a CRC that does not hold", wrongCrc, Kind::refused},
        {"an Adler-32 sum that does not hold", kIconPngSignature + iconPngHeader(4, 3, 8, 6) + iconPngChunk("IDAT", badSum), Kind::refused},
        {"a row short", iconPngFromRows(rows.first(rows.size() - 1)), Kind::refused},
        {"a filter past Paeth", iconPngFromRows(unknownFilter), Kind::refused},
        {"no image data", kIconPngSignature + iconPngHeader(4, 3, 8, 6) + iconPngChunk("IEND", {}), Kind::refused},
        {"an unknown critical chunk", iconPngFromRows(rows, iconPngChunk("CRIT", "x")), Kind::refused},
        {"a palette image without a palette", kIconPngSignature + iconPngHeader(2, 1, 4, 3) + iconPngChunk("IDAT", iconPngDeflate(paletteRows)),
         Kind::refused},
        {"a palette index past the palette (opaque black)", kIconPngSignature + iconPngHeader(2, 1, 4, 3) + palette
             + iconPngChunk("IDAT", iconPngDeflate(paletteRows)), Kind::image},
        {"zero width", kIconPngSignature + iconPngHeader(0, 3, 8, 6) + iconPngChunk("IDAT", compressed), Kind::refused},
        {"a width past PNG's largest", kIconPngSignature + iconPngHeader(0x8000'0000u, 1, 8, 6) + iconPngChunk("IDAT", compressed), Kind::refused},
        {"a side past the edge limit", kIconPngSignature + iconPngHeader(8193, 1, 8, 6) + iconPngChunk("IDAT", compressed), Kind::refused},
        {"pixels past the memory limit", kIconPngSignature + iconPngHeader(8192, 8192, 8, 6) + iconPngChunk("IDAT", compressed), Kind::refused},
        {"RGB at 4 bits", kIconPngSignature + iconPngHeader(4, 3, 4, 2) + iconPngChunk("IDAT", compressed), Kind::refused},
        {"an unknown compression", kIconPngSignature + iconPngHeader(4, 3, 8, 6, 1) + iconPngChunk("IDAT", compressed), Kind::refused},
        {"an unknown filter method", kIconPngSignature + iconPngHeader(4, 3, 8, 6, 0, 1) + iconPngChunk("IDAT", compressed), Kind::refused},
        {"an unknown interlace", kIconPngSignature + iconPngHeader(4, 3, 8, 6, 0, 0, 2) + iconPngChunk("IDAT", compressed), Kind::refused},
    };
    const QImage expected = iconPngReference(good, {4, 3});
    for (const auto& c : cases) {
        bool same = false;
        const NotionSidebarIconPng::Decoded decoded = iconPngDecodeBothWays(c.png, &same);
        EXPECT_EQ(decoded.kind, c.kind) << c.name;
        EXPECT_TRUE(same) << c.name << ": the two ways of inflating differ";
        if (decoded.kind == Kind::image && decoded.image.size() == QSize(4, 3)) {
            EXPECT_LE(iconPngWorstDifference(decoded.image, expected), 1) << c.name;
        }
    }
    bool same = false;
    const NotionSidebarIconPng::Decoded outside = iconPngDecodeBothWays(kIconPngSignature + iconPngHeader(2, 1, 4, 3) + palette
                                                                            + iconPngChunk("IDAT", iconPngDeflate(paletteRows)), &same);
    ASSERT_EQ(outside.kind, Kind::image);
    EXPECT_EQ(outside.image.pixel(0, 0), qRgb(0x10, 0x20, 0x30));
    EXPECT_EQ(outside.image.pixel(1, 0), qRgb(0, 0, 0));
}

// A 16-bit transparent colour matches all 16 bits of a pixel, not its high bytes (Qt's own decode
// gets these wrong, so the pixels are checked one by one).
TEST(NoteIconPng, SixteenBitTransparentColoursMatchEveryBit)
{
    const QByteArray key("\x12\x34\x56\x78\x9a\xbc", 6);
    QByteArray row("\0", 1);
    row += key;                                 // the key: transparent
    row += QByteArray("\x12\x00\x56\x00\x9a\x00", 6); // its high bytes only: opaque
    row += QByteArray("\xff\xff\x00\x00\x80\x00", 6);
    const QByteArray png = kIconPngSignature + iconPngHeader(3, 1, 16, 2) + iconPngChunk("tRNS", key)
        + iconPngChunk("IDAT", iconPngDeflate(row)) + iconPngChunk("IEND", {});
    for (const qint64 wholeLimit : {NotionSidebarIconPng::wholeInflateBytes, qint64(0)}) {
        const NotionSidebarIconPng::Decoded decoded = NotionSidebarIconPng::decodeTo(
            png, 64, 1 << 20, [](QSize source, void*) { return source; }, nullptr, wholeLimit);
        ASSERT_EQ(decoded.kind, Kind::image);
        EXPECT_EQ(decoded.image.pixel(0, 0), 0u);
        EXPECT_EQ(decoded.image.pixel(1, 0), qRgb(0x12, 0x56, 0x99)); // 0x9a00 / 257, rounded
        EXPECT_EQ(decoded.image.pixel(2, 0), qRgb(0xff, 0x00, 0x80));
    }
}

// Filtered rows of 8-bit RGBA, each its filter byte (from `filters`: N, S, U, A, P) then random
// bytes, which any filter turns into some image; drawn from few values so Paeth's ties occur.
QByteArray iconPngRandomRows(int width, const char* filters, std::mt19937& random)
{
    static const quint8 values[] = {0, 1, 2, 127, 128, 129, 253, 254, 255};
    QByteArray rows;
    for (const char* f = filters; *f; ++f) {
        rows.append(char(QByteArray("NSUAP").indexOf(*f)));
        for (int i = 0; i < 4 * width; ++i)
            rows.append(char(i % 7 == 0 ? quint8(random()) : values[random() % std::size(values)]));
    }
    return rows;
}

// Two Paeth rows with None and Up rows between are unfiltered side by side, by each set of
// kernels, exactly as one row after another; a band of any other shape is left alone.
TEST(NoteIconPng, PaethBandsUnfilterAsRowByRow)
{
    std::mt19937 random(11);
    const struct {
        const char* filters;
        bool band;
    } cases[] = {
        {"PP", true}, {"PUP", true}, {"PUUUP", true}, {"PNUP", true}, {"PNUNUNP", true},
        {"PSP", false}, {"PAP", false}, {"UUP", false}, {"P", false},
    };
    for (const NotionSidebarIconPngRows::Kernels kernels : {NotionSidebarIconPngRows::Kernels::best, NotionSidebarIconPngRows::Kernels::sse2}) {
        NotionSidebarIconPngRows::useKernels(kernels);
        for (const auto& c : cases) {
            for (const int width : {1, 2, 3, 4, 5, 7, 8, 9, 37}) {
                const std::string label = std::string(c.filters) + " at " + std::to_string(width)
                    + (kernels == NotionSidebarIconPngRows::Kernels::sse2 ? " (SSE2)" : "");
                const size_t stride = 4 * size_t(width) + 1;
                const QByteArray above = iconPngRandomRows(width, "N", random).mid(1);
                const QByteArray filtered = iconPngRandomRows(width, c.filters, random);
                const size_t count = size_t(filtered.size()) / stride;
                QByteArray expected = filtered;
                const quint8* previous = reinterpret_cast<const quint8*>(above.constData());
                for (size_t r = 0; r < count; ++r) {
                    quint8* row = reinterpret_cast<quint8*>(expected.data()) + r * stride;
                    ASSERT_TRUE(NotionSidebarIconPngRows::unfilter(row[0], row + 1, previous, stride - 1, 4));
                    previous = row + 1;
                }
                QByteArray band = filtered;
                std::vector<quint8*> rows;
                for (size_t r = 0; r < count; ++r)
                    rows.push_back(reinterpret_cast<quint8*>(band.data()) + r * stride);
                const bool done = NotionSidebarIconPngRows::unfilterPaethBand(
                    rows.data(), count, reinterpret_cast<const quint8*>(above.constData()), stride - 1, 4);
                EXPECT_EQ(done, c.band) << label;
                EXPECT_EQ(band, done ? expected : filtered) << label;
            }
        }
    }
    // Three-byte pixels and a band without a row above are left to the row-by-row way.
    QByteArray rgb = iconPngRandomRows(4, "PUP", random);
    std::vector<quint8*> rows;
    for (int r = 0; r < 3; ++r)
        rows.push_back(reinterpret_cast<quint8*>(rgb.data()) + r * 13);
    const quint8 zeros[16] = {};
    EXPECT_FALSE(NotionSidebarIconPngRows::unfilterPaethBand(rows.data(), 3, zeros, 12, 3));
    EXPECT_FALSE(NotionSidebarIconPngRows::unfilterPaethBand(rows.data(), 3, nullptr, 16, 4));
    NotionSidebarIconPngRows::useKernels(NotionSidebarIconPngRows::Kernels::best);
}

// Whole images whose rows mix Paeth bands with other filters decode as Qt's decode does, the same
// by each set of kernels and each way of inflating.
TEST(NoteIconPng, ImagesWithPaethBandsDecodeAsTheFullDecodeWould)
{
    std::mt19937 random(5);
    for (const char* filters : {"PUUUPUUUPUUUPUUU", "NPPPPPPPPNPUPNUP", "PSUPAPUNUNUNUNUP", "SPUUUUUUUUP"}) {
        for (const int width : {3, 36, 41}) {
            const QByteArray rows = iconPngRandomRows(width, filters, random);
            const int height = int(std::strlen(filters));
            const QByteArray png = kIconPngSignature + iconPngHeader(quint32(width), quint32(height), 8, 6)
                + iconPngChunk("IDAT", iconPngDeflate(rows)) + iconPngChunk("IEND", {});
            const std::string label = std::string(filters) + " at " + std::to_string(width);
            const QSize size(width, height);
            const QImage expected = iconPngReference(png, size);
            QImage first;
            for (const NotionSidebarIconPngRows::Kernels kernels : {NotionSidebarIconPngRows::Kernels::best, NotionSidebarIconPngRows::Kernels::sse2}) {
                NotionSidebarIconPngRows::useKernels(kernels);
                bool same = false;
                const NotionSidebarIconPng::Decoded decoded = iconPngDecodeBothWays(png, &same);
                ASSERT_EQ(decoded.kind, Kind::image) << label;
                EXPECT_TRUE(same) << label << ": the two ways of inflating differ";
                EXPECT_LE(iconPngWorstDifference(decoded.image, expected), 1) << label;
                if (first.isNull())
                    first = decoded.image;
                else
                    EXPECT_EQ(decoded.image, first) << label << ": the SSE2 kernels differ";
            }
            NotionSidebarIconPngRows::useKernels(NotionSidebarIconPngRows::Kernels::best);
        }
    }
}

} // namespace
} // namespace quaymark
