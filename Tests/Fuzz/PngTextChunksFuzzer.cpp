// libFuzzer target of the reader of stored thumbnails' text chunks (Thumb::URI, Thumb::MTime).

#include "Freedesktop/Files/PngTextChunks.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark::platform;
    const auto texts = PngTextChunks::read(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!texts)
        return 0;
    if (texts->size() > PngTextChunks::kMaximumEntries)
        std::abort();
    for (auto it = texts->begin(); it != texts->end(); ++it)
        if (it.key().isEmpty() || it.key().size() > 79 || it.value().size() > PngTextChunks::kMaximumTextBytes)
            std::abort();
    return 0;
}
