// libFuzzer target of the root Trash helper's reply decoder.

#include "AppTrashHelperMessage.hpp"
#include "AppTrashHelperMessageRoundTrip.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    fuzzing::checkMessageRoundTrip(std::span<const std::uint8_t>(data, size),
                                   [](std::span<const std::uint8_t> record) { return decodeAppTrashHelperReply(record); },
                                   [](const AppTrashHelperReply& message) { return encodeAppTrashHelperReply(message); });
    return 0;
}
