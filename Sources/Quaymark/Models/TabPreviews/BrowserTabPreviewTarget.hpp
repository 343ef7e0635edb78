#pragma once

#include "Json/RawEnum.hpp"
#include "Models/Browsers/Chromium/ChromeTabInfo.hpp"
#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <optional>

namespace quaymark {

// The inventory a previewed tab came from.
enum class BrowserTabPreviewBrowserKind { chrome, accessibility };

template <>
struct RawEnumTraits<BrowserTabPreviewBrowserKind> {
    static constexpr std::string_view typeName = "BrowserTabPreviewBrowserKind";
    static constexpr std::array cases{std::pair{BrowserTabPreviewBrowserKind::chrome, std::string_view("chrome")},
                                      std::pair{BrowserTabPreviewBrowserKind::accessibility,
                                                std::string_view("accessibility")}};
};

// One captured state of one tab. The address is part of it: a tab that navigates (or, without an
// address, is renamed) gets a new key.
struct BrowserTabPreviewKey {
    BrowserTabPreviewBrowserKind browserKind = BrowserTabPreviewBrowserKind::chrome;
    qint32 ownerPID = 0;
    quint32 windowID = 0;
    QString tabID;
    QString navigationFingerprint;
    std::optional<QString> browserWindowID;   // Chrome's own window id; none for other browsers
    std::optional<QString> browserIdentifier; // the browser's bundle identifier
    // The tab's accessibility element where the tree names one: the tab's pictures follow it
    // rather than its place in the strip. Empty for Chrome's tabs.
    QString element;

    bool operator==(const BrowserTabPreviewKey&) const = default;

    // The address trimmed of white space and line breaks; the title, as read, when that is empty.
    static QString fingerprint(const std::optional<QString>& url, const QString& title);
};

size_t qHash(const BrowserTabPreviewKey& key, size_t seed = 0);

// One tab as the preview recorder and the tab views know it.
struct BrowserTabPreviewTarget {
    BrowserTabPreviewKey key;
    QString id; // "chrome:<window>:<tab>" or "accessibility:<generic tab id>"
    qint32 ownerPID = 0;
    quint32 windowID = 0;
    QRectF windowFrame;
    QString title;              // as read
    std::optional<QString> url; // as read, not trimmed
    std::optional<QByteArray> faviconData;
    bool faviconIsFallback = false; // the browser's substitute icon, never for Chrome tabs
    bool isActive = false;
    bool isPrivate = false;
    std::optional<QString> bundleIdentifier;

    bool operator==(const BrowserTabPreviewTarget&) const = default;

    static BrowserTabPreviewTarget chrome(const ChromeTabInfo& tab, const ChromeWindowTabsInfo& window, qint32 ownerPID,
                                          const QRectF& windowFrame);
    static BrowserTabPreviewTarget accessibility(const GenericTabInfo& tab);
};

} // namespace quaymark
