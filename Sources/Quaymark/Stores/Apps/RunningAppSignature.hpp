#pragma once

#include "Models/Apps/RunningAppInfo.hpp"

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// The part of one window that the running-apps list redraws for.
struct WindowSignature {
    quint32 id = 0;
    qint32 ownerPID = 0;
    QString title;

    bool operator==(const WindowSignature&) const = default;
};

// The comparable digest of one running-apps entry. Icons, launch dates and window frames are not
// part of it, so a change of only those never republishes the list.
struct RunningAppSignature {
    QString id;
    qint32 pid = 0;
    QString name;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> bundlePath;
    bool isActive = false;
    bool isRunning = false;
    bool isKeptInDock = false;
    int notificationBadgeCount = 0;
    QList<WindowSignature> windows;

    explicit RunningAppSignature(const RunningAppInfo& app);
    bool operator==(const RunningAppSignature&) const = default;

    // Equal lists have the same length and are equal position by position.
    static QList<RunningAppSignature> of(const QList<RunningAppInfo>& apps);
};

} // namespace quaymark
