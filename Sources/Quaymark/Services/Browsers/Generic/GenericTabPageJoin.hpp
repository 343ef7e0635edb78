#pragma once

#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace quaymark::GenericTabPageJoin {

// A web page of a browser window's tree: its title, its address, and whether it is the one the
// window shows (none where the tree cannot tell).
struct Page {
    QString title;
    QString url;
    std::optional<bool> isShowing;
    bool isLoading = false; // the page's document is still loading
    bool operator==(const Page&) const = default;
};

// A tab's name longer than this may be the start of its page's title: Firefox's tree cuts tab
// names near 255 characters while the page keeps its title whole.
inline constexpr qsizetype cutNameLength = 200;

// Whether the tab's name names the page's title: the same text (without the state the browser adds,
// " - Memory usage - ..."), or the start of it where the tree cut a long name.
bool names(const QString& tabName, const QString& pageTitle);

// The addresses of a window's tabs (by strip index) that the tree gave pages for. The selected tab
// takes the page the window shows (or the window's only page); every other tab the one page its
// name names among the rest. A name that two of the window's tabs share is joined by name only
// where the tree gave a page of that name for each of them, all of one address (a tab and its
// duplicate); a name that names pages of two addresses never is. Where the tree gave a page for every
// tab, the one background tab its name joined to none takes the one page left (a title that
// changed between the reads of the strip and of the pages).
QHash<int, QString> addresses(const QList<GenericTabInfo>& tabs, const QList<Page>& pages);

} // namespace quaymark::GenericTabPageJoin
