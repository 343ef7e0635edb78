// libFuzzer target of the Dock backup reader; what reads is written and must read back the same.

#include "Services/SystemDock/DockSettingsBackup.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto backup = quaymark::DockSettingsBackup::fromJson(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (backup && quaymark::DockSettingsBackup::fromJson(backup->toJson()) != backup)
        std::abort();
    return 0;
}
