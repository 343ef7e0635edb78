#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

namespace quaymark {

// One icon to load: the application's id and its entry (bundle) URL.
struct LaunchpadIconTarget {
    QString id;
    QUrl appURL;

    bool operator==(const LaunchpadIconTarget& other) const = default;
};

// One loaded icon.
struct LoadedLaunchpadIcon {
    QString id;
    QImage icon;
};

// What loading one icon gave: the picture and whether it came from the disk cache.
struct ApplicationIconLoadResult {
    QImage icon;
    bool fromDiskCache = false;
};

// Obtains application icons; called off the main thread, one call at a time.
class ApplicationIconLoader {
public:
    virtual ~ApplicationIconLoader() = default;
    // Never a null icon: a generic one stands in for an application without its own.
    virtual ApplicationIconLoadResult load(const LaunchpadIconTarget& target) = 0;
    // The whole catalogue is these applications now: what was kept for others may go.
    virtual void retainOnly(const QList<QUrl>& appURLs) = 0;
    // Since the last retainOnly (or these changes), the catalogue gained and lost these applications.
    virtual void retainChanges(const QList<QUrl>& added, const QList<QUrl>& removed) = 0;
};

} // namespace quaymark
