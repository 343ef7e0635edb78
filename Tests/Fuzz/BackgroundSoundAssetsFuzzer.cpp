// libFuzzer target of the sound asset readers: the first byte picks the catalogue or an asset's
// Info.plist, the rest is the file.

#include "Services/BackgroundSounds/BackgroundSoundAssets.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    if (data[0] & 1) {
        const auto assets = quaymark::BackgroundSoundAssets::catalogAssets(bytes);
        for (auto it = assets.cbegin(); it != assets.cend(); ++it)
            (void)it.key().size();
    } else if (const auto sound = quaymark::BackgroundSoundAssets::infoSound(bytes)) {
        (void)sound->soundName.size();
    }
    return 0;
}
