#include "Services/Notes/Icons/NotionSidebarIconPngRows.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quaymark::NotionSidebarIconPngRows {

namespace {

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

void pngRowsUp(quint8* row, const quint8* previous, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), sum);
    }
#endif
    for (; i < n; ++i)
        row[i] = quint8(row[i] + previous[i]);
}

#if defined(__SSE2__)
// Three- and four-byte pixels (8-bit RGB and RGBA), one pixel a step in a register: the step's
// chain runs through the left neighbour only. After the libpng filters' own SSE2 code.
template <int Bpp>
[[gnu::always_inline]] inline __m128i pngRowsLoad(const quint8* p)
{
    quint32 v = 0;
    std::memcpy(&v, p, Bpp);
    return _mm_cvtsi32_si128(int(v));
}

template <int Bpp>
[[gnu::always_inline]] inline void pngRowsStore(quint8* p, __m128i v)
{
    const quint32 w = quint32(_mm_cvtsi128_si32(v));
    std::memcpy(p, &w, Bpp);
}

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
void pngRowsPaethPixels(quint8* row, const quint8* previous, size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero; // 16-bit lanes
    __m128i c = zero;
    for (size_t i = 0; i + Bpp <= n; i += Bpp) {
        // With p = a + b - c, d = a - c and e = b - c: |p - a| = |e|, |p - b| = |d|, |p - c| = |d + e|.
        // Only d depends on the pixel to the left; what needs b and c alone is ready before it.
        const __m128i b = _mm_unpacklo_epi8(pngRowsLoad<Bpp>(previous + i), zero);
        const __m128i raw = _mm_unpacklo_epi8(pngRowsLoad<Bpp>(row + i), zero);
        const __m128i e = _mm_sub_epi16(b, c);
        const __m128i pa = _mm_max_epi16(e, _mm_sub_epi16(zero, e));
        const __m128i d = _mm_sub_epi16(a, c);
        const __m128i minusD = _mm_sub_epi16(c, a);
        const __m128i pb = _mm_max_epi16(d, minusD);
        const __m128i pc = _mm_max_epi16(_mm_add_epi16(d, e), _mm_sub_epi16(minusD, e));
        // Ties go to a, then b, then c.
        const __m128i notA = _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc));
        const __m128i useC = _mm_cmpgt_epi16(pb, pc);
        const __m128i bOrC = _mm_or_si128(_mm_and_si128(useC, c), _mm_andnot_si128(useC, b));
        const __m128i nearest = _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bOrC));
        // Bytes added in 16-bit lanes whose high bytes are zero stay below 256 without carrying.
        a = _mm_add_epi8(nearest, raw);
        pngRowsStore<Bpp>(row + i, _mm_packus_epi16(a, a));
        c = b;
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
