#pragma once

#include <QRectF>
#include <QString>

#include <optional>

namespace quaymark {

// One window as the window server lists it. The frame is in global screen coordinates (top-left
// origin), compared and hashed in its standardised form (no negative sizes).
struct WindowInfo {
    quint32 id = 0;
    qint32 ownerPID = 0;
    QString ownerName;
    std::optional<QString> bundleIdentifier;
    QString title;
    QRectF frame;

    bool operator==(const WindowInfo& other) const;
};

size_t qHash(const WindowInfo& window, size_t seed = 0);

} // namespace quaymark
