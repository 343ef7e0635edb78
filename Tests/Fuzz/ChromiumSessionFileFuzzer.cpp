// libFuzzer target of the Chromium session file reader (built and run by scripts/fuzz). The input
// is a whole file; whatever it decodes to keeps within the reader's caps.

#include "Services/Browsers/Sessions/ChromiumSessionFileReader.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Reader = quaymark::ChromiumSessionFileReader;
    const auto tabs = Reader::decode(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!tabs)
        return 0;
    if (tabs->windows.size() > Reader::maximumWindows || tabs->tabCount() > Reader::maximumTabs)
        __builtin_trap();
    for (const auto& window : tabs->windows) {
        if (window.tabs.isEmpty() || window.selectedTabIndex < -1 || window.selectedTabIndex >= window.tabs.size())
            __builtin_trap();
        for (const auto& tab : window.tabs)
            if (tab.url.size() > Reader::maximumURLBytes || tab.title.size() > Reader::maximumTitleCharacters)
                __builtin_trap();
    }
    return 0;
}
