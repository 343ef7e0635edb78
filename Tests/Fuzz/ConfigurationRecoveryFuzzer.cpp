// libFuzzer target of the lenient configuration reading: what it recovers is a file the strict
// reading takes (as the store reads, a newer version's file for the keys this build knows), and
// writing it back with what it kept, unchanged or changed, also reads back.

#include "Persistence/QuaymarkConfigurationRecovery.hpp"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const auto recovered =
        QuaymarkConfigurationRecovering::decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!recovered)
        return 0;
    if (recovered->resetKeys.size() > QuaymarkConfigurationRecovering::maximumRepairs)
        std::abort();
    if (!QuaymarkConfigurationCodec::decode(QJsonDocument(recovered->stored).toJson(), true))
        std::abort();
    // Written unchanged (as it was read), then changed through the same origin.
    const QuaymarkConfigurationOrigin origin = QuaymarkConfigurationOrigin::of(*recovered);
    const auto unchanged = QuaymarkConfigurationRecovering::encode(recovered->document, origin);
    if (unchanged && !QuaymarkConfigurationCodec::decode(*unchanged, true))
        std::abort();
    QuaymarkConfigurationDocument changed = recovered->document;
    changed.configuration.windowLayoutEnabled = !changed.configuration.windowLayoutEnabled;
    const auto written = QuaymarkConfigurationRecovering::encode(changed, origin);
    if (written && !QuaymarkConfigurationCodec::decode(*written, true))
        std::abort();
    return 0;
}
