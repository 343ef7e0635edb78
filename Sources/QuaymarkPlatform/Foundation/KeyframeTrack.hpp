#pragma once

#include <QList>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quaymark {

// Values met at key times (fractions 0...1 of an animation) with linear interpolation between
// them; without key times the values are evenly spaced from 0 to 1. `Blend` mixes two values by a
// fraction (a + (b - a) * f for numbers).
template <typename T>
class KeyframeTrack {
public:
    using Blend = std::function<T(const T&, const T&, double)>;

    KeyframeTrack() = default;
    explicit KeyframeTrack(QList<T> values, QList<double> keyTimes = {}, Blend blend = defaultBlend())
        : m_values(std::move(values)), m_keyTimes(std::move(keyTimes)), m_blend(std::move(blend))
    {
        if (m_keyTimes.size() != m_values.size())
            m_keyTimes.clear();
    }

    bool isEmpty() const { return m_values.isEmpty(); }
    const QList<T>& values() const { return m_values; }

    // t is clamped to 0...1 (not a number counts as 0); an empty track gives T().
    T value(double t) const
    {
        const qsizetype n = m_values.size();
        if (n == 0)
            return T();
        if (n == 1)
            return m_values.front();
        t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
        if (m_keyTimes.isEmpty()) {
            const double x = t * double(n - 1);
            const qsizetype i = std::min<qsizetype>(qsizetype(x), n - 1);
            const qsizetype j = std::min<qsizetype>(i + 1, n - 1);
            return m_blend(m_values[i], m_values[j], x - double(i));
        }
        if (t <= m_keyTimes.front())
            return m_values.front();
        for (qsizetype j = 1; j < n; ++j) {
            if (t <= m_keyTimes[j]) {
                const double span = m_keyTimes[j] - m_keyTimes[j - 1];
                const double f = span > 0 ? (t - m_keyTimes[j - 1]) / span : 1;
                return m_blend(m_values[j - 1], m_values[j], f);
            }
        }
        return m_values.back();
    }

    static Blend defaultBlend()
    {
        return [](const T& a, const T& b, double f) { return T(a + (b - a) * f); };
    }

private:
    QList<T> m_values;
    QList<double> m_keyTimes;
    Blend m_blend = defaultBlend();
};

} // namespace quaymark
