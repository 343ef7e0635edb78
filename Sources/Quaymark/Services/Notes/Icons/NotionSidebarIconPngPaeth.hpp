#pragma once

// The Paeth filter's kernels for 8-bit RGB and RGBA rows, and the Up filter's. Compiled into two
// sources: NotionSidebarIconPngRows.cpp for SSE2 and NotionSidebarIconPngPaethSse41.cpp for SSE4.1,
// whose absolute values and blends make a step shorter; the first calls the second where the
// processor has SSE4.1. Everything here has internal linkage, so the two builds stay apart.

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE4_1__)
#include <smmintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quaymark::NotionSidebarIconPngPaeth {

// The SSE4.1 build's kernels: whether it was built, one Paeth row of 3- or 4-byte pixels, and a
// band as NotionSidebarIconPngRows::unfilterPaethBand() takes it.
bool sse41Built();
void paethRowSse41(quint8* row, const quint8* previous, size_t n, size_t bytesPerPixel);
void paethBandSse41(quint8* const* rows, size_t count, const quint8* above, size_t n);

namespace {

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

// One Paeth step of a pixel in 16-bit lanes: `a` the unfiltered pixel to the left, `b` the one
// above, `c` the one above and to the left, `raw` the filtered bytes; the unfiltered pixel.
[[gnu::always_inline]] inline __m128i pngRowsPaethStep(__m128i a, __m128i b, __m128i c, __m128i raw)
{
    // With p = a + b - c, d = a - c and e = b - c: |p - a| = |e|, |p - b| = |d|, |p - c| = |d + e|.
    // Only d depends on the pixel to the left; what needs b and c alone is ready before it.
    const __m128i e = _mm_sub_epi16(b, c);
    const __m128i d = _mm_sub_epi16(a, c);
#if defined(__SSE4_1__)
    const __m128i pa = _mm_abs_epi16(e);
    const __m128i pb = _mm_abs_epi16(d);
    const __m128i pc = _mm_abs_epi16(_mm_add_epi16(d, e));
#else
    const __m128i zero = _mm_setzero_si128();
    const __m128i pa = _mm_max_epi16(e, _mm_sub_epi16(zero, e));
    const __m128i minusD = _mm_sub_epi16(c, a);
    const __m128i pb = _mm_max_epi16(d, minusD);
    const __m128i pc = _mm_max_epi16(_mm_add_epi16(d, e), _mm_sub_epi16(minusD, e));
#endif
    // Ties go to a, then b, then c.
    const __m128i notA = _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc));
    const __m128i useC = _mm_cmpgt_epi16(pb, pc);
#if defined(__SSE4_1__)
    const __m128i nearest = _mm_blendv_epi8(a, _mm_blendv_epi8(b, c, useC), notA);
#else
    const __m128i bOrC = _mm_or_si128(_mm_and_si128(useC, c), _mm_andnot_si128(useC, b));
    const __m128i nearest = _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bOrC));
#endif
    // Bytes added in 16-bit lanes whose high bytes are zero stay below 256 without carrying.
    return _mm_add_epi8(nearest, raw);
}

template <int Bpp>
[[gnu::always_inline]] inline __m128i pngRowsWide(const quint8* p)
{
    return _mm_unpacklo_epi8(pngRowsLoad<Bpp>(p), _mm_setzero_si128());
}

template <int Bpp>
void pngRowsPaethPixels(quint8* row, const quint8* previous, size_t n)
{
    __m128i a = _mm_setzero_si128(); // 16-bit lanes
    __m128i c = a;
    for (size_t i = 0; i + Bpp <= n; i += Bpp) {
        const __m128i b = pngRowsWide<Bpp>(previous + i);
        a = pngRowsPaethStep(a, b, c, pngRowsWide<Bpp>(row + i));
        pngRowsStore<Bpp>(row + i, _mm_packus_epi16(a, a));
        c = b;
    }
}

// A band of rows of 8-bit RGBA, Paeth first and last, None or Up between: the last row's pixels
// wait on the first row's through the rows between, never on the first row's chain of left
// neighbours. Its steps run a block of four pixels behind the first row's, interleaved with them,
// so the two chains overlap. A block of the first row is stored at once and carried through the
// rows between in a register: reading four separate stores back as one would stall.
void pngRowsPaethBandPixels(quint8* const* rows, size_t count, const quint8* above, size_t n)
{
    constexpr size_t kBlock = 4; // pixels
    quint8* const first = rows[0] + 1;
    quint8* const last = rows[count - 1] + 1;
    const quint8* const lastAbove = count > 2 ? rows[count - 2] + 1 : first;
    const size_t pixels = n / 4;
    __m128i a1 = _mm_setzero_si128();
    __m128i c1 = a1;
    __m128i a2 = a1;
    __m128i c2 = a1;
    // The first row's pixel, in the low half of its 16-bit lanes (the high half is zero).
    const auto firstStep = [&](size_t pixel) {
        const __m128i b = pngRowsWide<4>(above + 4 * pixel);
        a1 = pngRowsPaethStep(a1, b, c1, pngRowsWide<4>(first + 4 * pixel));
        c1 = b;
        return a1;
    };
    const auto lastStep = [&](size_t pixel) {
        const __m128i b = pngRowsWide<4>(lastAbove + 4 * pixel);
        a2 = pngRowsPaethStep(a2, b, c2, pngRowsWide<4>(last + 4 * pixel));
        pngRowsStore<4>(last + 4 * pixel, _mm_packus_epi16(a2, a2));
        c2 = b;
    };
    // The rows between over the four pixels from `pixel`, the first row's being `block`.
    const auto between = [&](size_t pixel, __m128i block) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first + 4 * pixel), block);
        for (size_t r = 1; r + 1 < count; ++r) {
            auto* at = reinterpret_cast<__m128i*>(rows[r] + 1 + 4 * pixel);
            const __m128i raw = _mm_loadu_si128(at);
            block = rows[r][0] == 2 ? _mm_add_epi8(raw, block) : raw;
            _mm_storeu_si128(at, block);
        }
    };
    const auto firstBlock = [&](size_t pixel, auto&& alongside) {
        const __m128i p0 = firstStep(pixel);
        alongside(0);
        const __m128i p1 = firstStep(pixel + 1);
        alongside(1);
        const __m128i p2 = firstStep(pixel + 2);
        alongside(2);
        const __m128i p3 = firstStep(pixel + 3);
        alongside(3);
        between(pixel, _mm_packus_epi16(_mm_unpacklo_epi64(p0, p1), _mm_unpacklo_epi64(p2, p3)));
    };
    const size_t blocks = pixels / kBlock;
    if (blocks > 0)
        firstBlock(0, [](size_t) {});
    for (size_t k = 1; k < blocks; ++k)
        firstBlock(k * kBlock, [&](size_t j) { lastStep((k - 1) * kBlock + j); });
    // The pixels past the last whole block, one at a time; then the last row's rest.
    for (size_t x = blocks * kBlock; x < pixels; ++x) {
        const __m128i pixel = firstStep(x);
        pngRowsStore<4>(first + 4 * x, _mm_packus_epi16(pixel, pixel));
    }
    const size_t rest = 4 * blocks * kBlock;
    for (size_t r = 1; r + 1 < count; ++r)
        if (rows[r][0] == 2)
            pngRowsUp(rows[r] + 1 + rest, rows[r - 1] + 1 + rest, n - rest);
    for (size_t x = blocks > 0 ? (blocks - 1) * kBlock : 0; x < pixels; ++x)
        lastStep(x);
}
#endif

} // namespace

} // namespace quaymark::NotionSidebarIconPngPaeth
