#pragma once

#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <QList>
#include <QSet>

#include <optional>

namespace quaymark {

namespace BrowserTabShortcutBatchContinuationPolicy {

// The tab a closing batch continues with: the first survivor right of the right-most closed tab,
// else the nearest survivor left of it; none when nothing in the list is being closed or nothing
// survives.
template <typename Tab, typename ID, typename IDOf>
std::optional<Tab> successor(const QList<Tab>& tabs, const QSet<ID>& closingIDs, IDOf idOf)
{
    qsizetype last = -1;
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        if (closingIDs.contains(idOf(tabs[i])))
            last = i;
    }
    if (last < 0)
        return std::nullopt;
    for (qsizetype i = last + 1; i < tabs.size(); ++i) {
        if (!closingIDs.contains(idOf(tabs[i])))
            return tabs[i];
    }
    for (qsizetype i = last - 1; i >= 0; --i) {
        if (!closingIDs.contains(idOf(tabs[i])))
            return tabs[i];
    }
    return std::nullopt;
}

} // namespace BrowserTabShortcutBatchContinuationPolicy

namespace BrowserTabShortcutTargetLivenessPolicy {

// The window is the tab's (same process and window number) and still holds it: by id, else by the
// shortcut identity rule.
bool contains(const GenericTabInfo& tab, const GenericWindowTabsInfo& window);

} // namespace BrowserTabShortcutTargetLivenessPolicy
} // namespace quaymark
