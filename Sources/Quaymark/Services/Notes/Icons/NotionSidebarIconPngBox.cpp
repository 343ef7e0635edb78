#include "Services/Notes/Icons/NotionSidebarIconPngBox.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quaymark {

namespace {

// A source column's sums grow by at most 255 x 255 a row: 66,051 rows fit 32 bits. Opaque rows
// add 255 at most to 16-bit sums: 257 of them fit.
constexpr int kIconBoxRowsPerFold = 66'051;
constexpr int kIconBoxOpaqueRowsPerFold = 257;

// Which target index each of `source` positions falls in is i * target / source; the first
// position of target index j is thus ceil(j * source / target).
int iconBoxStart(qint64 j, qint64 source, qint64 target)
{
    return int((j * source + target - 1) / target);
}

// Adds a row's pixels to 16-bit sums, or with `sign` -1 takes them away again; their colour is
// multiplied by 255 when folded, which is right for opaque rows only. True when every pixel was
// opaque.
bool iconBoxAddOpaque(const quint8* rgba, quint16* opaque, int width, int sign)
{
    int x = 0;
    quint8 alphas = 0xFF;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i all = _mm_set1_epi8(char(0xFF));
    for (; x + 4 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + 4 * size_t(x)));
        all = _mm_and_si128(all, pixels);
        auto* at = reinterpret_cast<__m128i*>(opaque + 4 * size_t(x));
        const __m128i low = _mm_unpacklo_epi8(pixels, zero);
        const __m128i high = _mm_unpackhi_epi8(pixels, zero);
        if (sign > 0) {
            _mm_storeu_si128(at, _mm_add_epi16(_mm_loadu_si128(at), low));
            _mm_storeu_si128(at + 1, _mm_add_epi16(_mm_loadu_si128(at + 1), high));
        } else {
            _mm_storeu_si128(at, _mm_sub_epi16(_mm_loadu_si128(at), low));
            _mm_storeu_si128(at + 1, _mm_sub_epi16(_mm_loadu_si128(at + 1), high));
        }
    }
    alignas(16) quint8 lanes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), all);
    alphas = lanes[3] & lanes[7] & lanes[11] & lanes[15];
#endif
    for (; x < width; ++x) {
        alphas &= rgba[4 * size_t(x) + 3];
        for (int lane = 0; lane < 4; ++lane)
            opaque[4 * size_t(x) + lane] = quint16(opaque[4 * size_t(x) + lane] + sign * rgba[4 * size_t(x) + lane]);
    }
    return alphas == 0xFF;
}

// Adds one row's premultiplied pixels to the 32-bit sums.
void iconBoxAddPremultiplied(const quint8* rgba, quint32* columns, int width)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i alphaOne = _mm_set_epi16(1, 0, 0, 0, 1, 0, 0, 0);
    // Two pixels in 16-bit lanes times (a, a, a, 1): 255 x 255 still fits 16 bits.
    const auto premultiply = [&](__m128i pixels) {
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, 0xFF), 0xFF);
        return _mm_mullo_epi16(pixels, _mm_or_si128(_mm_and_si128(alpha, colour), alphaOne));
    };
    const auto accumulate = [](quint32* at, __m128i lanes) {
        auto* p = reinterpret_cast<__m128i*>(at);
        _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), lanes));
    };
    for (; x + 4 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + 4 * size_t(x)));
        const __m128i low = premultiply(_mm_unpacklo_epi8(pixels, zero));
        const __m128i high = premultiply(_mm_unpackhi_epi8(pixels, zero));
        quint32* at = columns + 4 * size_t(x);
        accumulate(at, _mm_unpacklo_epi16(low, zero));
        accumulate(at + 4, _mm_unpackhi_epi16(low, zero));
        accumulate(at + 8, _mm_unpacklo_epi16(high, zero));
        accumulate(at + 12, _mm_unpackhi_epi16(high, zero));
    }
#endif
    for (; x < width; ++x) {
        const quint8* pixel = rgba + 4 * size_t(x);
        quint32* at = columns + 4 * size_t(x);
        const quint32 a = pixel[3];
        at[0] += pixel[0] * a;
        at[1] += pixel[1] * a;
        at[2] += pixel[2] * a;
        at[3] += a;
    }
}

} // namespace

NotionSidebarIconPngBox::NotionSidebarIconPngBox(QSize source, QSize target)
    : m_image(target, QImage::Format_ARGB32_Premultiplied)
    , m_sourceWidth(source.width())
    , m_sourceHeight(source.height())
{
    if (m_image.isNull())
        return;
    m_opaque.assign(4 * size_t(m_sourceWidth), 0);
    m_columns.assign(4 * size_t(m_sourceWidth), 0);
    m_sums.assign(4 * size_t(target.width()), 0);
    m_columnStart.resize(size_t(target.width()) + 1);
    for (int j = 0; j <= target.width(); ++j)
        m_columnStart[size_t(j)] = iconBoxStart(j, m_sourceWidth, target.width());
}

