#pragma once

#include <QtGlobal>

namespace quaymark {

// The Trash summary: item count and total size. No equality.
struct TrashInfo {
    int itemCount = 0;
    qint64 totalBytes = 0;
};

} // namespace quaymark
