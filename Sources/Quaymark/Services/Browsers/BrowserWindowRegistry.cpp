#include "Services/Browsers/BrowserWindowRegistry.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quaymark {

size_t qHash(const BrowserWindowKey& key, size_t seed)
{
    return qHashMulti(seed, key.ownerPID, key.windowID);
}

namespace browser_window_registry_detail {

bool isTrustedFrame(const QRectF& frame)
{
    return frame.width() > BrowserWindowRegistry::kTrustedFrameMinimum
        && frame.height() > BrowserWindowRegistry::kTrustedFrameMinimum;
}

std::optional<double> number(const QJsonValue& value)
{
    return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
}

std::optional<QRectF> decodeRect(const QJsonValue& value)
{
    const QJsonArray parts = value.toArray();
    if (!value.isArray() || parts.size() != 2 || !parts[0].isArray() || !parts[1].isArray())
        return std::nullopt;
    const QJsonArray origin = parts[0].toArray();
    const QJsonArray size = parts[1].toArray();
    if (origin.size() != 2 || size.size() != 2)
        return std::nullopt;
    const auto x = number(origin[0]), y = number(origin[1]), w = number(size[0]), h = number(size[1]);
    if (!x || !y || !w || !h)
        return std::nullopt;
    return QRectF(*x, *y, *w, *h);
}

// A whole number within the type's range.
template <typename Int>
std::optional<Int> integer(const QJsonValue& value)
{
    const auto n = number(value);
    if (!n || *n != std::floor(*n) || *n < double(std::numeric_limits<Int>::min()) || *n > double(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return Int(*n);
}

} // namespace browser_window_registry_detail


BrowserWindowRegistry::BrowserWindowRegistry(QuaymarkRuntimeStore* runtime, QString storageKey)
    : m_runtime(runtime), m_storageKey(std::move(storageKey))
{
    load();
}

QByteArray BrowserWindowRegistry::encode(const StoredMap& stored)
{
    QJsonObject root;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        QJsonArray windows;
        for (const StoredBrowserWindow& record : it.value()) {
            QJsonObject object;
            object.insert(QStringLiteral("ownerPID"), record.ownerPID);
            object.insert(QStringLiteral("windowID"), qint64(record.windowID));
            object.insert(QStringLiteral("lastFrame"),
                          QJsonArray{QJsonArray{record.lastFrame.x(), record.lastFrame.y()},
                                     QJsonArray{record.lastFrame.width(), record.lastFrame.height()}});
            if (record.chromeWindowID)
                object.insert(QStringLiteral("chromeWindowID"), *record.chromeWindowID);
            windows.append(object);
        }
        root.insert(it.key(), windows);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<BrowserWindowRegistry::StoredMap> BrowserWindowRegistry::decode(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    StoredMap result;
    const QJsonObject root = document.object();
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        if (!it.value().isArray())
            return std::nullopt;
        QList<StoredBrowserWindow> records;
        for (const QJsonValue& item : it.value().toArray()) {
            if (!item.isObject())
                return std::nullopt;
            const QJsonObject object = item.toObject();
            const auto pid = browser_window_registry_detail::integer<qint32>(object.value(QStringLiteral("ownerPID")));
            const auto windowID = browser_window_registry_detail::integer<quint32>(object.value(QStringLiteral("windowID")));
            const auto frame = browser_window_registry_detail::decodeRect(object.value(QStringLiteral("lastFrame")));
            if (!pid || !windowID || !frame)
                return std::nullopt;
            StoredBrowserWindow record{*pid, *windowID, *frame, std::nullopt};
            const QJsonValue chrome = object.value(QStringLiteral("chromeWindowID"));
            if (chrome.isString())
                record.chromeWindowID = chrome.toString();
            else if (!chrome.isUndefined() && !chrome.isNull())
                return std::nullopt;
            records.append(record);
        }
        result.insert(it.key(), records);
    }
    return result;
}

void BrowserWindowRegistry::load()
{
    if (!m_runtime)
        return;
    const auto bytes = m_runtime->data(m_storageKey);
    const auto decoded = bytes ? decode(*bytes) : std::nullopt;
    if (!decoded)
        return;
    for (auto it = decoded->cbegin(); it != decoded->cend(); ++it) {
        QList<StoredBrowserWindow> records;
        QList<BrowserWindowKey> order;
        for (const StoredBrowserWindow& record : it.value()) {
            if (order.contains(record.key()))
                continue;
            records.append(record);
            order.append(record.key());
        }
        m_storedByAppID.insert(it.key(), records);
        m_orderByAppID.insert(it.key(), order);
    }
}

QList<WindowInfo> BrowserWindowRegistry::apply(const QString& appID, const BrowserWindowInventoryAppSnapshot& snapshot)
{
    const QSet<qint32>& active = snapshot.activeProcessIDs;
    const QList<StoredBrowserWindow> stored = m_storedByAppID.value(appID);
    QHash<BrowserWindowKey, StoredBrowserWindow> storedByKey;
    for (const StoredBrowserWindow& record : stored)
        storedByKey.insert(record.key(), record);

    QHash<BrowserWindowKey, WindowInfo> known;
    const auto previousKnown = m_windowsByAppID.value(appID);
    for (auto it = previousKnown.cbegin(); it != previousKnown.cend(); ++it) {
        if (active.contains(it.key().ownerPID))
            known.insert(it.key(), it.value());
    }
    QSet<BrowserWindowKey> onScreen;
    for (const BrowserWindowKey& key : m_onScreenKeysByAppID.value(appID)) {
        if (active.contains(key.ownerPID))
            onScreen.insert(key);
    }

    QSet<qint32> verified;
    QList<BrowserWindowKey> scanned;
    QSet<BrowserWindowKey> seen;
    QList<qint32> pids(active.cbegin(), active.cend());
    std::sort(pids.begin(), pids.end());
    for (const qint32 pid : std::as_const(pids)) {
        const auto result = snapshot.resultsByPID.constFind(pid);
        if (result == snapshot.resultsByPID.constEnd() || !result->isVerified)
            continue;
        verified.insert(pid);
        QHash<BrowserWindowKey, WindowInfo> previous;
        for (auto it = known.begin(); it != known.end();) {
            if (it.key().ownerPID == pid) {
                previous.insert(it.key(), it.value());
                it = known.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = onScreen.begin(); it != onScreen.end();) {
            if (it->ownerPID == pid)
                it = onScreen.erase(it);
            else
                ++it;
        }
        for (const WindowInfo& window : result->windows) {
            const BrowserWindowKey key{window.ownerPID, window.id};
            if (seen.contains(key))
                continue;
            seen.insert(key);
            scanned.append(key);
            WindowInfo recorded = window;
            if (!browser_window_registry_detail::isTrustedFrame(window.frame)) {
                std::optional<QRectF> earlier;
                if (const auto p = previous.constFind(key); p != previous.constEnd())
                    earlier = p->frame;
                else if (const auto s = storedByKey.constFind(key); s != storedByKey.constEnd())
                    earlier = s->lastFrame;
                if (earlier && browser_window_registry_detail::isTrustedFrame(*earlier))
                    recorded.frame = *earlier;
            }
            known.insert(key, recorded);
            if (result->onScreenWindowIDs.contains(window.id))
                onScreen.insert(key);
        }
    }

    QList<StoredBrowserWindow> records;
    for (const StoredBrowserWindow& record : stored) {
        if (active.contains(record.ownerPID) && (!verified.contains(record.ownerPID) || seen.contains(record.key())))
            records.append(record);
    }

    QList<BrowserWindowKey> order;
    for (const BrowserWindowKey& key : m_orderByAppID.value(appID)) {
        if (active.contains(key.ownerPID))
            order.append(key);
    }
    QList<BrowserWindowKey> fresh;
    for (const BrowserWindowKey& key : std::as_const(scanned)) {
        if (!order.contains(key))
            fresh.append(key);
    }
    std::stable_sort(fresh.begin(), fresh.end(),
                     [](const BrowserWindowKey& a, const BrowserWindowKey& b) { return a.windowID < b.windowID; });
    order.append(fresh);
    m_orderByAppID.insert(appID, order);

    for (const BrowserWindowKey& key : std::as_const(scanned)) {
        const bool hasRecord =
            std::any_of(records.cbegin(), records.cend(), [&](const StoredBrowserWindow& r) { return r.key() == key; });
        if (!hasRecord)
            records.append({key.ownerPID, key.windowID, known.value(key).frame, std::nullopt});
    }
    QHash<BrowserWindowKey, qsizetype> position;
    for (qsizetype i = 0; i < order.size(); ++i)
        position.insert(order[i], i);
    // Sorted by index, then rebuilt: records are never swapped in place.
    QList<std::pair<qsizetype, qsizetype>> ranked; // (position in the order, index in records)
    ranked.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        ranked.append({position.value(records[i].key(), order.size()), i});
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<StoredBrowserWindow> sorted;
    sorted.reserve(records.size());
    for (const auto& [rank, index] : std::as_const(ranked))
        sorted.append(records[index]);
    records = std::move(sorted);
    for (StoredBrowserWindow& record : records) {
        const auto window = known.constFind(record.key());
        if (window != known.constEnd() && browser_window_registry_detail::isTrustedFrame(window->frame))
            record.lastFrame = window->frame;
    }

    m_windowsByAppID.insert(appID, known);
    m_onScreenKeysByAppID.insert(appID, onScreen);
    updateStoredRecords(records, appID);
    return cachedWindows(appID);
}

QList<WindowInfo> BrowserWindowRegistry::cachedWindows(const QString& appID) const
{
    QList<WindowInfo> result;
    const auto known = m_windowsByAppID.value(appID);
    for (const StoredBrowserWindow& record : m_storedByAppID.value(appID)) {
        if (const auto window = known.constFind(record.key()); window != known.constEnd())
            result.append(*window);
    }
    return result;
}

bool BrowserWindowRegistry::isOnScreen(const QString& appID, const WindowInfo& window) const
{
    return m_onScreenKeysByAppID.value(appID).contains({window.ownerPID, window.id});
}

void BrowserWindowRegistry::recordChromeWindowIDs(const QHash<BrowserWindowKey, QString>& ids, const QString& appID)
{
    const auto found = m_storedByAppID.find(appID);
    if (ids.isEmpty() || found == m_storedByAppID.end() || found->isEmpty())
        return;
    bool changed = false;
    for (StoredBrowserWindow& record : *found) {
        const auto id = ids.constFind(record.key());
        if (id != ids.constEnd() && record.chromeWindowID != *id) {
            record.chromeWindowID = *id;
            changed = true;
        }
    }
    if (changed)
        persist();
}

QHash<quint32, QString> BrowserWindowRegistry::chromeWindowIDBySystemWindowID(const QString& appID,
                                                                              const QList<WindowInfo>& windows) const
{
    QSet<BrowserWindowKey> keys;
    for (const WindowInfo& window : windows)
        keys.insert({window.ownerPID, window.id});
    QHash<quint32, QString> result;
    for (const StoredBrowserWindow& record : m_storedByAppID.value(appID)) {
        if (keys.contains(record.key()) && record.chromeWindowID)
            result.insert(record.windowID, *record.chromeWindowID);
    }
    return result;
}

void BrowserWindowRegistry::remove(const QString& appID)
{
    const bool hadStored = m_storedByAppID.remove(appID) > 0;
    m_orderByAppID.remove(appID);
    m_windowsByAppID.remove(appID);
    m_onScreenKeysByAppID.remove(appID);
    if (hadStored)
        persist();
}

QList<WindowInfo> BrowserWindowRegistry::remove(const WindowInfo& window, const QString& appID)
{
    const BrowserWindowKey key{window.ownerPID, window.id};
    if (const auto found = m_storedByAppID.find(appID); found != m_storedByAppID.end()) {
        const qsizetype removed = found->removeIf([&](const StoredBrowserWindow& r) { return r.key() == key; });
        if (removed > 0)
            persist();
    }
    if (const auto known = m_windowsByAppID.find(appID); known != m_windowsByAppID.end())
        known->remove(key);
    if (const auto onScreen = m_onScreenKeysByAppID.find(appID); onScreen != m_onScreenKeysByAppID.end())
        onScreen->remove(key);
    return cachedWindows(appID);
}

bool BrowserWindowRegistry::storedWindowIdentitiesEqual(const QList<StoredBrowserWindow>& a, const QList<StoredBrowserWindow>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].ownerPID != b[i].ownerPID || a[i].windowID != b[i].windowID || a[i].chromeWindowID != b[i].chromeWindowID)
            return false;
    }
    return true;
}

void BrowserWindowRegistry::updateStoredRecords(QList<StoredBrowserWindow> records, const QString& appID)
{
    const QList<StoredBrowserWindow> current = m_storedByAppID.value(appID);
    const bool hadEntry = m_storedByAppID.contains(appID);
    if (hadEntry && records == current)
        return;
    const bool identitiesChanged = !storedWindowIdentitiesEqual(current, records);
    m_storedByAppID.insert(appID, std::move(records));
    if (identitiesChanged)
        persist();
}

void BrowserWindowRegistry::persist()
{
    if (m_runtime)
        m_runtime->setData(encode(m_storedByAppID), m_storageKey);
}

} // namespace quaymark
