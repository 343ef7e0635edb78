// libFuzzer target of the desktop fixture decoder (the simulated desktop's JSON description).

#include "Simulated/DesktopFixture.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A folder that does not exist: relative icon files name nothing on this machine.
    (void)quaymark::platform::DesktopFixture::parse(json, QStringLiteral("fuzz.json"),
                                                    QStringLiteral("/nonexistent-fuzz-folder"));
    return 0;
}
