// libFuzzer target of the stored selected-sound record: whatever decodes encodes back to the
// same bytes.

#include "Services/BackgroundSounds/BackgroundSoundArchive.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto record = quaymark::BackgroundSoundArchive::decode(bytes)) {
        if (quaymark::BackgroundSoundArchive::encode(*record) != bytes)
            std::abort();
    }
    return 0;
}
