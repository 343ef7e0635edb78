#include "Services/Finder/FinderDrawerItemOrder.hpp"

#include "Freedesktop/XdgUserDirectories.hpp"
#include "Localization/QuaymarkLanguage.hpp"
#include "Models/StandardizedPath.hpp"

#include <QDir>

#include <algorithm>
#include <vector>

namespace quaymark::FinderDrawerItemOrder {

namespace {

// A mode's key texts and the collation keys of an item, worked out once per sort pass.
struct OrderEntry {
    const FinderDrawerFileItem* item;
    QCollatorSortKey name;
    std::optional<QCollatorSortKey> key;
    QString trimmedKey;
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
    const QCollator collator = makeCollator();
    const bool keyed = mode == FinderDrawerSortMode::kind || mode == FinderDrawerSortMode::application
                       || mode == FinderDrawerSortMode::tags;
    std::vector<OrderEntry> entries;
    entries.reserve(size_t(items.size()));
    for (const FinderDrawerFileItem& item : std::as_const(items)) {
        OrderEntry entry{&item, collator.sortKey(item.name), std::nullopt, {}};
        if (keyed) {
            entry.trimmedKey = orderKeyText(item, mode);
            entry.key = collator.sortKey(entry.trimmedKey);
        }
        entries.push_back(std::move(entry));
    }
    const auto nameBefore = [](const OrderEntry& a, const OrderEntry& b) { return a.name.compare(b.name) < 0; };
    std::stable_sort(entries.begin(), entries.end(), [&](const OrderEntry& a, const OrderEntry& b) {
        switch (mode) {
        case FinderDrawerSortMode::kind:
        case FinderDrawerSortMode::application:
        case FinderDrawerSortMode::tags: {
            // Keys the collation finds equal fall back to the names, which keeps the order strict.
            const int byKey = a.trimmedKey == b.trimmedKey ? 0 : a.key->compare(*b.key);
            return byKey != 0 ? byKey < 0 : nameBefore(a, b);
        }
        case FinderDrawerSortMode::lastOpened:
        case FinderDrawerSortMode::added:
        case FinderDrawerSortMode::modified:
        case FinderDrawerSortMode::created:
            return dateBefore(dateOf(*a.item, mode), dateOf(*b.item, mode), [&] { return nameBefore(a, b); });
        case FinderDrawerSortMode::size: {
            const std::optional<qint64>& left = a.item->fileSize;
            const std::optional<qint64>& right = b.item->fileSize;
            if (left && right && *left != *right)
                return *left > *right;
            if (left.has_value() != right.has_value())
                return left.has_value();
            return nameBefore(a, b);
        }
        default: return nameBefore(a, b);
        }
    });
    QList<FinderDrawerFileItem> out;
    out.reserve(items.size());
    for (const OrderEntry& entry : entries)
        out.append(*entry.item);
    return out;
}

} // namespace FinderDrawerItemOrder
