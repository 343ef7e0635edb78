#pragma once

#include "Models/Browsers/BrowserTabMoveCapability.hpp"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// Bundle path (standardised) to whether the bundle is a Chromium-based browser. Entries are added
// once and never change. Thread-safe.
class ChromiumBrowserResultCache {
public:
    std::optional<bool> result(const QString& bundlePath) const;

    // Claims a path for examination; false when it is known or another caller is examining it.
    bool beginExamining(const QString& bundlePath);
    void finishExamining(const QString& bundlePath, bool isChromiumBrowser);

private:
    mutable QMutex m_lock;
    QHash<QString, bool> m_results;
    QSet<QString> m_loadingPaths;
};

// Which running applications count as browsers or AI-assistant programs (they get windows, tabs and
// conversations as child rows), and how a browser's tabs move between its windows. The decisions
// read only memory; examining bundles on disk is left to prewarmChromiumBrowserCache.
namespace VerticalRunningAppPolicy {

bool allows(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL);
std::optional<BrowserTabMoveCapability> browserTabMoveCapability(const std::optional<QString>& bundleIdentifier,
                                                                 const std::optional<QUrl>& bundleURL);
// Examines bundles not seen before; true when one examined by this call is Chromium-based.
// Reads files: off the main thread.
bool prewarmChromiumBrowserCache(const QList<QUrl>& bundleURLs);

ChromiumBrowserResultCache& chromiumBrowserCache();
// The path the cache keys a bundle by.
QString standardizedBundlePath(const QUrl& bundleURL);

// The two tests of a bundle, exposed for tests.
bool declaresWebSchemes(const QString& bundlePath);
bool containsChromiumRuntime(const QString& bundlePath);

} // namespace VerticalRunningAppPolicy
} // namespace quaymark
