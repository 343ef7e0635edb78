#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// One tab of a browser read through accessibility (every browser but the scripted one).
struct GenericTabInfo {
    QString id; // "<pid>:<window>:<index>:<raw title>", stable only while all four stay the same
    qint32 ownerPID = 0;
    quint32 windowID = 0;
    QRectF windowFrame; // top-left origin, global points
    // Position in the window's tab strip counted from 0, untitled tabs included. Readers whose
    // browser counts from 1 (Dia's records, Safari's positions) convert where they decode.
    int index = 0;
    QString title;      // the accessible name, trimmed, not cleaned
    std::optional<QString> url;
    std::optional<QString> bundleIdentifier;
    bool isPrivate = false;
    std::optional<QByteArray> iconData;
    bool iconIsFallback = false; // iconData is the browser's own application icon
    bool isSelected = false;
    // The tab itself as the accessibility tree names it (AT-SPI: bus name and object path), which
    // stays while the tab lives, through moves, closes of others and title changes; empty where
    // the tree gives no such name (Dia's tabs, optimistic move rows). Never stored.
    QString element;

    // What names this tab for as long as it lives: its element where known, else its id.
    QString lastingID() const { return element.isEmpty() ? id : QStringLiteral("@") + element; }

    static QString makeID(qint32 ownerPID, quint32 windowID, int index, const QString& title)
    {
        return QStringLiteral("%1:%2:%3:%4").arg(ownerPID).arg(windowID).arg(index).arg(title);
    }

    bool operator==(const GenericTabInfo& other) const
    {
        return id == other.id && ownerPID == other.ownerPID && windowID == other.windowID
            && windowFrame.normalized() == other.windowFrame.normalized() && index == other.index
            && title == other.title && url == other.url && bundleIdentifier == other.bundleIdentifier
            && isPrivate == other.isPrivate && iconData == other.iconData && iconIsFallback == other.iconIsFallback
            && isSelected == other.isSelected && element == other.element;
    }
};

size_t qHash(const GenericTabInfo& tab, size_t seed = 0);

// One window of such a browser. A window with one tab keeps it in singleTab, with two or more in tabs.
struct GenericWindowTabsInfo {
    quint32 id = 0; // window number
    qint32 ownerPID = 0;
    bool isPrivate = false;
    QList<GenericTabInfo> tabs;
    std::optional<GenericTabInfo> singleTab;
    // The tabs of the last read its browser answered: the latest read found it not answering.
    bool isStale = false;
    // The tabs of the last read with tabs: the browser answered the latest read, but a dialog over
    // the window took the tabs out of its tree.
    bool isBehindDialog = false;

    // Every tab in strip order, whichever field holds them.
    QList<GenericTabInfo> allTabs() const { return singleTab ? QList<GenericTabInfo>{*singleTab} : tabs; }
    bool operator==(const GenericWindowTabsInfo&) const = default;
};

size_t qHash(const GenericWindowTabsInfo& window, size_t seed = 0);

// Where a browser keeps its favicons.
struct GenericTabIconContext {
    QString cacheID;
    QStringList applicationSupportNames;
    std::optional<QByteArray> fallbackIconData; // the browser's application icon
    std::optional<QString> bundleIdentifier;
    // The pages are a private window's: their icons are never fetched from the web.
    bool isPrivate = false;
    bool operator==(const GenericTabIconContext&) const = default;
};

// One page of a window: title and address (a web area of the window, or a history entry).
struct GenericTabHistoryRecord {
    QString title;
    QString url;
    bool operator==(const GenericTabHistoryRecord&) const = default;
};

} // namespace quaymark
