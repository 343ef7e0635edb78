// libFuzzer target of the inotify event buffer parser.

#include "Files/InotifyEventBuffer.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const quaymark::platform::InotifyRecords parsed = quaymark::platform::parseInotifyRecords(bytes);
    qsizetype named = 0;
    for (const quaymark::platform::InotifyRecord& record : parsed.records) {
        // Every name lies inside the input.
        if (record.name.data() < bytes.data() || record.name.data() + record.name.size() > bytes.data() + bytes.size())
            std::abort();
        named += record.name.size();
    }
    if (static_cast<size_t>(parsed.records.size()) * 16 + static_cast<size_t>(named) > size)
        std::abort();
    return 0;
}
