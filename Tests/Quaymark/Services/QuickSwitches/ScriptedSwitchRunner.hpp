#pragma once

#include "Platform/Accessibility/ScriptRunner.hpp"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace quaymark::quick_switch_test {

// Answers the quick switches' scripts by operation: a set answer or error, and optionally held
// until the test releases that operation.
class ScriptedSwitchRunner final : public platform::ScriptRunner {
public:
    QCoro::Task<platform::ScriptResult> run(platform::ScriptRequest request) override
    {
        requests.append(request);
        const QString operation = request.operation;
        if (m_holds.contains(operation)) {
            QFuture<void> released = m_holds.value(operation)->future();
            co_await released;
        }
        co_return answers.value(operation, QStringLiteral("\n"));
    }

    // Requests of that operation so far.
    int count(const QString& operation) const
    {
        int n = 0;
        for (const auto& request : requests)
            n += request.operation == operation ? 1 : 0;
        return n;
    }
    void hold(const QString& operation)
    {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        m_holds.insert(operation, promise);
    }
    void release(const QString& operation)
    {
        if (const auto promise = m_holds.take(operation))
            promise->finish();
    }

    QHash<QString, platform::ScriptResult> answers;
    QList<platform::ScriptRequest> requests;

private:
    QHash<QString, std::shared_ptr<QPromise<void>>> m_holds;
};

} // namespace quaymark::quick_switch_test
