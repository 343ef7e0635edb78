// libFuzzer target of the tray watcher's item list: one registered item per line.

#include "Freedesktop/Session/StatusNotifierItemNames.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark::platform;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList names = StatusNotifierItemNames::busNames(text.split(QLatin1Char('\n')));
    if (names.size() > StatusNotifierItemNames::maximumItems)
        std::abort();
    for (const QString& name : names)
        if (name.isEmpty() || name.size() > 255 || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(' ')))
            std::abort();
    return 0;
}
