// libFuzzer target of the xdg-user-dirs reader (user-dirs.dirs).

#include "Freedesktop/Files/XdgUserDirectories.hpp"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace UserDirs = quaymark::platform::XdgUserDirectories;
    const auto folders = UserDirs::parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
                                         QStringLiteral("/home/user"));
    if (folders.size() > UserDirs::kMaximumEntries)
        std::abort();
    for (const QString& path : folders)
        if (!QDir::isAbsolutePath(path) || path == QStringLiteral("/home/user"))
            std::abort();
    return 0;
}
