#include "Services/Notes/Icons/NotionSidebarIconPngRows.hpp"

#include "Services/Notes/Icons/NotionSidebarIconPngPaeth.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace quaymark::NotionSidebarIconPngRows {

namespace {

using namespace NotionSidebarIconPngPaeth;

std::atomic<bool> g_pngRowsSse2Only{false};

// Whether the SSE4.1 kernels run: built, and on a processor that has SSE4.1.
bool pngRowsSse41()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool available = sse41Built() && __builtin_cpu_supports("sse4.1");
    return available && !g_pngRowsSse2Only.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

inline quint8 pngRowsPaeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return quint8(a);
    return quint8(pb <= pc ? b : c);
}

// Any pixel size, a byte at a time. The first `bpp` bytes have no left neighbour (zero).
void pngRowsUnfilterBytes(quint8 filter, quint8* row, const quint8* previous, size_t n, size_t bpp)
{
    switch (filter) {
    case 1:
        for (size_t i = bpp; i < n; ++i)
            row[i] = quint8(row[i] + row[i - bpp]);
        break;
    case 2:
        for (size_t i = 0; i < n; ++i)
            row[i] = quint8(row[i] + previous[i]);
        break;
    case 3:
        for (size_t i = 0; i < std::min(bpp, n); ++i)
            row[i] = quint8(row[i] + (previous[i] >> 1));
        for (size_t i = bpp; i < n; ++i)
            row[i] = quint8(row[i] + ((row[i - bpp] + previous[i]) >> 1));
        break;
    case 4:
        for (size_t i = 0; i < std::min(bpp, n); ++i)
            row[i] = quint8(row[i] + previous[i]);
        for (size_t i = bpp; i < n; ++i)
            row[i] = quint8(row[i] + pngRowsPaeth(row[i - bpp], previous[i], previous[i - bpp]));
        break;
    default:
        break;
    }
}


#if defined(__SSE2__)
// Three- and four-byte pixels (8-bit RGB and RGBA), one pixel a step in a register: the step's
// chain runs through the left neighbour only. After the libpng filters' own SSE2 code.

template <int Bpp>
void pngRowsSubPixels(quint8* row, size_t n)
{
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i + Bpp <= n; i += Bpp) {
        a = _mm_add_epi8(a, pngRowsLoad<Bpp>(row + i));
        pngRowsStore<Bpp>(row + i, a);
    }
}

template <int Bpp>
void pngRowsAveragePixels(quint8* row, const quint8* previous, size_t n)
{
    const __m128i one = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i + Bpp <= n; i += Bpp) {
        const __m128i b = pngRowsLoad<Bpp>(previous + i);
        // The rounded-up mean less the lost low bit: (a + b) / 2 rounded down.
        const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        a = _mm_add_epi8(mean, pngRowsLoad<Bpp>(row + i));
        pngRowsStore<Bpp>(row + i, a);
    }
}

template <int Bpp>
bool pngRowsUnfilterPixels(quint8 filter, quint8* row, const quint8* previous, size_t n)
{
    switch (filter) {
    case 1:
        pngRowsSubPixels<Bpp>(row, n);
        return true;
    case 3:
        pngRowsAveragePixels<Bpp>(row, previous, n);
        return true;
    case 4:
        if (pngRowsSse41())
            paethRowSse41(row, previous, n, Bpp);
        else
            pngRowsPaethPixels<Bpp>(row, previous, n);
        return true;
    default:
        return false;
    }
}
#endif

inline quint8 pngRowsSample8(const quint8* row, quint32 x, int depth)
{
    switch (depth) {
    case 1:
        return quint8((row[x >> 3] >> (7 - (x & 7))) & 0x1);
    case 2:
        return quint8((row[x >> 2] >> (6 - 2 * (x & 3))) & 0x3);
    case 4:
        return quint8((row[x >> 1] >> (4 - 4 * (x & 1))) & 0xF);
    default:
        return row[x];
    }
}

inline quint16 pngRowsSample16(const quint8* row, size_t index)
{
    return quint16((row[2 * index] << 8) | row[2 * index + 1]);
}

// A 16-bit sample to 8 bits, rounded as Qt rounds 64-bit colours.
inline quint8 pngRowsTo8(quint16 v)
{
    return quint8((v - (v >> 8) + 0x80) >> 8);
}

