// libFuzzer target of the preference domain file reader; what reads is written back and read again.

#include "Platform/System/PreferenceDomainFile.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark::platform;
    const auto parsed = PreferenceDomainFile::parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!parsed)
        return 0;
    if (const auto text = PreferenceDomainFile::serialize(*parsed)) {
        const auto again = PreferenceDomainFile::parse(*text);
        if (!again || again->size() != parsed->size())
            std::abort();
    }
    return 0;
}
