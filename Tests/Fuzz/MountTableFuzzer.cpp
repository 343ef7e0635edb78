// libFuzzer target of the mount table reader (the lines of /proc/self/mounts).

#include "Freedesktop/Volumes/MountTableVolumes.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::platform::MountTableVolumes;
    const auto mounts = MountTableVolumes::parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const auto& mount : MountTableVolumes::userMounts(mounts, MountTableVolumes::Options{}.userRoots))
        (void)MountTableVolumes::isNetworkFileSystem(mount.fileSystemType);
    return 0;
}
