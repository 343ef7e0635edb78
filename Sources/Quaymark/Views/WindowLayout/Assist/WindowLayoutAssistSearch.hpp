#pragma once

#include "Services/AppLibrary/Search/ApplicationSearchService.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssist.hpp"

#include <QHash>
#include <QList>
#include <QString>

namespace quaymark {

// What the assist's list shows for a query: the running applications for a blank one; else the
// best 20 search hits (a hit that is running stands for its running application), then the
// running applications not among them whose names contain the query as typed.
struct WindowLayoutAssistSearch {
    static constexpr int maximumHits = 20;

    QList<WindowLayoutAssistItem> running;
    QHash<QString, platform::RunningApplication> runningByPath; // standardized bundle path
    ApplicationSearchService::Index index;

    // The running items in the given order, the first of each bundle path in the map.
    static WindowLayoutAssistSearch make(const QList<platform::RunningApplication>& running,
                                         const QList<LaunchpadAppInfo>& library, const QMap<QString, QString>& aliases);
    static WindowLayoutAssistItem runningItem(const platform::RunningApplication& application);
    // "." and ".." parts resolved; empty for an empty path.
    static QString standardizedPath(const QString& path);

    QList<WindowLayoutAssistItem> results(const QString& query) const;
};

} // namespace quaymark
