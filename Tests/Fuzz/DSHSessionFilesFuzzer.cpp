// libFuzzer target of the DSH app's workspace file and session projection file readers.

#include "Services/Conversations/DSH/DSHSessionFiles.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)quaymark::dsh::WorkspaceDomainFile::decode(bytes);
    (void)quaymark::dsh::decodeProjectionFile(bytes, QDateTime::fromMSecsSinceEpoch(0));
    return 0;
}
