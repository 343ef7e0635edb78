// libFuzzer target of the desktop-entry reader: the [Desktop Entry] group, localised keys and
// the Exec line split and expanded without a shell.

#include "X11/X11DesktopEntries.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark::platform;
    const QByteArray contents(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto entry = x11_desktop_entries::parse(QStringLiteral("fuzz.desktop"), QStringLiteral("/fuzz/fuzz.desktop"), contents,
                                                  {QStringLiteral("zh_CN"), QStringLiteral("zh")});
    if (entry)
        (void)x11_desktop_entries::expandExec(*entry, {QStringLiteral("/home/u/a b.txt"), QStringLiteral("https://example.com/?q=1")});
    return 0;
}
