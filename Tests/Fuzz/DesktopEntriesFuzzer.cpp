// libFuzzer target of the desktop-entry reader: the [Desktop Entry] group, localised keys and
// the Exec line split and expanded without a shell, inside a terminal for a Terminal=true entry.

#include "X11/X11DesktopEntries.hpp"

#include "Foundation/ProcessRunner.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark::platform;
    const QByteArray contents(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto entry = x11_desktop_entries::parse(QStringLiteral("fuzz.desktop"), QStringLiteral("/fuzz/fuzz.desktop"), contents,
                                                  {QStringLiteral("zh_CN"), QStringLiteral("zh")});
    if (entry) {
        const QStringList files{QStringLiteral("/home/u/a b.txt"), QStringLiteral("https://example.com/?q=1")};
        (void)x11_desktop_entries::expandExec(*entry, files);
        (void)x11_desktop_entries::launchRequest(*entry, files, {QStringLiteral("x-terminal-emulator"), QStringLiteral("-e")});
    }
    return 0;
}
