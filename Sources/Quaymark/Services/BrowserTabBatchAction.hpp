#pragma once

#include <QList>

#include <algorithm>

namespace quaymark {

// An action applied to every tab of a batch.
enum class BrowserTabBatchAction { duplicate, reload, close };

namespace BrowserTabBatchOrder {

// The order a batch is processed in: reloads run left to right; duplicates and closes right to
// left, so a tab still to come keeps its index while the ones after it change. Stable: tabs with
// equal indices keep their input order.
template <class Tab, class Index>
QList<Tab> ordered(BrowserTabBatchAction action, QList<Tab> tabs, Index index)
{
    if (action == BrowserTabBatchAction::reload)
        std::stable_sort(tabs.begin(), tabs.end(), [&](const Tab& a, const Tab& b) { return index(a) < index(b); });
    else
        std::stable_sort(tabs.begin(), tabs.end(), [&](const Tab& a, const Tab& b) { return index(a) > index(b); });
    return tabs;
}

} // namespace BrowserTabBatchOrder

} // namespace quaymark
