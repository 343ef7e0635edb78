#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <mutex>

namespace quaymark::platform {

// Listeners keyed by a topic (a device, or empty for the default device), with ids; any thread.
class ListenerTable {
public:
    quint64 add(const QString& topic, std::function<void()> listener)
    {
        std::lock_guard lock(m_lock);
        m_entries.append({++m_lastID, topic, std::move(listener)});
        return m_lastID;
    }
    void remove(quint64 id)
    {
        std::lock_guard lock(m_lock);
        m_entries.removeIf([id](const Entry& entry) { return entry.id == id; });
    }
    // Calls the topic's listeners outside the lock.
    void notify(const QString& topic) const
    {
        QList<std::function<void()>> listeners;
        {
            std::lock_guard lock(m_lock);
            for (const Entry& entry : m_entries)
                if (entry.topic == topic)
                    listeners.append(entry.listener);
        }
        for (const auto& listener : listeners)
            listener();
    }
    QList<QString> topics() const
    {
        std::lock_guard lock(m_lock);
        QList<QString> result;
        for (const Entry& entry : m_entries)
            result.append(entry.topic);
        return result;
    }

private:
    struct Entry {
        quint64 id;
        QString topic;
        std::function<void()> listener;
    };
    mutable std::mutex m_lock;
    QList<Entry> m_entries;
    quint64 m_lastID = 0;
};

} // namespace quaymark::platform
