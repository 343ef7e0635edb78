// libFuzzer target of the launch history's stored text.

#include "Services/AppLibrary/Catalogue/ApplicationLaunchHistory.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace history = quaymark::ApplicationLaunchHistory;
    const auto times = history::decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (times.size() > history::maximumEntries)
        std::abort();
    for (auto time = times.begin(); time != times.end(); ++time)
        if (time.key().isEmpty() || time.key().size() > history::maximumKeyLength || !std::isfinite(time.value()) || time.value() < 0)
            std::abort();
    return 0;
}
