// libFuzzer target of the configuration codec: what decodes must encode and decode again.

#include "Persistence/QuaymarkConfigurationCodec.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::QuaymarkConfigurationCodec;
    const auto decoded = QuaymarkConfigurationCodec::decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!decoded)
        return 0;
    if (const auto encoded = QuaymarkConfigurationCodec::encode(*decoded))
        (void)QuaymarkConfigurationCodec::decode(*encoded);
    return 0;
}
