// The Paeth kernels built for SSE4.1 (this source alone is compiled with it where the processor
// family has it); NotionSidebarIconPngRows calls them only where the processor runs them.
#include "Services/Notes/Icons/NotionSidebarIconPngPaeth.hpp"

namespace quaymark::NotionSidebarIconPngPaeth {

#if defined(__SSE4_1__)
bool sse41Built()
{
    return true;
}

void paethRowSse41(quint8* row, const quint8* previous, size_t n, size_t bytesPerPixel)
{
    if (bytesPerPixel == 4)
        pngRowsPaethPixels<4>(row, previous, n);
    else
        pngRowsPaethPixels<3>(row, previous, n);
}

void paethBandSse41(quint8* const* rows, size_t count, const quint8* above, size_t n)
{
    pngRowsPaethBandPixels(rows, count, above, n);
}
#else
bool sse41Built()
{
    return false;
}

void paethRowSse41(quint8*, const quint8*, size_t, size_t) {}
void paethBandSse41(quint8* const*, size_t, const quint8*, size_t) {}
#endif

} // namespace quaymark::NotionSidebarIconPngPaeth
