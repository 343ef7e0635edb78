#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// A tab group as a browser's session file names it.
struct BrowserSessionTabGroup {
    QString title; // may be empty: a group without a name
    QString color; // the browser's own colour name ("blue"), empty when it gives none
    bool operator==(const BrowserSessionTabGroup&) const = default;
};

// One open tab of a browser's session file: the page it shows now.
struct BrowserSessionTab {
    QString url;   // as stored; empty when the file gives none or one past the length cap
    QString title; // may be empty (Chromium stores many pages without their title)
    bool isPinned = false;
    std::optional<BrowserSessionTabGroup> group;
    bool operator==(const BrowserSessionTab&) const = default;
};

// One open window, its tabs in strip order.
struct BrowserSessionWindow {
    QList<BrowserSessionTab> tabs;
    int selectedTabIndex = -1; // from 0; -1 when the file does not say
    bool operator==(const BrowserSessionWindow&) const = default;
};

// The open windows of one session file, in the file's order.
struct BrowserSessionTabs {
    QList<BrowserSessionWindow> windows;
    bool operator==(const BrowserSessionTabs&) const = default;

    qsizetype tabCount() const
    {
        qsizetype count = 0;
        for (const auto& window : windows)
            count += window.tabs.size();
        return count;
    }
};

// Why a session file was not read.
enum class BrowserSessionReadError {
    tooLarge,          // the file or its stated content is past the reader's cap
    unrecognised,      // not the format's magic or version
    malformed,         // a size or field that does not fit
    decompression,     // the compressed block does not give its stated size
    unreadable,        // the file could not be opened or read
};

// A short English name of the error, for the log.
inline QString browserSessionReadErrorName(BrowserSessionReadError error)
{
    switch (error) {
    case BrowserSessionReadError::tooLarge: return QStringLiteral("too_large");
    case BrowserSessionReadError::unrecognised: return QStringLiteral("unrecognised");
    case BrowserSessionReadError::malformed: return QStringLiteral("malformed");
    case BrowserSessionReadError::decompression: return QStringLiteral("decompression");
    case BrowserSessionReadError::unreadable: return QStringLiteral("unreadable");
    }
    return QStringLiteral("unknown");
}

} // namespace quaymark
