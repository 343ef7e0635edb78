// libFuzzer target of the desktop-entry and mimeapps.list readers. The first input byte picks the
// reader, the rest is its input.

#include "Freedesktop/Applications/XdgAppBindings.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::platform::XdgAppBindings;
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    switch (data[0] % 3) {
    case 0: (void)XdgAppBindings::parseDesktopEntry(input); break;
    case 1: (void)XdgAppBindings::parseAssociations(input); break;
    default: {
        const QByteArray written = XdgAppBindings::settingDefault(input, QStringLiteral("text/plain"),
                                                                  QStringLiteral("fuzz.desktop"));
        // What was written reads back with the new default first.
        const auto list = XdgAppBindings::parseAssociations(written);
        if (list.defaults.value(QStringLiteral("text/plain")).value(0) != QStringLiteral("fuzz.desktop"))
            __builtin_trap();
        break;
    }
    }
    return 0;
}
