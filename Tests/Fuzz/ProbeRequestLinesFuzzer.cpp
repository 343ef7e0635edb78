// libFuzzer target of the media probe's input: the bytes its client writes, split into request
// lines as the probe reads them from its descriptor, each line parsed into a request.

#include "LineInput.hpp"
#include "ProbeRequest.hpp"

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int memory = ::memfd_create("probe-input", MFD_CLOEXEC);
    if (memory < 0)
        return 0;
    if (::write(memory, data, size) != static_cast<ssize_t>(size) || ::lseek(memory, 0, SEEK_SET) != 0) {
        ::close(memory);
        return 0;
    }
    quaymark::probe::DescriptorLineInput input(memory);
    while (const auto line = input.readLine()) {
        if (line->size() > quaymark::probe::maximumRequestLineBytes)
            __builtin_trap(); // a line past the bound is never handed on
        const quaymark::probe::ProbeRequest request = quaymark::probe::parseRequest(*line);
        if (request.playbackMode)
            (void)quaymark::probe::targetBundleIdentifier(request.playbackMode->target);
    }
    ::close(memory);
    return 0;
}
