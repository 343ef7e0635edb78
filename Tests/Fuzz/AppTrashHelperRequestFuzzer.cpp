// libFuzzer target of the root Trash helper's request decoder.

#include "AppTrashHelperMessage.hpp"
#include "AppTrashHelperMessageRoundTrip.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    fuzzing::checkMessageRoundTrip(std::span<const std::uint8_t>(data, size),
                                   [](std::span<const std::uint8_t> record) { return decodeAppTrashHelperRequest(record); },
                                   [](const AppTrashHelperRequest& message) { return encodeAppTrashHelperRequest(message); });
    return 0;
}
