#pragma once

#include <QMap>
#include <QSet>
#include <QString>

#include <mutex>
#include <optional>

namespace quaymark {

// Which window-server window each Dia window was last paired with, per Dia process. Shared by
// the copies of one Dia service; every operation holds the cache's own lock for its duration and
// never longer. No size limit: an entry goes when a lookup finds its window gone or a prune of its
// process drops it, so it grows only with the Dia windows that are open.
class DiaWindowMappingCache {
public:
    // The stored window when it is still among the valid ones; a stale entry is forgotten.
    std::optional<quint32> value(qint32 ownerPID, const QString& diaWindowID, const QSet<quint32>& validWindowIDs);
    // The Dia window paired with a window-server window that is among the valid ones.
    std::optional<QString> diaWindowID(qint32 ownerPID, quint32 systemWindowID, const QSet<quint32>& validWindowIDs) const;
    void store(qint32 ownerPID, const QString& diaWindowID, quint32 systemWindowID);
    // Drops this process's entries whose window is not among the valid ones.
    void remove(qint32 ownerPID, const QSet<quint32>& validWindowIDs);

    // Every entry, keyed "<pid>:<Dia window id>".
    QMap<QString, quint32> entries() const;

    static QString key(qint32 ownerPID, const QString& diaWindowID);

private:
    mutable std::mutex m_lock;
    QMap<QString, quint32> m_values;
};

} // namespace quaymark
