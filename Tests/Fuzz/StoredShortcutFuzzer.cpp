// libFuzzer target of the stored global shortcut (the configuration's {carbonKeyCode,
// carbonModifiers} JSON): what decodes writes back to the same shortcut, and a shortcut that
// maps to a key maps back to itself.

#include "Platform/Workspace/HotKeys.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::platform::HotKeyShortcut;
    const auto shortcut =
        HotKeyShortcut::fromStoredData(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!shortcut)
        return 0;
    if (HotKeyShortcut::fromStoredData(shortcut->toStoredData()) != shortcut)
        std::abort();
    if (const auto combination = shortcut->toQt())
        if (HotKeyShortcut::fromQt(*combination) != shortcut)
            std::abort();
    return 0;
}