inline void pngRowsPut(quint8* out, quint8 r, quint8 g, quint8 b, quint8 a)
{
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

int pngRowsChannels(int colourType)
{
    switch (colourType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

} // namespace

bool Format::isValid(int colourType, int bitDepth)
{
    switch (colourType) {
    case 0:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case 3:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case 2:
    case 4:
    case 6:
        return bitDepth == 8 || bitDepth == 16;
    default:
        return false;
    }
}

size_t Format::bytesPerPixel() const
{
    return std::max<size_t>(1, size_t(pngRowsChannels(colourType) * bitDepth) / 8);
}

quint64 Format::rowBytes(quint64 width) const
{
    return (width * quint64(pngRowsChannels(colourType) * bitDepth) + 7) / 8;
}

bool unfilter(quint8 filter, quint8* row, const quint8* previous, size_t rowBytes, size_t bytesPerPixel)
{
    if (filter > 4)
        return false;
    if (filter == 0)
        return true;
    if (!previous) {
        // Above the first row is zero: Up changes nothing, Paeth is Sub, Average halves the left.
        if (filter == 2)
            return true;
        if (filter == 4)
            filter = 1;
        if (filter == 3) {
            for (size_t i = bytesPerPixel; i < rowBytes; ++i)
                row[i] = quint8(row[i] + (row[i - bytesPerPixel] >> 1));
            return true;
        }
    }
    if (filter == 2) {
        pngRowsUp(row, previous, rowBytes);
        return true;
    }
#if defined(__SSE2__)
    if (bytesPerPixel == 4 && pngRowsUnfilterPixels<4>(filter, row, previous, rowBytes))
        return true;
    if (bytesPerPixel == 3 && pngRowsUnfilterPixels<3>(filter, row, previous, rowBytes))
        return true;
#endif
    pngRowsUnfilterBytes(filter, row, previous, rowBytes, bytesPerPixel);
    return true;
}

bool unfilterPaethBand(quint8* const* rows, size_t count, const quint8* above, size_t rowBytes, size_t bytesPerPixel)
{
#if defined(__SSE2__)
    if (count < 2 || !above || rows[0][0] != 4 || rows[count - 1][0] != 4 || bytesPerPixel != 4 || rowBytes % 4 != 0)
        return false;
    for (size_t r = 1; r + 1 < count; ++r)
        if (rows[r][0] != 0 && rows[r][0] != 2)
            return false;
    if (pngRowsSse41())
        paethBandSse41(rows, count, above, rowBytes);
    else
        pngRowsPaethBandPixels(rows, count, above, rowBytes);
    return true;
#else
    Q_UNUSED(rows);
    Q_UNUSED(count);
    Q_UNUSED(above);
    Q_UNUSED(rowBytes);
    Q_UNUSED(bytesPerPixel);
    return false;
#endif
}

void useKernels(Kernels kernels)
{
    g_pngRowsSse2Only.store(kernels == Kernels::sse2, std::memory_order_relaxed);
}

void toRgba(const Format& format, const quint8* row, quint32 width, quint8* rgba)
{
    const int depth = format.bitDepth;
    const auto& key = format.transparent;
    switch (format.colourType) {
    case 0: {
        // Low depths scale to the full byte: 1 bit by 255, 2 by 85, 4 by 17.
        const int scale = depth == 1 ? 255 : depth == 2 ? 85 : depth == 4 ? 17 : 1;
        for (quint32 x = 0; x < width; ++x) {
            const quint16 sample = depth == 16 ? pngRowsSample16(row, x) : pngRowsSample8(row, x, depth);
            const quint8 grey = depth == 16 ? pngRowsTo8(sample) : quint8(sample * scale);
            pngRowsPut(rgba + 4 * size_t(x), grey, grey, grey, key && (*key)[0] == sample ? 0 : 255);
        }
        break;
    }
    case 2:
        for (quint32 x = 0; x < width; ++x) {
            quint16 s[3];
            for (int i = 0; i < 3; ++i)
                s[i] = depth == 16 ? pngRowsSample16(row, 3 * size_t(x) + i) : row[3 * size_t(x) + i];
            const bool clear = key && (*key)[0] == s[0] && (*key)[1] == s[1] && (*key)[2] == s[2];
            if (depth == 16)
                pngRowsPut(rgba + 4 * size_t(x), pngRowsTo8(s[0]), pngRowsTo8(s[1]), pngRowsTo8(s[2]), clear ? 0 : 255);
            else
                pngRowsPut(rgba + 4 * size_t(x), quint8(s[0]), quint8(s[1]), quint8(s[2]), clear ? 0 : 255);
        }
        break;
    case 3:
        for (quint32 x = 0; x < width; ++x)
            std::memcpy(rgba + 4 * size_t(x), &format.palette[pngRowsSample8(row, x, depth)], 4);
        break;
    case 4:
        for (quint32 x = 0; x < width; ++x) {
            const quint8 grey = depth == 16 ? pngRowsTo8(pngRowsSample16(row, 2 * size_t(x))) : row[2 * size_t(x)];
            const quint8 alpha = depth == 16 ? pngRowsTo8(pngRowsSample16(row, 2 * size_t(x) + 1)) : row[2 * size_t(x) + 1];
            pngRowsPut(rgba + 4 * size_t(x), grey, grey, grey, alpha);
        }
        break;
    default:
        if (depth == 16) {
            for (size_t i = 0; i < 4 * size_t(width); ++i)
                rgba[i] = pngRowsTo8(pngRowsSample16(row, i));
        } else {
            std::memcpy(rgba, row, 4 * size_t(width));
        }
        break;
    }
}

} // namespace quaymark::NotionSidebarIconPngRows
