// libFuzzer target of the Trash helper's kept reader results, read back at its start.

#include "HelperReaderCache.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::helper::HelperReaderCache;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Whatever the key, a file read back writes back to the same bytes.
    const std::string_view key = "key";
    if (const auto index = HelperReaderCache::decodePackageFiles(bytes, key)) {
        if (HelperReaderCache::encodePackageFiles(key, *index) != bytes)
            __builtin_trap();
    }
    if (const auto applications = HelperReaderCache::decodeApplications(bytes, key)) {
        if (HelperReaderCache::encodeApplications(key, *applications) != bytes)
            __builtin_trap();
    }
    return 0;
}
