#pragma once

#include <QList>

namespace quaymark {

// A record of what happened that keeps only the newest entries: past its limit the oldest goes.
template <typename T>
class RecentRecords {
public:
    explicit RecentRecords(qsizetype limit) : m_limit(limit) {}

    void append(T value)
    {
        if (m_items.size() >= m_limit)
            m_items.removeFirst();
        m_items.append(std::move(value));
    }
    void clear() { m_items.clear(); }
    const QList<T>& items() const { return m_items; }
    qsizetype limit() const { return m_limit; }

private:
    qsizetype m_limit;
    QList<T> m_items;
};

} // namespace quaymark
