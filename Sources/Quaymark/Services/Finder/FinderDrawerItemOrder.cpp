#include "Services/Finder/FinderDrawerItemOrder.hpp"

#include "Freedesktop/XdgUserDirectories.hpp"
#include "Localization/QuaymarkLanguage.hpp"
#include "Models/StandardizedPath.hpp"

#include <QDir>

#include <algorithm>
#include <vector>

namespace quaymark::FinderDrawerItemOrder {

namespace {

// What one item is ordered by, worked out once per sort pass: a number (date in milliseconds or
// size) or the rank of its key text among the pass's distinct keys.
struct OrderEntry {
    qsizetype index = 0;
    qint64 number = 0;
    bool hasNumber = false;
    qsizetype keyRank = 0;
};


// Newest first, a present date first, else `tie` decides.
template <typename Tie>
bool dateBefore(const std::optional<QDateTime>& left, const std::optional<QDateTime>& right, Tie tie)
{
    if (left && right && *left != *right)
        return *left > *right;
    if (left && !right)
        return true;
    if (!left && right)
        return false;
    return tie();
}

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

const QString& downloadsFolderPath()
{
    static const QString path = [] {
        const QString home = standardizedPath(QDir::homePath());
        return downloadsFolderPath(home, platform::XdgUserDirectories::configHome(home));
    }();
    return path;
}

QCollator makeCollator()
{
    const QLocale locale = QuaymarkLanguages::locale(QuaymarkLanguages::current());
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

bool compareDate(const std::optional<QDateTime>& left, const std::optional<QDateTime>& right,
                 const FinderDrawerFileItem& fallbackLeft, const FinderDrawerFileItem& fallbackRight,
                 const QCollator& collator)
{
    return dateBefore(left, right, [&] { return collator.compare(fallbackLeft.name, fallbackRight.name) < 0; });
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

QList<FinderDrawerFileItem> sorted(QList<FinderDrawerFileItem> items, FinderDrawerSortMode mode)
{
    if (mode == FinderDrawerSortMode::none || items.size() < 2)
        return items;
    const bool keyed = mode == FinderDrawerSortMode::kind || mode == FinderDrawerSortMode::application
                       || mode == FinderDrawerSortMode::tags;
    const bool dated = mode == FinderDrawerSortMode::lastOpened || mode == FinderDrawerSortMode::added
                       || mode == FinderDrawerSortMode::modified || mode == FinderDrawerSortMode::created;
    const bool numbered = dated || mode == FinderDrawerSortMode::size;
    std::vector<OrderEntry> entries(size_t(items.size()));
    // Key texts repeat (kinds, extensions): each distinct one is collated once and ranked, keys the
    // collation finds equal sharing a rank.
    QHash<QString, qsizetype> keyIndex;
    std::vector<QString> distinctKeys;
    std::vector<qsizetype> keyOfEntry;
    if (keyed)
        keyOfEntry.resize(entries.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const FinderDrawerFileItem& item = std::as_const(items)[i];
        OrderEntry& entry = entries[size_t(i)];
        entry.index = i;
        if (dated) {
            const std::optional<QDateTime>& date = dateOf(item, mode);
            entry.hasNumber = date.has_value();
            entry.number = date ? date->toMSecsSinceEpoch() : 0;
        } else if (mode == FinderDrawerSortMode::size) {
            entry.hasNumber = item.fileSize.has_value();
            entry.number = item.fileSize.value_or(0);
        } else if (keyed) {
            const QString key = orderKeyText(item, mode);
            auto found = keyIndex.constFind(key);
            if (found == keyIndex.constEnd()) {
                found = keyIndex.insert(key, qsizetype(distinctKeys.size()));
                distinctKeys.push_back(key);
            }
            keyOfEntry[size_t(i)] = *found;
        }
    }
    const QCollator collator = makeCollator();
    if (keyed) {
        std::vector<QCollatorSortKey> sortKeys;
        sortKeys.reserve(distinctKeys.size());
        for (const QString& key : distinctKeys)
            sortKeys.push_back(collator.sortKey(key));
        std::vector<qsizetype> order(distinctKeys.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = qsizetype(k);
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return sortKeys[size_t(a)].compare(sortKeys[size_t(b)]) < 0; });
        std::vector<qsizetype> rank(order.size());
        qsizetype current = 0;
        for (size_t k = 0; k < order.size(); ++k) {
            if (k > 0 && sortKeys[size_t(order[k - 1])].compare(sortKeys[size_t(order[k])]) != 0)
                ++current;
            rank[size_t(order[k])] = current;
        }
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].keyRank = rank[size_t(keyOfEntry[i])];
    }
    // Newest or largest first, a known value before none; equal values stay in the items' order.
    const auto numberBefore = [](const OrderEntry& a, const OrderEntry& b) {
        if (a.hasNumber != b.hasNumber)
            return a.hasNumber;
        return a.hasNumber && a.number > b.number;
    };
    const auto sameNumber = [](const OrderEntry& a, const OrderEntry& b) {
        return a.hasNumber == b.hasNumber && (!a.hasNumber || a.number == b.number);
    };
    // Names are collated once each, and only where they decide: every item under name and the
    // keyed modes, the items of a run of equal values under the others.
    std::vector<size_t> named;
    if (numbered) {
        std::stable_sort(entries.begin(), entries.end(), numberBefore);
        for (size_t run = 0, end = 0; run < entries.size(); run = end) {
            for (end = run + 1; end < entries.size() && sameNumber(entries[run], entries[end]); ++end) {
            }
            if (end - run > 1)
                for (size_t i = run; i < end; ++i)
                    named.push_back(i);
        }
    } else {
        named.resize(entries.size());
        for (size_t i = 0; i < named.size(); ++i)
            named[i] = i;
    }
    std::vector<QCollatorSortKey> nameKeys;
    nameKeys.reserve(named.size());
    std::vector<const QCollatorSortKey*> keyOfName(entries.size(), nullptr);
    for (const size_t position : named) {
        const qsizetype index = entries[position].index;
        keyOfName[size_t(index)] = &nameKeys.emplace_back(collator.sortKey(std::as_const(items)[index].name));
    }
    const auto nameBefore = [&keyOfName](const OrderEntry& a, const OrderEntry& b) {
        return keyOfName[size_t(a.index)]->compare(*keyOfName[size_t(b.index)]) < 0;
    };
    if (numbered) {
        for (size_t run = 0, end = 0; run < entries.size(); run = end) {
            for (end = run + 1; end < entries.size() && sameNumber(entries[run], entries[end]); ++end) {
            }
            if (end - run > 1)
                std::stable_sort(entries.begin() + qsizetype(run), entries.begin() + qsizetype(end), nameBefore);
        }
    } else {
        std::stable_sort(entries.begin(), entries.end(), [&nameBefore](const OrderEntry& a, const OrderEntry& b) {
            return a.keyRank != b.keyRank ? a.keyRank < b.keyRank : nameBefore(a, b);
        });
    }
    QList<FinderDrawerFileItem> out;
    out.reserve(items.size());
    for (const OrderEntry& entry : entries)
        out.append(std::as_const(items)[entry.index]);
    return out;
}

} // namespace FinderDrawerItemOrder
