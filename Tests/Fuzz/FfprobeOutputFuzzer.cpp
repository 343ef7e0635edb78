// libFuzzer target of the reader of ffprobe's JSON report.

#include "Platform/Media/MediaInfoReader.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)quaymark::platform::FfprobeMediaInfoReader::parse(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
