#pragma once

#include <QList>

namespace quaymark {

// A record of what happened that keeps only the newest entries: past its limit the oldest goes.
// Given a weight (what an entry holds, in bytes), the oldest also go while the entries together
// weigh more than the weight limit; the newest entry always stays, whole.
template <typename T>
class RecentRecords {
public:
    using Weight = qsizetype (*)(const T&);

    explicit RecentRecords(qsizetype limit, qsizetype weightLimit = 0, Weight weight = nullptr)
        : m_limit(limit), m_weightLimit(weightLimit), m_weight(weight)
    {
    }

    void append(T value)
    {
        const qsizetype weight = m_weight ? m_weight(value) : 0;
        m_items.append(std::move(value));
        m_weights.append(weight);
        m_totalWeight += weight;
        while (m_items.size() > m_limit || (m_weight && m_items.size() > 1 && m_totalWeight > m_weightLimit)) {
            m_totalWeight -= m_weights.takeFirst();
            m_items.removeFirst();
        }
    }
    void clear()
    {
        m_items.clear();
        m_weights.clear();
        m_totalWeight = 0;
    }
    const QList<T>& items() const { return m_items; }
    qsizetype limit() const { return m_limit; }
    // What the kept entries weigh together (0 without a weight).
    qsizetype totalWeight() const { return m_totalWeight; }

private:
    qsizetype m_limit;
    qsizetype m_weightLimit;
    Weight m_weight;
    QList<T> m_items;
    QList<qsizetype> m_weights;
    qsizetype m_totalWeight = 0;
};

} // namespace quaymark
