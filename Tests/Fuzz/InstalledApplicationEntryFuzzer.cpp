// libFuzzer target of the program a system desktop entry names, which the root helper trusts to
// find an application's own folder: whatever the text, the answer is a normalised absolute path
// found in the entry's text.

#include "AppTrashHelperPathPolicy.hpp"
#include "InstalledApplicationReader.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto program = quaymark::InstalledApplicationReader::programOf(text);
    if (program) {
        if (!quaymark::AppTrashHelperPathPolicy::isNormalisedAbsolutePath(*program) || program->size() > size)
            __builtin_trap();
        // A quoted value drops its escapes; an unquoted one stands in the text as it is.
        if (program->find('\n') != std::string::npos)
            __builtin_trap();
    }
    return 0;
}
