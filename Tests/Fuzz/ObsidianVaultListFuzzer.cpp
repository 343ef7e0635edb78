// libFuzzer target of Obsidian's vault list ("obsidian.json") and a vault's "app.json".

#include "Services/Notes/Obsidian/ObsidianVaultFiles.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<QString> vault = quaymark::ObsidianVaultFiles::chosenVault(bytes)) {
        if (vault->isEmpty())
            __builtin_trap();
    }
    (void)quaymark::ObsidianVaultFiles::fileSortOrder(bytes);
    return 0;
}
