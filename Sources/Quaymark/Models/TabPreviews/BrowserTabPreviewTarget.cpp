#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"

#include <QHashFunctions>

namespace quaymark {

namespace {

const QString previewTargetChromeBundleIdentifier = QStringLiteral("com.google.Chrome");

} // namespace

QString BrowserTabPreviewKey::fingerprint(const std::optional<QString>& url, const QString& title)
{
    if (url) {
        const QString trimmed = url->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return title;
}

size_t qHash(const BrowserTabPreviewKey& key, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, int(key.browserKind));
    seed = combine(seed, key.ownerPID);
    seed = combine(seed, key.windowID);
    seed = combine(seed, key.tabID);
    seed = combine(seed, key.navigationFingerprint);
    seed = combine(seed, key.browserWindowID.has_value());
    seed = combine(seed, key.browserWindowID.value_or(QString()));
    seed = combine(seed, key.browserIdentifier.has_value());
    seed = combine(seed, key.browserIdentifier.value_or(QString()));
    seed = combine(seed, key.element);
    return seed;
}

BrowserTabPreviewTarget BrowserTabPreviewTarget::chrome(const ChromeTabInfo& tab, const ChromeWindowTabsInfo& window,
                                                        qint32 ownerPID, const QRectF& windowFrame)
{
    BrowserTabPreviewTarget target;
    target.key.browserKind = BrowserTabPreviewBrowserKind::chrome;
    target.key.ownerPID = ownerPID;
    target.key.windowID = window.systemWindowID;
    target.key.tabID = tab.chromeTabID;
    target.key.navigationFingerprint = BrowserTabPreviewKey::fingerprint(tab.url, tab.title);
    target.key.browserWindowID = window.chromeWindowID;
    target.key.browserIdentifier = previewTargetChromeBundleIdentifier;
    target.id = QStringLiteral("chrome:") + window.chromeWindowID + QLatin1Char(':') + tab.chromeTabID;
    target.ownerPID = ownerPID;
    target.windowID = window.systemWindowID;
    target.windowFrame = windowFrame;
    target.title = tab.title;
    target.url = tab.url;
    target.faviconData = tab.faviconData;
    target.faviconIsFallback = false;
    target.isActive = tab.isActive;
    target.isPrivate = tab.isIncognito;
    target.bundleIdentifier = previewTargetChromeBundleIdentifier;
    return target;
}

BrowserTabPreviewTarget BrowserTabPreviewTarget::accessibility(const GenericTabInfo& tab)
{
    BrowserTabPreviewTarget target;
    target.key.browserKind = BrowserTabPreviewBrowserKind::accessibility;
    target.key.ownerPID = tab.ownerPID;
    target.key.windowID = tab.windowID;
    target.key.tabID = tab.id;
    target.key.navigationFingerprint = BrowserTabPreviewKey::fingerprint(tab.url, tab.title);
    target.key.browserIdentifier = tab.bundleIdentifier;
    target.key.element = tab.element;
    target.id = QStringLiteral("accessibility:") + tab.id;
    target.ownerPID = tab.ownerPID;
    target.windowID = tab.windowID;
    target.windowFrame = tab.windowFrame;
    target.title = tab.title;
    target.url = tab.url;
    target.faviconData = tab.iconData;
    target.faviconIsFallback = tab.iconIsFallback;
    target.isActive = tab.isSelected;
    target.isPrivate = tab.isPrivate;
    target.bundleIdentifier = tab.bundleIdentifier;
    return target;
}

} // namespace quaymark
