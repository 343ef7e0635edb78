// libFuzzer target of the file index's answer reader (the rows written to the query's pipe).

#include "Freedesktop/Files/TrackerFileNameSearch.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::platform::TrackerFileNameSearch;
    const auto rows = TrackerFileNameSearch::parseRows(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (rows)
        (void)TrackerFileNameSearch::matches(*rows, QStringLiteral("re"), {QStringLiteral("/home/me"), QStringLiteral("/")});
    return 0;
}
