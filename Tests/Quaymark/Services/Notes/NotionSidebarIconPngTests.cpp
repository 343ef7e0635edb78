#include "Services/Notes/Icons/NotionSidebarIconPng.hpp"
#include "Services/Notes/Icons/NotionSidebarIconThumbnail.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <png.h>

#include <cstdlib>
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

} // namespace
} // namespace quaymark
