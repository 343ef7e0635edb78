#include "Files/InotifyEventBuffer.hpp"

#include <cstring>

namespace quaymark::platform {

namespace {

// The kernel's struct inotify_event: int wd, u32 mask, u32 cookie, u32 len, then len bytes of name.
constexpr qsizetype inotifyHeaderSize = 16;

std::uint32_t inotifyWord(const char* at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, at, sizeof value); // the buffer may be unaligned
    return value;
}

} // namespace

InotifyRecords parseInotifyRecords(QByteArrayView bytes)
{
    InotifyRecords result;
    const char* data = bytes.data();
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const qsizetype left = bytes.size() - offset;
        if (left < inotifyHeaderSize) {
            result.isTruncated = true;
            break;
        }
        const char* header = data + offset;
        const std::uint32_t length = inotifyWord(header + 12);
        if (static_cast<std::uint64_t>(length) > static_cast<std::uint64_t>(left - inotifyHeaderSize)) {
            result.isTruncated = true;
            break;
        }
        InotifyRecord record;
        record.watch = static_cast<int>(inotifyWord(header));
        record.mask = inotifyWord(header + 4);
        record.cookie = inotifyWord(header + 8);
        const char* name = header + inotifyHeaderSize;
        const void* end = length > 0 ? std::memchr(name, '\0', length) : nullptr;
        const qsizetype nameLength = end ? static_cast<const char*>(end) - name : static_cast<qsizetype>(length);
        record.name = QByteArrayView(name, nameLength);
        result.records.push_back(record);
        offset += inotifyHeaderSize + static_cast<qsizetype>(length);
    }
    return result;
}

} // namespace quaymark::platform
