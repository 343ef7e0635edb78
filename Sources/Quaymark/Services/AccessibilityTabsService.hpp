#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/Sleeper.hpp"
#include "Models/AccessibilityTabsSnapshot.hpp"
#include "Models/FullDiskAccessSnapshot.hpp"
#include "Models/GenericTabInfo.hpp"
#include "Platform/AccessibilityElement.hpp"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class Accessibility;
class Permissions;
class WindowServer;
} // namespace platform

// A tab's place in a Safari window, as the address script reports it.
struct SafariTabURLKey {
    quint32 windowID = 0;
    int index = 0; // from 0
    bool operator==(const SafariTabURLKey&) const = default;
};
inline size_t qHash(const SafariTabURLKey& key, size_t seed = 0) { return qHashMulti(seed, key.windowID, key.index); }

// Seams to the browser-tab subsystem: favicon lookups and Safari's address script. Without them
// the scan still lists every tab, without icons (or with the fallback icon) and addresses from the
// tab buttons and web areas only.
class GenericTabIconLookup {
public:
    virtual ~GenericTabIconLookup() = default;
    virtual QHash<QString, QByteArray> iconDataByTitle(const QStringList& titles, const GenericTabIconContext& context,
                                                       const QList<GenericTabHistoryRecord>& additionalRecords,
                                                       bool requiresUnambiguousTitle) = 0;
    virtual QHash<QString, QByteArray> iconDataByURL(const QStringList& urls, const GenericTabIconContext& context,
                                                     bool forceRefresh) = 0;
};

class SafariTabURLReader {
public:
    virtual ~SafariTabURLReader() = default;
    virtual QHash<SafariTabURLKey, QString> urls(qint32 ownerPID, const QList<quint32>& windowIDs) = 0;
};

// Reads the tabs of browsers that are not read by script: finds each window-server window's
// accessibility window, walks its tab strip, reads title, address and selection of each tab button,
// decides whether the window is private and attaches favicons. Synchronous: call it off the main
// thread. Every element visited gets a 0.15 s messaging time-out; walks are bounded.
class AccessibilityTabsService {
public:
    static constexpr Duration messagingTimeout = Duration(150);
    static constexpr int maxTraversalDepth = 16;
    static constexpr int maxVisitedNodes = 1400;
    static constexpr Duration remoteWindowBudget = Duration(180);
    static constexpr auto safariBundleIdentifier = "com.apple.Safari";

    struct Dependencies {
        std::shared_ptr<platform::Accessibility> accessibility;
        std::shared_ptr<platform::WindowServer> windowServer;
        std::shared_ptr<platform::Permissions> permissions;
        std::shared_ptr<GenericTabIconLookup> iconService;
        std::shared_ptr<SafariTabURLReader> safariTabURLService;
        // Time and pauses of the waits for a tab strip to settle.
        const Clock* clock = &SystemClock::shared();
        Sleeper* sleeper = &ThreadSleeper::shared();
    };

    struct IndexedTab {
        int index = 0;
        QString title;
        std::optional<QString> url;
        bool isSelected = false;
        platform::AccessibilityElement element;
    };

    struct SystemWindowIdentity {
        quint32 id = 0;
        QRectF frame;
        QString title;
    };

    explicit AccessibilityTabsService(Dependencies dependencies);

    AccessibilityTabsSnapshot snapshot(const QList<AccessibilityTabScanTarget>& targets,
                                       const FullDiskAccessSnapshot& fullDiskAccessSnapshot) const;

    // --- readers shared with the tab actions ------------------------------------------------------
    using Element = platform::AccessibilityElement;
    QList<Element> elementsAttribute(const QString& name, const Element& element) const;
    std::optional<QPointF> pointAttribute(const QString& name, const Element& element) const;
    std::optional<QSizeF> sizeAttribute(const QString& name, const Element& element) const;
    std::optional<QString> stringAttribute(const QString& name, const Element& element) const;
    std::optional<double> numberAttribute(const QString& name, const Element& element) const;
    std::optional<QString> urlStringAttribute(const QString& name, const Element& element) const;
    std::optional<QString> tabTitle(const Element& tab) const;
    bool isSelected(const Element& tab) const;
    std::optional<QList<Element>> tabElements(const Element& window, int minimumCount) const;
    std::optional<QList<IndexedTab>> indexedTabs(const Element& window, int minimumCount) const;
    // Polls every 0.02 s until the strip holds expectedCount tabs whose frames stayed the same over
    // two polls; none once the time-out passed.
    std::optional<QList<IndexedTab>> waitForStableIndexedTabs(const Element& window, int expectedCount,
                                                              Duration timeout) const;
    QList<GenericTabHistoryRecord> webpageRecords(const Element& window) const;
    static std::optional<QString> webpageURL(const QString& title, const QList<GenericTabHistoryRecord>& records);
    QList<SystemWindowIdentity> currentSystemWindows(qint32 ownerPID) const;
    std::optional<Element> matchingBrowserWindow(qint32 ownerPID, quint32 windowID, const QList<Element>& windows) const;

private:
    Dependencies m_deps;
};

} // namespace quaymark
