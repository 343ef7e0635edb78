#include "Views/Finder/FinderDrawerView.hpp"

#include "Services/Finder/FinderDrawerSettingsText.hpp"

#include <algorithm>

namespace quaymark {

QList<FinderDrawerFolder> FinderDrawerView::applyOrder(const QStringList& order, const QList<FinderDrawerFolder>& folders)
{
    if (order.isEmpty())
        return folders;
    // First position wins: an id listed twice must not break the ordering.
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < order.size(); ++i)
        if (!position.contains(order.at(i)))
            position.insert(order.at(i), i);
    QList<FinderDrawerFolder> sorted = folders;
    std::stable_sort(sorted.begin(), sorted.end(), [&position](const FinderDrawerFolder& a, const FinderDrawerFolder& b) {
        const auto pa = position.constFind(a.id);
        const auto pb = position.constFind(b.id);
        if (pa != position.constEnd() && pb != position.constEnd())
            return *pa < *pb;
        return pa != position.constEnd() && pb == position.constEnd();
    });
    return sorted;
}

QStringList FinderDrawerView::decodedTextList(const QString& json)
{
    return FinderDrawerSettingsText::decodeTextList(json).value_or(QStringList{});
}

} // namespace quaymark
