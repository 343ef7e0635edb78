#include "Models/RunningAppsList/VerticalWindowOrder.hpp"

#include "Json/JsonCoding.hpp"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace quaymark {

namespace {
QList<VerticalWindowOrderKey> firstOccurrences(const QList<VerticalWindowOrderKey>& keys)
{
    QList<VerticalWindowOrderKey> result;
    QSet<VerticalWindowOrderKey> seen;
    result.reserve(keys.size());
    for (const auto& key : keys) {
        if (!seen.contains(key)) {
            seen.insert(key);
            result.append(key);
        }
    }
    return result;
}
} // namespace

VerticalWindowOrder::VerticalWindowOrder(QList<VerticalWindowOrderKey> keys)
    : keys(firstOccurrences(keys))
{
}

VerticalWindowOrder VerticalWindowOrder::fromRawValue(const QString& rawValue)
{
    auto decoded = decodeJsonBytes<QList<VerticalWindowOrderKey>>(rawValue.toUtf8());
    if (!decoded)
        return {};
    return VerticalWindowOrder(std::move(*decoded));
}

QString VerticalWindowOrder::rawValue() const
{
    auto encoded = encodeJsonBytes(keys);
    if (!encoded)
        return {};
    return QString::fromUtf8(*encoded);
}

QList<WindowInfo> VerticalWindowOrder::ordered(const QList<WindowInfo>& windows, const QString& appID) const
{
    if (windows.size() < 2 || keys.isEmpty())
        return windows;
    QHash<VerticalWindowOrderKey, qsizetype> positions;
    positions.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (!positions.contains(keys[i])) // the first index of a repeated key counts
            positions.insert(keys[i], i);

    struct Entry {
        qsizetype position;
        qsizetype input;
    };
    QList<Entry> entries;
    entries.reserve(windows.size());
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const VerticalWindowOrderKey key{appID, windows[i].ownerPID, windows[i].id};
        const auto found = positions.constFind(key);
        entries.append({found == positions.cend() ? std::numeric_limits<qsizetype>::max() : *found, i});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.position < b.position; });
    QList<WindowInfo> result;
    result.reserve(windows.size());
    for (const auto& entry : entries)
        result.append(windows[entry.input]);
    return result;
}

void VerticalWindowOrder::setOrder(const QList<VerticalWindowOrderKey>& newKeys, const QString& appID)
{
    keys.removeIf([&](const VerticalWindowOrderKey& key) { return key.appID == appID; });
    for (const auto& key : newKeys) {
        if (key.appID == appID)
            keys.append(key);
    }
}

} // namespace quaymark
