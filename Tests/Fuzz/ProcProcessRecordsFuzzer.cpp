// libFuzzer target of the process table readers (/proc/<pid>/stat, /proc/<pid>/status, /proc/stat).

#include "Files/ProcFileProcessRecords.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::platform::ProcFileProcessRecords;
    const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto stat = ProcFileProcessRecords::parseStat(text);
    (void)ProcFileProcessRecords::parseStatus(text);
    if (const auto boot = ProcFileProcessRecords::parseBootTime(text); boot && stat)
        (void)ProcFileProcessRecords::startTime(*boot, stat->startTicks, 100);
    return 0;
}
