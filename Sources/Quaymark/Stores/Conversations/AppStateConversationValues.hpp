#pragma once

#include "Models/Conversations/DivedSidebarProjectInfo.hpp"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// The central state's conversation lists of the AI assistants, with their refresh and read marks.
struct AppStateConversationValues {
    QList<DivedSidebarProjectInfo> divedSidebarProjects;
    QList<DivedSidebarProjectInfo> claudeSidebarProjects;
    QList<DivedSidebarProjectInfo> workBuddySidebarProjects;
    QList<DivedSidebarProjectInfo> dshSidebarProjects;
    QDateTime lastDivedSidebarRefreshAt;
    QDateTime lastClaudeSidebarRefreshAt;
    QDateTime lastWorkBuddySidebarRefreshAt;
    QDateTime lastDSHSidebarRefreshAt;
    QDateTime claudeLastViewedAt;
    QDateTime workBuddyLastViewedAt;
    QDateTime dshLastViewedAt;
    QHash<QString, double> divedThreadSeenAt;
    double divedReadBaseline = 0;
    qint64 divedSidebarRefreshGeneration = 0;
    qint64 claudeSidebarRefreshGeneration = 0;
    qint64 workBuddySidebarRefreshGeneration = 0;
    qint64 dshSidebarRefreshGeneration = 0;
    bool isRefreshingDivedSidebar = false;
    bool isRefreshingWorkBuddySidebar = false;
    bool isRefreshingDSHSidebar = false;
    QHash<QString, double> divedViewedAtByTitle; // window title -> seconds since 1970
    bool isSamplingDivedViewedThread = false;
    QHash<QString, QDateTime> claudeLocallyReadAt;
    std::optional<QSet<QString>> workBuddyRunningThreadIDs;
    std::optional<QSet<QString>> dshRunningThreadIDs;
    QHash<QString, QDateTime> workBuddyFinishedAt;
    QHash<QString, QDateTime> dshFinishedAt;
};

} // namespace quaymark
