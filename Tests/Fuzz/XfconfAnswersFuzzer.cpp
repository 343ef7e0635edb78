// libFuzzer target of the answers of `xfconf-query` (numbers, arrays, theme names, complaints).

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
    if (const auto name = XfconfAnswers::parseThemeName(output)) {
        if (name->isEmpty() || name->contains(QLatin1Char('/')) || *name == QLatin1String("..") || name->toUtf8().size() > 255)
            std::abort();
    }
    const auto values = XfconfAnswers::parseIntegerArray(output);
    if (values && values->size() > XfconfAnswers::maximumElements)
        std::abort();
    return 0;
}
