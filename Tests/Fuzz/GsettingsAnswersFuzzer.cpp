// libFuzzer target of the answers of `gsettings get` (booleans and strings) and the lines of
// `gsettings monitor`.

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
    const std::optional<QString> monitored = GsettingsAnswers::parseMonitoredString(output, "color-scheme");
    if (monitored && (monitored->size() > output.size() || !output.trimmed().startsWith("color-scheme:")))
        std::abort();
    return 0;
}
