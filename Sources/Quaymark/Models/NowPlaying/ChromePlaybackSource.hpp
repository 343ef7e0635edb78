#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// Media read from one tab of a scriptable Chromium-family browser.
struct ChromePlaybackSource {
    QString browserName; // the application name the scripts address, e.g. "Google Chrome"
    QString windowID;
    QString tabID;
    int tabIndex = 0; // position in its window at listing time, from 1
    QString title;
    QString subtitle;
    QUrl url;
    std::optional<QUrl> artworkURL;
    double duration = 0;
    double elapsed = 0;
    bool isPlaying = false;

    bool operator==(const ChromePlaybackSource&) const = default;

    // The identity across refreshes, used as the now-playing item's id: "chrome-tab:<window>:<tab>"
    // for Google Chrome, else "browser-tab:<slug of the browser name>:<window>:<tab>".
    QString id() const;
};

// One bounded scan's sources, and whether every allowed browser answered.
struct ChromePlaybackSnapshot {
    QList<ChromePlaybackSource> sources;
    bool isComplete = false;
};

} // namespace quaymark
