#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quaymark::dived {

// One of the user's custom sidebar sections in the Dived app.
struct CustomSection {
    QString id;
    QString name;
    QStringList threadIDs;      // thread items, in item order
    QStringList projectPaths;   // project items as root paths, in item order
    QStringList orderedItemIDs; // every item: a thread's bare id, a project as "path:" + root path

    bool operator==(const CustomSection&) const = default;
};

// The Dived app's sidebar state: projects, pins, order, assignments, collapsed groups, unread marks
// and custom sections. Project ids are mapped to root paths where a local project names them.
struct GlobalState {
    QStringList projectOrder;
    QStringList pinnedProjectPaths;
    QStringList pinnedThreadIDs;
    QHash<QString, QString> projectNamesByPath;
    QSet<QString> localProjectPaths;
    QHash<QString, QString> projectPathsByThreadID;
    QSet<QString> unresolvedProjectThreadIDs;
    bool usesThreadProjectAssignments = false;
    QSet<QString> projectlessThreadIDs;
    QSet<QString> collapsedProjectPaths;
    QSet<QString> unreadThreadIDs;
    QList<CustomSection> customSections;
    QStringList sidebarBlockOrder;

    // The threads the sidebar names: projectless, assigned, pinned and in custom sections.
    QSet<QString> sidebarThreadIDs() const;

    bool operator==(const GlobalState&) const = default;
};

} // namespace quaymark::dived
