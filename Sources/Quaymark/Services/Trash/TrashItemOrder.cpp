#include "Services/Trash/TrashItemOrder.hpp"

#include "Localization/QuaymarkLanguage.hpp"

#include <QCollator>

#include <algorithm>
#include <numeric>
#include <vector>

namespace quaymark::TrashItemOrder {

void sortByName(QList<TrashItem>& items)
{
    const QLocale locale = QuaymarkLanguages::locale(QuaymarkLanguages::current());
    // The C locale compares code units only.
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(items.size()));
    for (const TrashItem& item : items)
        keys.push_back(collator.sortKey(item.name));
    std::vector<qsizetype> order(size_t(items.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    QList<TrashItem> sorted;
    sorted.reserve(items.size());
    for (const qsizetype index : order)
        sorted.append(std::move(items[index]));
    items = std::move(sorted);
}

} // namespace quaymark::TrashItemOrder
