#pragma once

#include "Models/Conversations/DivedSidebarThreadInfo.hpp"

#include <QList>
#include <QStringList>

#include <optional>

namespace quaymark {

// One group of conversations: a project folder, the pinned group, a user-made section or a task
// group. The beginning of id names the application ("claude:", "dsh:", "workbuddy:"; any other
// group is Dived's).
struct DivedSidebarProjectInfo {
    QString id;
    QString name;
    std::optional<QString> path; // only for project folders
    bool isCollapsedByDefault = false;
    bool showsEmptyState = false;
    QList<DivedSidebarThreadInfo> threads;
    bool isPinnedThreads = false;
    bool isCustomSection = false;
    std::optional<QString> sectionID; // the user-made section a project belongs to
    QStringList sectionItemOrder;     // a section's member projects and conversations

    // The pinned-conversations group, titled "Pinned" (localised).
    static DivedSidebarProjectInfo pinnedThreads(const QString& id, QList<DivedSidebarThreadInfo> threads);

    bool operator==(const DivedSidebarProjectInfo&) const = default;
};

size_t qHash(const DivedSidebarProjectInfo& project, size_t seed = 0);

} // namespace quaymark
