#pragma once

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <optional>

namespace quaymark {

// The rows of a non-interlaced PNG after inflating: their filters undone, and their pixels, of
// any colour type and depth, as 8-bit RGBA. Any thread.
namespace NotionSidebarIconPngRows {

// A row's layout as the header gives it, with the palette and the transparent colour.
struct Format {
    int colourType = 6; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bitDepth = 8;
    std::array<quint32, 256> palette{}; // RGBA bytes in memory order; unset entries opaque black
    std::optional<std::array<quint16, 3>> transparent; // grey, or red, green and blue, at the depth

    // Whether the header's pair is one PNG allows.
    static bool isValid(int colourType, int bitDepth);
    size_t bytesPerPixel() const; // the filters' unit: at least one byte
    quint64 rowBytes(quint64 width) const;
    bool isRgba8() const { return colourType == 6 && bitDepth == 8; }
};

// Undoes one row's filter in place. `previous` is the row above, already unfiltered, or null for
// the first row (read as zeros). False for a filter type past Paeth (4).
bool unfilter(quint8 filter, quint8* row, const quint8* previous, size_t rowBytes, size_t bytesPerPixel);

// Undoes the filters of a band of `count` rows, each its filter byte then its bytes, whose first
// and last rows are Paeth and those between None or Up; `above` is the unfiltered row over the
// band. The two Paeth rows are unfiltered side by side. False, with nothing changed, for another
// band, a missing row above or pixels of other than 4 bytes.
bool unfilterPaethBand(quint8* const* rows, size_t count, const quint8* above, size_t rowBytes, size_t bytesPerPixel);

// Which Paeth kernels run: the best the processor has (the default), or SSE2's alone (for tests).
enum class Kernels { best, sse2 };
void useKernels(Kernels kernels);

// The row's `width` pixels as 8-bit RGBA with straight alpha, into `rgba` (4 bytes a pixel).
// 16-bit samples are rounded to 8 bits; palette indices past the palette are opaque black.
// A transparent colour is matched at the image's own depth, all 16 bits where it has them.
void toRgba(const Format& format, const quint8* row, quint32 width, quint8* rgba);

} // namespace NotionSidebarIconPngRows

} // namespace quaymark
