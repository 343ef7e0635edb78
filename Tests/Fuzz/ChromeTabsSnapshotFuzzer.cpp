// libFuzzer target of the decoder of the windows and tabs a Chromium browser's script reports.

#include "Services/Browsers/Chromium/ChromeTabsSnapshot.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)quaymark::decodeChromeScriptWindows(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
