// libFuzzer target of the answers of `xfconf-query` (numbers, arrays, complaints).

#include "Freedesktop/Settings/SystemToolAnswers.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark::platform;
    const QByteArray output(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)XfconfAnswers::parseInteger(output);
    (void)XfconfAnswers::isMissingProperty(output);
    const auto values = XfconfAnswers::parseIntegerArray(output);
    if (values && values->size() > XfconfAnswers::maximumElements)
        std::abort();
    return 0;
}
