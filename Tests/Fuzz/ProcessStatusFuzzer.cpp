// libFuzzer target of the process status reader (a "/proc/<pid>/stat" line, whose command name
// any program chooses).

#include "Processes/ProcessStatus.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto status = quaymark::platform::process_status::parse(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    (void)status;
    return 0;
}
