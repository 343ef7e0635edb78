// libFuzzer target of the descriptor links read from /proc/<pid>/fd.

#include "Files/ProcOpenFiles.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::platform::ProcOpenFiles;
    const auto path = ProcOpenFiles::filePath(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (path && (!path->startsWith(QLatin1Char('/')) || path->startsWith(QLatin1String("/proc/")) || path->endsWith(QLatin1String(" (deleted)"))))
        std::abort();
    return 0;
}
