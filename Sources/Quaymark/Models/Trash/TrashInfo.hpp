#pragma once

#include <QtGlobal>

namespace quaymark {

// The Trash summary: item count and total size. No equality.
struct TrashInfo {
    int itemCount = 0;
    qint64 totalBytes = 0;
    // The total leaves out what could not be summed in time or read: it is a lower bound.
    bool isSizePartial = false;
};

} // namespace quaymark
