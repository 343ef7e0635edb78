#include "Services/Browsers/Generic/GenericTabPageJoin.hpp"

#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"

#include <QSet>

#include <algorithm>

namespace quaymark::GenericTabPageJoin {

bool names(const QString& tabName, const QString& pageTitle)
{
    const QString tab = GenericTabDisplayTitle::cleaned(tabName);
    const QString page = GenericTabDisplayTitle::cleaned(pageTitle);
    if (tab.isEmpty() || page.isEmpty())
        return false;
    if (tab == page)
        return true;
    // A cut name: a long start of the title, perhaps ending in a cut character or an ellipsis.
    QString start = tab;
    while (start.endsWith(QChar(0x2026)) || start.endsWith(u'.'))
        start.chop(1);
    return start.size() >= cutNameLength && page.size() > start.size() && page.startsWith(start);
}

QHash<int, QString> addresses(const QList<GenericTabInfo>& tabs, const QList<Page>& pages)
{
    QHash<int, QString> found;
    QList<Page> rest;
    for (const Page& page : pages)
        if (!page.url.isEmpty())
            rest.append(page);
    if (rest.isEmpty())
        return found;
    const bool pagePerTab = rest.size() == tabs.size();

    // Names two tabs of the window share join no page by name, but where the tree gave a page of
    // that name for each of those tabs and all of one address (a tab and its duplicate): each
    // takes that address.
    QHash<QString, int> nameCounts;
    for (const GenericTabInfo& tab : tabs)
        ++nameCounts[GenericTabDisplayTitle::cleaned(tab.title)];
    const auto shared = [&](const GenericTabInfo& tab) { return nameCounts.value(GenericTabDisplayTitle::cleaned(tab.title)) > 1; };
    QHash<QString, std::optional<QString>> sharedAddresses;
    for (const GenericTabInfo& tab : tabs) {
        const QString name = GenericTabDisplayTitle::cleaned(tab.title);
        if (!shared(tab) || sharedAddresses.contains(name))
            continue;
        std::optional<QString> address;
        int named = 0;
        bool one = true;
        for (const Page& page : std::as_const(rest)) {
            if (!names(tab.title, page.title))
                continue;
            ++named;
            one = one && (!address || *address == page.url);
            address = page.url;
        }
        sharedAddresses.insert(name, one && named == nameCounts.value(name) ? address : std::nullopt);
    }
    // The one address of the pages the name names, none when they have two.
    const auto byName = [&](const GenericTabInfo& tab, const QList<Page>& among) -> std::optional<QString> {
        if (shared(tab))
            return sharedAddresses.value(GenericTabDisplayTitle::cleaned(tab.title));
        std::optional<QString> address;
        for (const Page& page : among) {
            if (!names(tab.title, page.title))
                continue;
            if (address && *address != page.url)
                return std::nullopt;
            address = page.url;
        }
        return address;
    };

    // The selected tab: the page the window shows, else its only page, else by its name.
    const auto selected = std::find_if(tabs.cbegin(), tabs.cend(), [](const GenericTabInfo& t) { return t.isSelected; });
    if (selected != tabs.cend()) {
        QList<qsizetype> showing;
        bool told = false;
        for (qsizetype i = 0; i < rest.size(); ++i) {
            told = told || rest[i].isShowing.has_value();
            if (rest[i].isShowing.value_or(false))
                showing.append(i);
        }
        std::optional<qsizetype> own;
        if (showing.size() == 1)
            own = showing.front();
        else if (!told && rest.size() == 1)
            own = 0;
        if (own) {
            found.insert(selected->index, rest[*own].url);
            rest.removeAt(*own);
        } else if (const auto address = byName(*selected, rest)) {
            found.insert(selected->index, *address);
        }
    }
    // What the names joined, page by address, and what is left.
    QHash<QString, int> unjoined;
    for (const Page& page : std::as_const(rest))
        ++unjoined[page.url];
    QList<const GenericTabInfo*> nameless;
    for (const GenericTabInfo& tab : tabs) {
        if (tab.isSelected)
            continue;
        if (const auto address = byName(tab, rest)) {
            found.insert(tab.index, *address);
            --unjoined[*address];
        } else {
            nameless.append(&tab);
        }
    }
    // Where the tree gave a page for every tab, the one tab its name joined to none has the one
    // page left: a background page whose title changes is read after its tab's name, or before.
    if (pagePerTab && nameless.size() == 1 && !shared(*nameless.front())) {
        std::optional<QString> left;
        int count = 0;
        for (auto it = unjoined.cbegin(); it != unjoined.cend(); ++it) {
            if (it.value() < 0)
                return found;
            count += it.value();
            if (it.value() > 0)
                left = it.key();
        }
        if (count == 1 && left)
            found.insert(nameless.front()->index, *left);
    }
    return found;
}

} // namespace quaymark::GenericTabPageJoin
