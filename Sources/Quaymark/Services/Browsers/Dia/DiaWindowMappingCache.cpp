#include "Services/Browsers/Dia/DiaWindowMappingCache.hpp"

namespace quaymark {

namespace {
// The keys of one process start with its id and a colon, so process 12 never sees those of 123.
QString diaMappingProcessPrefix(qint32 ownerPID)
{
    return QString::number(ownerPID) + QLatin1Char(':');
}
} // namespace

QString DiaWindowMappingCache::key(qint32 ownerPID, const QString& diaWindowID)
{
    return diaMappingProcessPrefix(ownerPID) + diaWindowID;
}

std::optional<quint32> DiaWindowMappingCache::value(qint32 ownerPID, const QString& diaWindowID,
                                                    const QSet<quint32>& validWindowIDs)
{
    const std::lock_guard guard(m_lock);
    const QString k = key(ownerPID, diaWindowID);
    const auto found = m_values.constFind(k);
    if (found != m_values.cend() && validWindowIDs.contains(*found))
        return *found;
    m_values.remove(k);
    return std::nullopt;
}

std::optional<QString> DiaWindowMappingCache::diaWindowID(qint32 ownerPID, quint32 systemWindowID,
                                                          const QSet<quint32>& validWindowIDs) const
{
    if (!validWindowIDs.contains(systemWindowID))
        return std::nullopt;
    const std::lock_guard guard(m_lock);
    const QString prefix = diaMappingProcessPrefix(ownerPID);
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (it.value() == systemWindowID && it.key().startsWith(prefix))
            return it.key().mid(prefix.size());
    }
    return std::nullopt;
}

void DiaWindowMappingCache::store(qint32 ownerPID, const QString& diaWindowID, quint32 systemWindowID)
{
    const std::lock_guard guard(m_lock);
    m_values.insert(key(ownerPID, diaWindowID), systemWindowID);
}

void DiaWindowMappingCache::remove(qint32 ownerPID, const QSet<quint32>& validWindowIDs)
{
    const std::lock_guard guard(m_lock);
    const QString prefix = diaMappingProcessPrefix(ownerPID);
    for (auto it = m_values.begin(); it != m_values.end();) {
        if (it.key().startsWith(prefix) && !validWindowIDs.contains(it.value()))
            it = m_values.erase(it);
        else
            ++it;
    }
}

QMap<QString, quint32> DiaWindowMappingCache::entries() const
{
    const std::lock_guard guard(m_lock);
    return m_values;
}

} // namespace quaymark
