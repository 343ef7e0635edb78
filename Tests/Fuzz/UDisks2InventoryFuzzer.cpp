// libFuzzer target of the UDisks2 inventory: the object manager's property maps, given in the
// tests' compact text form, turned into volumes.

#include "Freedesktop/Volumes/UDisks2Inventory.hpp"

#include "QuaymarkPlatform/Freedesktop/Volumes/UDisks2ObjectText.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark::platform;
    const UDisks2Objects objects =
        testing::udisks2ObjectsFromText(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    UDisks2FileFacts facts;
    // Every image file exists except those whose path has a "gone" in it.
    facts.exists = [](const QString& path) { return !path.contains(QLatin1String("gone")); };
    facts.fileSize = [](const QString& path) -> std::optional<qint64> { return path.size(); };
    facts.capacity = [](const QString& path) -> std::optional<std::pair<qint64, qint64>> {
        if (path.size() % 2)
            return std::nullopt;
        return std::pair<qint64, qint64>{path.size() * 10, path.size()};
    };
    for (const UDisks2Volume& volume : UDisks2Inventory::volumes(objects, facts)) {
        if (volume.volume.name.isEmpty())
            __builtin_trap(); // a volume always has a name
    }
    return 0;
}
