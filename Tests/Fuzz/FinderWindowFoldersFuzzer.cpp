// libFuzzer target of the file manager's window-folders answer (one POSIX path per line).

#include "Models/Shortcuts/OpenItemKey.hpp"
#include "Services/Shortcuts/FinderWindowFolders.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const auto keys = FinderWindowFolders::parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (keys.size() > FinderWindowFolders::maximumFolders)
        std::abort();
    for (const QString& key : keys) {
        // Every key is absolute and already in its standard form.
        if (!key.startsWith(QLatin1Char('/')) || openItemKey(key) != key || (key.size() > 1 && key.endsWith(QLatin1Char('/'))))
            std::abort();
    }
    return 0;
}
