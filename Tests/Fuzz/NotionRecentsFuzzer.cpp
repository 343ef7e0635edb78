// libFuzzer target of the decoding of Notion's stored recents value (built and run by
// scripts/fuzz): the input is the value, its first byte the encoding.

#include "Services/Notes/Notion/NotionBlockRecords.hpp"
#include "Services/Notes/Notion/NotionRecents.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QByteArray value(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList ids = NotionRecents::decode(value, QStringLiteral("aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa"));
    if (ids.size() > NotionRecents::maximumIDs)
        __builtin_trap();
    for (const QString& id : ids) {
        if (!NotionBlockRecords::isHyphenatedUuid(id))
            __builtin_trap();
    }
    return 0;
}
