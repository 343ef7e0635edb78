#pragma once

#include <QList>
#include <QString>

#include <algorithm>

namespace quaymark {

// An action applied to every tab of a batch.
enum class BrowserTabBatchAction { duplicate, reload, close };

// The action's name as scripts and logs write it.
inline QString toRaw(BrowserTabBatchAction action)
{
    switch (action) {
    case BrowserTabBatchAction::duplicate:
        return QStringLiteral("duplicate");
    case BrowserTabBatchAction::reload:
        return QStringLiteral("reload");
    case BrowserTabBatchAction::close:
        break;
    }
    return QStringLiteral("close");
}

namespace BrowserTabBatchOrder {

// The order a batch is processed in: reloads run left to right; duplicates and closes right to
// left, so a tab still to come keeps its index while the ones after it change. Stable: tabs with
// equal indices keep their input order.
template <class Tab, class Index>
QList<Tab> ordered(BrowserTabBatchAction action, const QList<Tab>& tabs, Index index)
{
    // Sorts positions rather than the tabs themselves: cheaper for large records, and the tabs are
    // copied once into their place.
    QList<qsizetype> positions(tabs.size());
    for (qsizetype i = 0; i < tabs.size(); ++i)
        positions[i] = i;
    const bool ascending = action == BrowserTabBatchAction::reload;
    std::stable_sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
        return ascending ? index(tabs[a]) < index(tabs[b]) : index(tabs[a]) > index(tabs[b]);
    });
    QList<Tab> result;
    result.reserve(tabs.size());
    for (const qsizetype position : positions)
        result.append(tabs[position]);
    return result;
}

} // namespace BrowserTabBatchOrder

} // namespace quaymark
