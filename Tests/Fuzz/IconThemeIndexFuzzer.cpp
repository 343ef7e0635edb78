// libFuzzer target of the icon theme index reader (index.theme).

#include "Freedesktop/Applications/IconThemeIndex.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::platform::IconThemeIndex;
    const QByteArray contents(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto index = IconThemeIndex::parse(contents);
    if (!index)
        return 0;
    if (index->directories.size() > IconThemeIndex::kMaximumDirectories || index->inherits.size() > IconThemeIndex::kMaximumInherits)
        std::abort();
    for (const QString& parent : index->inherits)
        if (parent.isEmpty() || parent.contains(u'/') || parent == u"..")
            std::abort();
    for (const auto& directory : index->directories) {
        if (directory.path.startsWith(u'/') || directory.path.split(u'/').contains(QStringLiteral("..")))
            std::abort();
        if (directory.size < 1 || directory.scale < 1 || directory.size > IconThemeIndex::kMaximumIconSize)
            std::abort();
        (void)directory.sizeDistance(48, 2);
    }
    return 0;
}
