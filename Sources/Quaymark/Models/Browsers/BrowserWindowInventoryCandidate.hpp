#pragma once

#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// One window of a window-server listing, as the browser window inventory reads it.
struct BrowserWindowInventoryCandidate {
    quint32 id = 0;
    qint32 ownerPID = 0;
    QString title;         // "" when the listing gives none
    QRectF frame;          // top-left origin, global points
    bool isOnScreen = false;
    double alpha = 1.0;

    bool operator==(const BrowserWindowInventoryCandidate&) const = default;
};

// The private window-server facts of one window, where a listing carries them.
struct WindowPreviewWindowServerState {
    qint32 level = 0;
    quint64 spaceTypeMask = 0;
    quint64 tags = 0;

    bool operator==(const WindowPreviewWindowServerState&) const = default;
};

// A full window listing: the windows in listing order, their states (none: the listing carries
// no states), and whether it covers the windows of every Space.
struct WindowPreviewWindowList {
    QList<BrowserWindowInventoryCandidate> windows;
    std::optional<QHash<quint32, WindowPreviewWindowServerState>> statesByWindowID;
    bool coversAllSpaces = false;

    bool operator==(const WindowPreviewWindowList&) const = default;
};

// Which Spaces are shown, and which Spaces each window sits on.
struct BrowserWindowSpaceSnapshot {
    QSet<quint64> activeSpaceIDs;
    QHash<quint32, QSet<quint64>> spacesByWindowID;

    bool operator==(const BrowserWindowSpaceSnapshot&) const = default;
};

} // namespace quaymark
