#pragma once

#include <QList>
#include <QObject>

#include <tuple>
#include <type_traits>

// Records every emission of one signal with its arguments.
template <typename... Args>
class SignalLog {
public:
    using Call = std::tuple<std::decay_t<Args>...>;

    template <typename Sender, typename Signal>
    SignalLog(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_context, [this](const std::decay_t<Args>&... args) { m_calls.append(Call(args...)); });
    }

    int count() const { return int(m_calls.size()); }
    const Call& at(int index) const { return m_calls.at(index); }
    void clear() { m_calls.clear(); }

private:
    QObject m_context;
    QList<Call> m_calls;
};
