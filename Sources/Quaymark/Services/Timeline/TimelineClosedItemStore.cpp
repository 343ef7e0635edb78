#include "Services/Timeline/TimelineClosedItemStore.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace timeline_closed_item_store_detail {

constexpr double closedItemReferenceDateUnixSeconds = 978307200;

TimelineClosedItemStore*& closedItemSharedInstance()
{
    static TimelineClosedItemStore* store = nullptr;
    return store;
}

double referenceSeconds(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - closedItemReferenceDateUnixSeconds;
}

std::optional<QDateTime> dateFromReferenceSeconds(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double seconds = value.toDouble() + closedItemReferenceDateUnixSeconds;
    if (!std::isfinite(seconds))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

} // namespace timeline_closed_item_store_detail

using namespace timeline_closed_item_store_detail;

TimelineClosedItemStore::TimelineClosedItemStore(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(dependencies)
    , m_saver(*m_deps.scheduler, m_deps.runtime, runtimeKey, saveDelay, this, [this] { return pruneAndEncode(); })
{
    if (m_deps.runtime) {
        if (const std::optional<QByteArray> bytes = m_deps.runtime->data(runtimeKey)) {
            if (std::optional<Entries> stored = decode(*bytes))
                m_entries = std::move(*stored);
        }
    }
}

TimelineClosedItemStore::~TimelineClosedItemStore()
{
    if (closedItemSharedInstance() == this)
        closedItemSharedInstance() = nullptr;
}

TimelineClosedItemStore* TimelineClosedItemStore::shared()
{
    return closedItemSharedInstance();
}

void TimelineClosedItemStore::installShared(TimelineClosedItemStore* store)
{
    closedItemSharedInstance() = store;
}

QDateTime TimelineClosedItemStore::now() const
{
    return m_deps.scheduler->clock().now();
}

void TimelineClosedItemStore::changed()
{
    Q_EMIT entriesChanged();
    m_saver.schedule();
}

void TimelineClosedItemStore::markClosed(const QString& id, const QDateTime& activityAt)
{
    m_entries.insert(id, Entry{activityAt, now(), std::nullopt});
    changed();
}

std::optional<QDateTime> TimelineClosedItemStore::closedAt(const QString& id, const QDateTime& activityAt) const
{
    const auto found = m_entries.constFind(id);
    if (found == m_entries.constEnd() || found->restoredAt)
        return std::nullopt;
    // Newer activity than when it was closed: open again by itself.
    if (activityAt > found->activityAt)
        return std::nullopt;
    return found->closedAt;
}

std::optional<QDateTime> TimelineClosedItemStore::restoredAt(const QString& id) const
{
    const auto found = m_entries.constFind(id);
    return found == m_entries.constEnd() ? std::nullopt : found->restoredAt;
}

void TimelineClosedItemStore::restore(const QString& id)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end() || found->restoredAt)
        return;
    found->restoredAt = now();
    changed();
}

TimelineClosedItemStore::Entries TimelineClosedItemStore::newest(const Entries& entries, int limit)
{
    if (entries.size() <= limit)
        return entries;
    QList<Entries::const_iterator> order;
    order.reserve(entries.size());
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        order.append(it);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        if (a->closedAt != b->closedAt)
            return a->closedAt > b->closedAt;
        return a.key() < b.key();
    });
    Entries kept;
    kept.reserve(limit);
    for (int i = 0; i < limit; ++i)
        kept.insert(order[i].key(), order[i].value());
    return kept;
}

std::optional<QByteArray> TimelineClosedItemStore::pruneAndEncode()
{
    if (m_entries.size() > capacity) {
        m_entries = newest(m_entries, capacity);
        Q_EMIT entriesChanged();
    }
    return encode(m_entries);
}

QByteArray TimelineClosedItemStore::encode(const Entries& entries)
{
    QJsonObject object;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        QJsonObject record;
        record.insert(QStringLiteral("activityAt"), referenceSeconds(it->activityAt));
        record.insert(QStringLiteral("closedAt"), referenceSeconds(it->closedAt));
        if (it->restoredAt)
            record.insert(QStringLiteral("restoredAt"), referenceSeconds(*it->restoredAt));
        object.insert(it.key(), record);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<TimelineClosedItemStore::Entries> TimelineClosedItemStore::decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Entries entries;
    entries.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        const QJsonObject record = it.value().toObject();
        const std::optional<QDateTime> activityAt = dateFromReferenceSeconds(record.value(QStringLiteral("activityAt")));
        const std::optional<QDateTime> closedAt = dateFromReferenceSeconds(record.value(QStringLiteral("closedAt")));
        if (!activityAt || !closedAt)
            return std::nullopt;
        std::optional<QDateTime> restoredAt;
        const QJsonValue restored = record.value(QStringLiteral("restoredAt"));
        if (!restored.isUndefined() && !restored.isNull()) {
            restoredAt = dateFromReferenceSeconds(restored);
            if (!restoredAt)
                return std::nullopt;
        }
        entries.insert(it.key(), Entry{*activityAt, *closedAt, restoredAt});
    }
    return entries;
}

void TimelineClosedItemStore::flush()
{
    m_saver.flush();
}

} // namespace quaymark
