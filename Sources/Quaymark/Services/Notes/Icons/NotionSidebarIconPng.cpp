#include "Services/Notes/Icons/NotionSidebarIconPng.hpp"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace quaymark::NotionSidebarIconPng {

namespace {

struct IconPngSource {
    const png_byte* data;
    size_t size;
    size_t at;
};

void iconPngRead(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<IconPngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->at)
        png_error(png, "cut short");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

void iconPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void iconPngWarning(png_structp, png_const_charp) {}

struct IconPngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int interlace = PNG_INTERLACE_NONE;
};

// The header, and the transforms that turn every colour type into 8-bit RGBA. No C++ object
// lives in these frames: libpng's errors jump out of them.
bool iconPngReadHeader(png_structp png, png_infop info, IconPngHeader* header, int maximumEdge)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_user_limits(png, static_cast<png_uint_32>(maximumEdge), static_cast<png_uint_32>(maximumEdge));
    png_read_info(png, info);
    int depth = 0;
    int colour = 0;
    png_get_IHDR(png, info, &header->width, &header->height, &depth, &colour, &header->interlace, nullptr, nullptr);
    png_set_expand(png);
    png_set_strip_16(png);
    if ((colour & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == static_cast<size_t>(header->width) * 4;
}

// Sums of one target row: premultiplied colour and alpha, per target column.
struct IconPngBox {
    const png_uint_32* columnStart; // the first source column of each target column, and the end
    quint64* sums;                  // 4 a target column: red, green, blue (times alpha), alpha
    png_uint_32 columns;            // target columns
};

// One source row into the sums: each target column's run of pixels is added up in registers
// first (at most 8192 pixels of 255 x 255 fit 32 bits).
void iconPngAddRow(const png_byte* row, const IconPngBox& box)
{
    for (png_uint_32 column = 0; column < box.columns; ++column) {
        quint32 red = 0;
        quint32 green = 0;
        quint32 blue = 0;
        quint32 alpha = 0;
        const png_byte* pixel = row + 4 * size_t(box.columnStart[column]);
        const png_byte* const end = row + 4 * size_t(box.columnStart[column + 1]);
        for (; pixel < end; pixel += 4) {
            const quint32 a = pixel[3];
            red += pixel[0] * a;
            green += pixel[1] * a;
            blue += pixel[2] * a;
            alpha += a;
        }
        quint64* sum = box.sums + 4 * size_t(column);
        sum[0] += red;
        sum[1] += green;
        sum[2] += blue;
        sum[3] += alpha;
    }
}

using IconPngRowDone = void (*)(png_uint_32 targetRow, void* context);

bool iconPngReadRows(png_structp png, png_bytep row, const IconPngBox* box, const png_uint_32* rowOf,
                     png_uint_32 height, IconPngRowDone done, void* context)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        iconPngAddRow(row, *box);
        if (y + 1 == height || rowOf[y + 1] != rowOf[y])
            done(rowOf[y], context);
    }
    return true;
}

struct IconPngTarget {
    QImage* image;
    quint64* sums;
    const png_uint_32* columnCount;
    const png_uint_32* rowCount;
};

void iconPngWriteRow(png_uint_32 targetRow, void* context)
{
    const auto* target = static_cast<IconPngTarget*>(context);
    auto* line = reinterpret_cast<QRgb*>(target->image->scanLine(static_cast<int>(targetRow)));
    for (int x = 0; x < target->image->width(); ++x) {
        quint64* sum = target->sums + 4 * x;
        const quint64 count = quint64(target->columnCount[x]) * target->rowCount[targetRow];
        const auto mean = [&](quint64 total, quint64 unit) {
            return static_cast<int>((total + unit * count / 2) / (unit * count));
        };
        const int alpha = mean(sum[3], 1);
        line[x] = qRgba(std::min(alpha, mean(sum[0], 255)), std::min(alpha, mean(sum[1], 255)),
                        std::min(alpha, mean(sum[2], 255)), alpha);
        std::fill(sum, sum + 4, 0);
    }
}

// Which target index each of `source` positions falls in, and how many fall in each target one.
void iconPngSpread(png_uint_32 source, png_uint_32 target, std::vector<png_uint_32>& of, std::vector<png_uint_32>& count)
{
    of.resize(source);
    count.assign(target, 0);
    for (png_uint_32 i = 0; i < source; ++i) {
        of[i] = static_cast<png_uint_32>(quint64(i) * target / source);
        ++count[of[i]];
    }
}

// The first position of each target index, and the source's end after them.
std::vector<png_uint_32> iconPngStarts(const std::vector<png_uint_32>& count)
{
    std::vector<png_uint_32> starts(count.size() + 1, 0);
    for (size_t i = 0; i < count.size(); ++i)
        starts[i + 1] = starts[i] + count[i];
    return starts;
}

} // namespace

bool hasSignature(QByteArrayView data)
{
    return data.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(data.data()), 0, 8) == 0;
}

Decoded decodeTo(QByteArrayView data, int maximumEdge, qint64 maximumPixelBytes, QSize (*target)(QSize, void*),
                 void* context)
{
    if (!hasSignature(data))
        return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, iconPngError, iconPngWarning);
    if (!png)
        return {Decoded::Kind::refused, {}};
    png_infop info = png_create_info_struct(png);
    const struct Release {
        png_structp* png;
        png_infop* info;
        ~Release() { png_destroy_read_struct(png, info, nullptr); }
    } release{&png, &info};
    if (!info)
        return {Decoded::Kind::refused, {}};
    IconPngSource source{reinterpret_cast<const png_byte*>(data.data()), static_cast<size_t>(data.size()), 0};
    png_set_read_fn(png, &source, iconPngRead);
    // Chunks other than the image's own are skipped unread into memory.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(data.size()) + 1024);
    // Each chunk's CRC still guards the compressed bytes; zlib's second sum over the inflated
    // pixels would only repeat it at the cost of a pass over all of them.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    IconPngHeader header;
    if (!iconPngReadHeader(png, info, &header, maximumEdge))
        return {Decoded::Kind::refused, {}};
    if (header.width == 0 || header.height == 0 || header.width > png_uint_32(maximumEdge)
        || header.height > png_uint_32(maximumEdge)
        || qint64(header.width) * qint64(header.height) * 4 > maximumPixelBytes)
        return {Decoded::Kind::refused, {}};
    if (header.interlace != PNG_INTERLACE_NONE)
        return {};
    const QSize wanted = target(QSize(int(header.width), int(header.height)), context);
    const png_uint_32 width = png_uint_32(std::clamp(wanted.width(), 1, int(header.width)));
    const png_uint_32 height = png_uint_32(std::clamp(wanted.height(), 1, int(header.height)));
    std::vector<png_uint_32> columnOf, columnCount, rowOf, rowCount;
    iconPngSpread(header.width, width, columnOf, columnCount);
    iconPngSpread(header.height, height, rowOf, rowCount);
    std::vector<quint64> sums(4 * size_t(width), 0);
    std::vector<png_byte> row(4 * size_t(header.width));
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {Decoded::Kind::refused, {}};
    const std::vector<png_uint_32> columnStart = iconPngStarts(columnCount);
    const IconPngBox box{columnStart.data(), sums.data(), width};
    IconPngTarget sink{&image, sums.data(), columnCount.data(), rowCount.data()};
    if (!iconPngReadRows(png, row.data(), &box, rowOf.data(), header.height, iconPngWriteRow, &sink))
        return {Decoded::Kind::refused, {}};
    return {Decoded::Kind::image, std::move(image)};
}

} // namespace quaymark::NotionSidebarIconPng
