#include "Services/Finder/FinderDrawerItemOrder.hpp"

#include "Freedesktop/Files/XdgUserDirectories.hpp"
#include "Localization/QuaymarkLanguage.hpp"
#include "Models/StandardizedPath.hpp"
#include "Ordering/CollatedNameSorter.hpp"
#include "Services/Finder/FinderDrawerItemPrefetch.hpp"

#include <QDir>

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace quaymark::FinderDrawerItemOrder {

namespace {

const std::optional<QDateTime>& dateOf(const FinderDrawerFileItem& item, FinderDrawerSortMode mode)
{
    switch (mode) {
    case FinderDrawerSortMode::lastOpened: return item.lastOpenedAt;
    case FinderDrawerSortMode::added: return item.addedAt;
    case FinderDrawerSortMode::created: return item.createdAt;
    default: return item.modifiedAt;
    }
}

QString orderKeyText(const FinderDrawerFileItem& item, FinderDrawerSortMode mode)
{
    switch (mode) {
    case FinderDrawerSortMode::kind: return item.kind.trimmed();
    case FinderDrawerSortMode::application: return pathExtension(item).trimmed();
    case FinderDrawerSortMode::tags: return item.tagNames.join(u',').trimmed();
    default: return {};
    }
}

} // namespace

QString downloadsFolderPath(const QString& homePath, const QString& configHome)
{
    const QString configured = platform::XdgUserDirectories::read(configHome, homePath).value(QStringLiteral("DOWNLOAD"));
    if (!configured.isEmpty())
        return standardizedPath(configured);
    return homePath.isEmpty() ? QString() : standardizedPath(homePath + QStringLiteral("/Downloads"));
}

QString downloadsFolderPath()
{
    const QString home = standardizedPath(QDir::homePath());
    return downloadsFolderPath(home, platform::XdgUserDirectories::configHome(home));
}

QCollator makeCollator()
{
    const QLocale locale = QuaymarkLanguages::locale(QuaymarkLanguages::current());
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

QString pathExtension(const FinderDrawerFileItem& item)
{
    const QString path = item.url.path();
    const qsizetype slash = path.lastIndexOf(u'/');
    const QStringView last = QStringView(path).mid(slash + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    if (dot <= 0 || dot == last.size() - 1)
        return {};
    return last.mid(dot + 1).toString();
}

std::vector<qsizetype> sortedOrder(const QList<FinderDrawerFileItem>& items, FinderDrawerSortMode mode)
{
    std::vector<qsizetype> order(size_t(items.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    if (mode == FinderDrawerSortMode::none || items.size() < 2)
        return order;
    const bool keyed = mode == FinderDrawerSortMode::kind || mode == FinderDrawerSortMode::application
                       || mode == FinderDrawerSortMode::tags;
    const bool dated = mode == FinderDrawerSortMode::lastOpened || mode == FinderDrawerSortMode::added
                       || mode == FinderDrawerSortMode::modified || mode == FinderDrawerSortMode::created;
    CollatedNameSorter names(makeCollator());
    const auto nameOf = [&items](qsizetype index) -> const QString& { return items[index].name; };
    // Names are collated only where they decide: among all items under name, among the items of
    // one key under the keyed modes and of one value under the others.
    const auto sortRunsByName = [&](const auto& sameRun) {
        for (size_t run = 0, end = 0; run < order.size(); run = end) {
            for (end = run + 1; end < order.size() && sameRun(order[run], order[end]); ++end) {
            }
            if (end - run > 1)
                names.sort(std::span<qsizetype>(order).subspan(run, end - run), nameOf);
        }
    };
    if (mode == FinderDrawerSortMode::name) {
        names.sort(order, nameOf);
    } else if (keyed) {
        // Key texts repeat (kinds, extensions): each distinct one is collated once and ranked,
        // keys the collation finds equal sharing a rank; the items then go out by rank.
        QHash<QString, qsizetype> keyIndex;
        std::vector<QString> distinctKeys;
        std::vector<qsizetype> keyOfItem(order.size());
        // A folder holds few kinds: the text is first matched among the last few distinct ones
        // seen, most often the same text shared, and hashed only when none of them is it.
        constexpr size_t recentKeyCount = 8;
        std::array<qsizetype, recentKeyCount> recent;
        recent.fill(-1);
        size_t nextRecent = 0;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString key = orderKeyText(items[i], mode);
            qsizetype index = -1;
            for (const qsizetype seen : recent) {
                if (seen >= 0 && distinctKeys[size_t(seen)] == key) {
                    index = seen;
                    break;
                }
            }
            if (index < 0) {
                auto found = keyIndex.constFind(key);
                if (found == keyIndex.constEnd()) {
                    found = keyIndex.insert(key, qsizetype(distinctKeys.size()));
                    distinctKeys.push_back(key);
                }
                index = *found;
                recent[nextRecent] = index;
                nextRecent = (nextRecent + 1) % recentKeyCount;
            }
            keyOfItem[size_t(i)] = index;
        }
        std::vector<QCollatorSortKey> sortKeys;
        sortKeys.reserve(distinctKeys.size());
        for (const QString& key : distinctKeys)
            sortKeys.push_back(names.collator().sortKey(key));
        std::vector<qsizetype> byKey(distinctKeys.size());
        for (size_t k = 0; k < byKey.size(); ++k)
            byKey[k] = qsizetype(k);
        std::stable_sort(byKey.begin(), byKey.end(),
                         [&](qsizetype a, qsizetype b) { return sortKeys[size_t(a)].compare(sortKeys[size_t(b)]) < 0; });
        std::vector<qsizetype> rank(byKey.size());
        qsizetype ranks = 0;
        for (size_t k = 0; k < byKey.size(); ++k) {
            if (k == 0 || sortKeys[size_t(byKey[k - 1])].compare(sortKeys[size_t(byKey[k])]) != 0)
                ++ranks;
            rank[size_t(byKey[k])] = ranks - 1;
        }
        // Counted out by rank, in listing order within one rank.
        std::vector<qsizetype> start(size_t(ranks) + 1, 0);
        for (const qsizetype key : keyOfItem)
            ++start[size_t(rank[size_t(key)]) + 1];
        for (size_t r = 1; r < start.size(); ++r)
            start[r] += start[r - 1];
        for (qsizetype i = 0; i < items.size(); ++i)
            order[size_t(start[size_t(rank[size_t(keyOfItem[size_t(i)])])]++)] = i;
        sortRunsByName([&](qsizetype a, qsizetype b) { return rank[size_t(keyOfItem[size_t(a)])] == rank[size_t(keyOfItem[size_t(b)])]; });
    } else {
        // A date in milliseconds or a size: newest or largest first, a known value before none.
        struct Value {
            qint64 number = 0;
            bool known = false;
        };
        std::vector<Value> values(order.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            Value& value = values[size_t(i)];
            if (dated) {
                const std::optional<QDateTime>& date = dateOf(items[i], mode);
                value.known = date.has_value();
                value.number = date ? date->toMSecsSinceEpoch() : 0;
            } else {
                value.known = items[i].fileSize.has_value();
                value.number = items[i].fileSize.value_or(0);
            }
        }
        std::stable_sort(order.begin(), order.end(), [&values](qsizetype a, qsizetype b) {
            const Value& left = values[size_t(a)];
            const Value& right = values[size_t(b)];
            if (left.known != right.known)
                return left.known;
            return left.known && left.number > right.number;
        });
        sortRunsByName([&values](qsizetype a, qsizetype b) {
            const Value& left = values[size_t(a)];
            const Value& right = values[size_t(b)];
            return left.known == right.known && (!left.known || left.number == right.number);
        });
    }
    return order;
}

QList<FinderDrawerFileItem> sorted(QList<FinderDrawerFileItem> items, FinderDrawerSortMode mode)
{
    if (mode == FinderDrawerSortMode::none || items.size() < 2)
        return items;
    const std::vector<qsizetype> order = sortedOrder(items, mode);
    QList<FinderDrawerFileItem> out;
    out.reserve(items.size());
    // A list no one else holds gives its items up; a shared one is copied from.
    if (items.isDetached()) {
        for (const qsizetype index : order)
            out.append(std::move(items[index]));
    } else {
        for (size_t i = 0; i < order.size(); ++i) {
            if (i + FinderDrawerItemPrefetch::distance < order.size())
                FinderDrawerItemPrefetch::sharedParts(std::as_const(items)[order[i + FinderDrawerItemPrefetch::distance]]);
            out.append(std::as_const(items)[order[i]]);
        }
    }
    return out;
}

} // namespace FinderDrawerItemOrder
