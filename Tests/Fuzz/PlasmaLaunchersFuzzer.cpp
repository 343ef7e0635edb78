// libFuzzer target of Plasma's task manager launchers (plasma-org.kde.plasma.desktop-appletsrc).

#include "Freedesktop/Applications/PlasmaLaunchers.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark::platform;
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto launchers = PlasmaLaunchers::parse(text);
    if (launchers && launchers->size() > text.size())
        std::abort();
    return 0;
}
