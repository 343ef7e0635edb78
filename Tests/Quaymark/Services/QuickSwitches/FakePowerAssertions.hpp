#pragma once

#include "Services/QuickSwitches/PowerAssertionSession.hpp"

#include <QObject>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace quaymark::power_assertion_test {


// A stand-in for the system's assertions: grants identifiers counting from 100, refuses a kind
// with its code, and may hold every answer until opened.
class FakeAssertions : public QObject {
    Q_OBJECT
public:
    std::optional<qint32> refuseSystem;
    std::optional<qint32> refuseDisplay;
    bool waits = false;
    std::vector<std::pair<PowerAssertionSession::Kind, QString>> created;
    std::vector<quint32> released;
    quint32 nextID = 100;

    PowerAssertionSession session()
    {
        return PowerAssertionSession(
            [this](PowerAssertionSession::Kind kind, QString reason) -> QCoro::Task<PowerAssertionSession::CreationResult> {
                if (waits)
                    co_await qCoro(this, &FakeAssertions::opened);
                created.emplace_back(kind, reason);
                const std::optional<qint32> refusal = kind == PowerAssertionSession::Kind::systemSleep ? refuseSystem : refuseDisplay;
                if (refusal)
                    co_return std::unexpected(*refusal);
                co_return nextID++;
            },
            [this](quint32 id) { released.push_back(id); });
    }
    std::vector<quint32> held() const
    {
        std::vector<quint32> ids;
        for (quint32 id = 100; id < nextID; ++id)
            if (std::find(released.begin(), released.end(), id) == released.end())
                ids.push_back(id);
        return ids;
    }

Q_SIGNALS:
    void opened();
};

} // namespace quaymark::power_assertion_test
