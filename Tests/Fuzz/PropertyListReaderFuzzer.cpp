// libFuzzer target of the property-list reader (binary and XML lists).

#include "Storage/PropertyListReader.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto parsed = quaymark::PropertyListReader::parse(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (parsed)
        (void)parsed->toString();
    return 0;
}
