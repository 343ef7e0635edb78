// libFuzzer target of a process's environment as /proc shows it (the display names read).

#include "Freedesktop/Settings/SystemToolAnswers.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark::platform;
    const QByteArrayView environment(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ProcessEnvironmentAnswers::DisplayNames names = ProcessEnvironmentAnswers::displayNames(environment);
    // A value never holds an entry's end nor runs past the input.
    if (names.display.contains('\0') || names.waylandDisplay.contains('\0') || names.display.size() > environment.size()
        || names.waylandDisplay.size() > environment.size())
        std::abort();
    return 0;
}
