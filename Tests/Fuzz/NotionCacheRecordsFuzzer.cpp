// libFuzzer target of the Notion cache's record decoders (built and run by scripts/fuzz): the
// first byte picks id lists, titles or plain text, the rest is the column's text.

#include "Services/Notes/Notion/NotionBlockRecords.hpp"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    switch (data[0] % 3) {
    case 0:
        for (const QString& id : NotionBlockRecords::ids(text)) {
            if (!NotionBlockRecords::hyphenatedUuid(id))
                __builtin_trap();
        }
        break;
    case 1:
        if (NotionBlockRecords::title(text).isEmpty())
            __builtin_trap();
        break;
    default:
        if (const auto plain = NotionBlockRecords::plainText(text); plain && (plain->isEmpty() || plain->contains(u'\n')))
            __builtin_trap();
        break;
    }
    return 0;
}
