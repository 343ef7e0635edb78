// libFuzzer target of the web shortcut preview's reading of tab and closed-page addresses (text
// the browsers report): the first line is the shortcut's value, every further line one address.

#include "Services/WebPreviews/WebShortcutPreview.hpp"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QStringList lines = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split(u'\n');
    if (lines.isEmpty() || lines.size() > 200)
        return 0;
    ShortcutItem shortcut;
    shortcut.kind = ShortcutKind::url;
    shortcut.value = lines.first();
    shortcut.title = QStringLiteral("Site");
    QList<BrowserTabPreviewTarget> tabs;
    QList<BrowserClosedTabStore::Entry> closed;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        BrowserTabPreviewTarget tab;
        tab.id = QString::number(i);
        tab.key.tabID = tab.id;
        tab.url = lines.at(i);
        tab.isActive = i % 2 == 0;
        tabs.append(tab);
        closed.append({lines.at(i), lines.at(i), {}, {}});
    }
    const std::optional<QString> site = WebShortcutPreview::shortcutHost(shortcut);
    const QList<BrowserTabPreviewTarget> matched = WebShortcutPreview::matchingTabs(shortcut, tabs);
    if (!site && !matched.isEmpty())
        std::abort();
    for (const BrowserTabPreviewTarget& tab : matched) {
        const std::optional<QString> host = WebShortcutPreview::host(tab.url);
        if (!host || !WebShortcutPreview::hostMatches(*host, *site))
            std::abort();
        // A page key never carries a query, a fragment or a trailing slash.
        const std::optional<QString> key = WebShortcutPreview::pageKey(tab.url);
        if (!key || !key->startsWith(*host) || key->endsWith(u'/') || key->contains(u'#'))
            std::abort();
    }
    if (WebShortcutPreview::uniquePages(matched).size() > matched.size())
        std::abort();
    const auto recent = WebShortcutPreview::recentlyClosed(shortcut, tabs, closed, false);
    if (recent.items.size() > WebShortcutPreview::kRecentlyClosedCollapsed)
        std::abort();
    if (WebShortcutPreview::isOpen(shortcut, WebShortcutPreview::openHosts(tabs)) != !matched.isEmpty())
        std::abort();
    return 0;
}
