#pragma once

#include <QString>

namespace quaymark {

// A tab worth reading, as the listing script names it.
struct ChromePlaybackCandidate {
    QString browserName; // the application name the scripts address, e.g. "Google Chrome"
    QString windowID;
    QString tabID;
    int tabIndex = 0; // from 1
    int priority = 0; // 0 media-looking and active, 1 media-looking, 2 active only

    bool operator==(const ChromePlaybackCandidate&) const = default;
};

} // namespace quaymark
