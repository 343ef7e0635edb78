#pragma once

#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// How far a full tab read got.
enum class ChromeTabsSnapshotStatus {
    noWindows,    // no window-server windows were given; no script ran
    scriptFailed, // the script gave nothing back (start failure, time-out, error)
    decodeFailed, // the answer was not a list of window records
    success,
};

QString toRaw(ChromeTabsSnapshotStatus status);

// The browser's windows paired with window-server windows, and the loading tabs.
struct ChromeTabsSnapshot {
    QHash<quint32, ChromeWindowTabsInfo> tabsByWindowID;
    QSet<QString> loadingTabIDs;
    ChromeTabsSnapshotStatus status = ChromeTabsSnapshotStatus::noWindows;
    int scriptWindowCount = 0;
    int scriptTabCount = 0;
    int matchedWindowCount = 0;
    int matchedTabCount = 0;
    // The browser's window ids the script reported; none whenever no answer was read.
    std::optional<QSet<QString>> liveChromeWindowIDs;

    static ChromeTabsSnapshot unavailable() { return {}; }
    static ChromeTabsSnapshot failed(ChromeTabsSnapshotStatus status)
    {
        ChromeTabsSnapshot snapshot;
        snapshot.status = status;
        return snapshot;
    }

    bool operator==(const ChromeTabsSnapshot&) const = default;
};

// The records of the tab script's JSON answer.
struct ChromeScriptBounds {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct ChromeScriptTab {
    QString chromeTabID;
    int index = 0;
    QString title;
    QString url;
    bool isLoading = false;
};

struct ChromeScriptWindow {
    QString chromeWindowID;
    int index = 0;
    int activeTabIndex = 0;
    QString activeTitle;
    QString mode = QStringLiteral("normal");
    ChromeScriptBounds bounds;
    QList<ChromeScriptTab> tabs;
};

// The answer as a JSON array of window records: a missing required key or a value of the wrong
// type anywhere makes the whole answer undecodable; keys not known are ignored.
std::optional<QList<ChromeScriptWindow>> decodeChromeScriptWindows(const QByteArray& json);

} // namespace quaymark
