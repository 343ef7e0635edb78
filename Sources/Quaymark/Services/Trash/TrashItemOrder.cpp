#include "Services/Trash/TrashItemOrder.hpp"

#include "Localization/QuaymarkLanguage.hpp"
#include "Ordering/CollatedNameSorter.hpp"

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
    std::vector<qsizetype> order(size_t(items.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    // The collator's order, with its keys made only for names the sorter cannot rank itself.
    CollatedNameSorter names(std::move(collator));
    names.sort(order, [&items](qsizetype index) -> const QString& { return items.at(index).name; });
    QList<TrashItem> sorted;
    sorted.reserve(items.size());
    for (const qsizetype index : order)
        sorted.append(std::move(items[index]));
    items = std::move(sorted);
}

} // namespace quaymark::TrashItemOrder
