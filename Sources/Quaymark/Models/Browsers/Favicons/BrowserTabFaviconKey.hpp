#pragma once

#include <QString>

#include <optional>

namespace quaymark {

struct ChromeTabInfo;
struct GenericTabInfo;

// The key of a page's favicon: the browser, the page address in its favicon form and whether the
// page is in a private window (private and ordinary windows keep separate keys).
struct BrowserTabFaviconKey {
    QString browserIdentifier;
    QString normalizedURL;
    bool isPrivate = false;

    // None when the trimmed identifier is empty or the address has no favicon form.
    static std::optional<BrowserTabFaviconKey> make(const std::optional<QString>& browserIdentifier,
                                                    const std::optional<QString>& url, bool isPrivate);
    // The favicon form of an address: trimmed; a parsable address with its scheme and host in lower
    // case and without its fragment, any other text cut at its first "#". None for an empty address.
    static std::optional<QString> normalize(const std::optional<QString>& url);

    // A scripted tab's key (always the scripted browser's identifier) and a generic tab's (none
    // without a bundle identifier).
    static std::optional<BrowserTabFaviconKey> forTab(const ChromeTabInfo& tab);
    static std::optional<BrowserTabFaviconKey> forTab(const GenericTabInfo& tab);

    bool operator==(const BrowserTabFaviconKey&) const = default;
};

size_t qHash(const BrowserTabFaviconKey& key, size_t seed = 0);

} // namespace quaymark
