#include "Models/Apps/WindowInfo.hpp"

#include "Hashing/HashBuilder.hpp"

namespace quaymark {

bool WindowInfo::operator==(const WindowInfo& other) const
{
    // QRectF's own == is fuzzy; standardised frames compare exactly.
    const QRectF a = frame.normalized();
    const QRectF b = other.frame.normalized();
    return id == other.id && ownerPID == other.ownerPID && ownerName == other.ownerName
        && bundleIdentifier == other.bundleIdentifier && title == other.title && a.x() == b.x() && a.y() == b.y()
        && a.width() == b.width() && a.height() == b.height();
}

size_t qHash(const WindowInfo& window, size_t seed)
{
    const QRectF f = window.frame.normalized();
    return HashBuilder(seed)
        .add(window.id)
        .add(window.ownerPID)
        .add(window.ownerName)
        .add(window.bundleIdentifier)
        .add(window.title)
        .add(f.x())
        .add(f.y())
        .add(f.width())
        .add(f.height())
        .value();
}

} // namespace quaymark
