// libFuzzer target of the configuration import check: any bytes give a verdict, and a file the
// check accepts decodes.

#include "Persistence/QuaymarkConfigurationCodec.hpp"
#include "Services/Settings/ConfigurationBackup.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ConfigurationBackup::Outcome verdict = ConfigurationBackup::checkImportBytes(bytes);
    if (verdict.has_value() != QuaymarkConfigurationCodec::decode(bytes).has_value())
        std::abort();
    if (!verdict && verdict.error().isEmpty())
        std::abort();
    return 0;
}
