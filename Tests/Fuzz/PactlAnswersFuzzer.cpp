// libFuzzer target of the sound server client's answers (mute and volume).

#include "Freedesktop/Settings/SystemToolAnswers.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark::platform;
    const QByteArray output(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)PactlAnswers::parseMute(output);
    const std::optional<int> volume = PactlAnswers::parseVolumePercent(output);
    if (volume && (*volume < 0 || *volume > 999999))
        std::abort();
    return 0;
}
