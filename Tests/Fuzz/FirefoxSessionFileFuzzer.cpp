// libFuzzer target of the Gecko session file reader (built and run by scripts/fuzz). The first
// input byte picks the part: an even byte the whole file (magic, stated size, LZ4 block, JSON),
// an odd one the JSON text alone. Whatever is decoded keeps within the reader's caps, and a
// decompressed text is exactly as long as the file says. The text's digest without its time stamps
// reads any text and gives one answer for it.

#include "Services/Browsers/Sessions/FirefoxSessionFileReader.hpp"

#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void check(const quaymark::BrowserSessionTabs& tabs)
{
    using Reader = quaymark::FirefoxSessionFileReader;
    if (tabs.windows.size() > Reader::maximumWindows || tabs.tabCount() > Reader::maximumTabs)
        __builtin_trap();
    for (const auto& window : tabs.windows) {
        if (window.tabs.isEmpty() || window.selectedTabIndex < -1 || window.selectedTabIndex >= window.tabs.size())
            __builtin_trap();
        for (const auto& tab : window.tabs)
            if (tab.url.size() > Reader::maximumURLCharacters || tab.title.size() > Reader::maximumTitleCharacters)
                __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Reader = quaymark::FirefoxSessionFileReader;
    if (size == 0)
        return 0;
    const QByteArrayView input(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        if (const auto text = Reader::decompress(input)) {
            quint32 stated = 0;
            std::memcpy(&stated, input.data() + 8, sizeof stated);
            if (text->size() != qsizetype(qFromLittleEndian(stated)))
                __builtin_trap();
            if (Reader::contentDigest(*text) != Reader::contentDigest(*text))
                __builtin_trap();
            if (const auto tabs = Reader::decodeText(*text))
                check(*tabs);
        }
    } else {
        if (Reader::contentDigest(input) != Reader::contentDigest(input))
            __builtin_trap();
        if (const auto tabs = Reader::decodeText(input.toByteArray()))
            check(*tabs);
    }
    return 0;
}
