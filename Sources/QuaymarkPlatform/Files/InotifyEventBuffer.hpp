#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace quaymark::platform {

// One record of what read() gives on an inotify descriptor.
struct InotifyRecord {
    int watch = 0; // the watch descriptor; -1 for an overflow of the queue
    std::uint32_t mask = 0;
    std::uint32_t cookie = 0;
    QByteArrayView name; // the entry's name inside a watched folder (no padding); points into the buffer
};

struct InotifyRecords {
    std::vector<InotifyRecord> records;
    // Bytes were left that do not make a whole record (a short header or a name running past the end).
    bool isTruncated = false;
};

// Splits a buffer of inotify events into records. Records need not be aligned in `bytes`; each
// header's length is checked against what is left before its name is taken.
InotifyRecords parseInotifyRecords(QByteArrayView bytes);

} // namespace quaymark::platform