void NotionSidebarIconPngBox::addRow(const quint8* rgba)
{
    if (m_image.isNull() || m_sourceRow >= m_sourceHeight)
        return;
    // Rows are taken as opaque until one is not: it is taken away again and added premultiplied,
    // as all rows after it are.
    bool added = false;
    if (m_opaqueSoFar) {
        added = iconBoxAddOpaque(rgba, m_opaque.data(), m_sourceWidth, 1);
        if (!added) {
            iconBoxAddOpaque(rgba, m_opaque.data(), m_sourceWidth, -1);
            m_opaqueSoFar = false;
        } else if (++m_rowsInOpaque == kIconBoxOpaqueRowsPerFold) {
            foldOpaque();
        }
    }
    if (!added)
        iconBoxAddPremultiplied(rgba, m_columns.data(), m_sourceWidth);
    ++m_sourceRow;
    ++m_rowsInTargetRow;
    if (++m_rowsInColumns == kIconBoxRowsPerFold)
        foldColumns();
    if (m_sourceRow == iconBoxStart(m_targetRow + 1, m_sourceHeight, m_image.height()))
        writeRow();
}

// The opaque rows' sums into the 32-bit ones: colour times 255, as premultiplying would give.
void NotionSidebarIconPngBox::foldOpaque()
{
    if (m_rowsInOpaque == 0)
        return;
    const size_t lanes = m_opaque.size();
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLane = _mm_set_epi32(-1, 0, 0, 0);
    for (; i + 8 <= lanes; i += 8) {
        const __m128i sums = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_opaque.data() + i));
        for (int half = 0; half < 2; ++half) {
            const __m128i v = half == 0 ? _mm_unpacklo_epi16(sums, zero) : _mm_unpackhi_epi16(sums, zero);
            // One pixel's four sums: v x 255 for colour, v itself for alpha (the last lane).
            const __m128i times255 = _mm_sub_epi32(_mm_slli_epi32(v, 8), v);
            const __m128i added = _mm_or_si128(_mm_and_si128(alphaLane, v), _mm_andnot_si128(alphaLane, times255));
            auto* at = reinterpret_cast<__m128i*>(m_columns.data() + i + 4 * size_t(half));
            _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), added));
        }
    }
#endif
    for (; i < lanes; ++i)
        m_columns[i] += i % 4 == 3 ? m_opaque[i] : quint32(m_opaque[i]) * 255;
    std::memset(m_opaque.data(), 0, lanes * sizeof(quint16));
    m_rowsInOpaque = 0;
}

void NotionSidebarIconPngBox::foldColumns()
{
    foldOpaque();
    for (size_t j = 0; j + 1 < m_columnStart.size(); ++j) {
        quint64 red = 0;
        quint64 green = 0;
        quint64 blue = 0;
        quint64 alpha = 0;
        const quint32* column = m_columns.data() + 4 * size_t(m_columnStart[j]);
        const quint32* const end = m_columns.data() + 4 * size_t(m_columnStart[j + 1]);
        for (; column < end; column += 4) {
            red += column[0];
            green += column[1];
            blue += column[2];
            alpha += column[3];
        }
        quint64* sum = m_sums.data() + 4 * j;
        sum[0] += red;
        sum[1] += green;
        sum[2] += blue;
        sum[3] += alpha;
    }
    std::memset(m_columns.data(), 0, m_columns.size() * sizeof(quint32));
    m_rowsInColumns = 0;
}

void NotionSidebarIconPngBox::writeRow()
{
    foldColumns();
    auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(m_targetRow));
    for (int x = 0; x < m_image.width(); ++x) {
        quint64* sum = m_sums.data() + 4 * size_t(x);
        const quint64 count = quint64(m_columnStart[size_t(x) + 1] - m_columnStart[size_t(x)]) * quint64(m_rowsInTargetRow);
        const auto mean = [&](quint64 total, quint64 unit) {
            return static_cast<int>((total + unit * count / 2) / (unit * count));
        };
        const int alpha = mean(sum[3], 1);
        line[x] = qRgba(std::min(alpha, mean(sum[0], 255)), std::min(alpha, mean(sum[1], 255)),
                        std::min(alpha, mean(sum[2], 255)), alpha);
        std::fill(sum, sum + 4, 0);
    }
    ++m_targetRow;
    m_rowsInTargetRow = 0;
}

} // namespace quaymark
