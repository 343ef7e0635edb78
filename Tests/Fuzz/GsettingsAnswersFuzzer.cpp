// libFuzzer target of the answers of `gsettings get` (booleans and strings).

#include "Freedesktop/Settings/SystemToolAnswers.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark::platform;
    const QByteArray output(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)GsettingsAnswers::parseBoolean(output);
    (void)GsettingsAnswers::isMissingKey(output);
    const std::optional<QString> text = GsettingsAnswers::parseString(output);
    if (text && text->size() > output.size())
        std::abort();
    return 0;
}
