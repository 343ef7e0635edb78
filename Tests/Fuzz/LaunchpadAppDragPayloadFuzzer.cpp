// libFuzzer target of the dragged application's payload reader (the entry bytes a drop carries).

#include "Models/AppLibrary/LaunchpadAppDragPayload.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::LaunchpadAppDragPayload;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto payload = LaunchpadAppDragPayload::fromDragTextBytes(bytes);
    // The JSON alone, with the prefix added: the text form must agree with the entry form.
    const auto prefixed = LaunchpadAppDragPayload::fromDragTextBytes(LaunchpadAppDragPayload::dragTextPrefix.toUtf8() + bytes);
    if (prefixed && LaunchpadAppDragPayload::fromJson(bytes) != prefixed)
        std::abort();
    for (const auto& read : {payload, prefixed}) {
        // What reads must write back to itself.
        if (read && LaunchpadAppDragPayload::fromDragText(read->dragText()) != read)
            std::abort();
    }
    return 0;
}
