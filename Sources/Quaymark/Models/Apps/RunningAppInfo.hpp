#pragma once

#include "Models/Apps/WindowInfo.hpp"

#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// The one text identity of an application: "bundle:<id>" for a non-empty bundle identifier, else
// "path:<standardised bundle path>", else "pid:<process>".
QString makeAppID(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL, qint32 pid);

// One entry of the running-apps list: a running application (all processes sharing one app ID),
// or a kept application that is not running. Listed by id; no equality.
struct RunningAppInfo {
    QString id;
    qint32 pid = 0;
    QString name;
    std::optional<QString> bundleIdentifier;
    std::optional<QUrl> bundleURL;
    std::optional<QIcon> icon;
    bool isActive = false;
    bool isRunning = true;
    bool isKeptInDock = false;
    int notificationBadgeCount = 0;
    QList<WindowInfo> windows;
    std::optional<QDateTime> launchDate;
};

} // namespace quaymark
