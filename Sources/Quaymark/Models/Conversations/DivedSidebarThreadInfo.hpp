#pragma once

#include <QDateTime>
#include <QString>

namespace quaymark {

// One conversation of an AI-assistant application.
struct DivedSidebarThreadInfo {
    QString id;
    QString title;
    QDateTime updatedAt;
    bool isUnread = false;
    bool isRunning = false;
    bool isChild = false;
    bool isMarkedUnreadInApp = false;

    bool operator==(const DivedSidebarThreadInfo&) const = default;
};

size_t qHash(const DivedSidebarThreadInfo& thread, size_t seed = 0);

} // namespace quaymark
