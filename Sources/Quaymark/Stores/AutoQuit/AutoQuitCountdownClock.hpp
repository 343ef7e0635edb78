#pragma once

#include <QObject>

namespace quaymark {

// The shared beat of the auto-quit countdown lights: `tick` rises by one each second while
// countdowns run and the panel or the application drawer shows. Main thread.
class AutoQuitCountdownClock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    quint64 tick() const { return m_tick; }
    void advance()
    {
        ++m_tick;
        Q_EMIT tickChanged(m_tick);
    }

Q_SIGNALS:
    void tickChanged(quint64 tick);

private:
    quint64 m_tick = 0;
};

} // namespace quaymark
