#pragma once

#include "Foundation/SerialQueue.hpp"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace quaymark {

// Runs work on a thread pool and hands its result to the main thread (the context's thread).
// Each start under a key takes a new token; a result whose token is no longer the newest for its
// key is dropped, and so is every result once the context is gone. Start and cancel on the
// context's thread.
class PoolResult {
public:
    // Runs a job off the caller's thread; the default is the global thread pool. Tests may run
    // the job at once.
    using Runner = std::function<void(std::function<void()> job)>;

    explicit PoolResult(QObject* context) : m_context(context), m_tokens(std::make_shared<QHash<QString, quint64>>()) {}

    Runner runner;

    // The token the next start under the key gets, minus one: the newest started.
    quint64 token(const QString& key) const { return m_tokens->value(key, 0); }
    // Makes every running start under the key stale.
    void cancel(const QString& key) { ++(*m_tokens)[key]; }

    // `work` runs on the pool; `deliver` runs later on the context's thread with its result, only
    // while no newer start or cancel under the key happened. Returns the start's token.
    template <class Result>
    quint64 start(const QString& key, std::function<Result()> work, std::function<void(Result)> deliver)
    {
        const quint64 token = ++(*m_tokens)[key];
        std::weak_ptr<QHash<QString, quint64>> tokens = m_tokens;
        post<Result>(m_context, runner, std::move(work),
                     [tokens, key, token, deliver = std::move(deliver)](Result result) {
                         const std::shared_ptr<QHash<QString, quint64>> alive = tokens.lock();
                         if (alive && alive->value(key, 0) == token)
                             deliver(std::move(result));
                     });
        return token;
    }

    // Without a token: `deliver` runs with the result while the context lives.
    template <class Result>
    static void post(QObject* context, const Runner& runner, std::function<Result()> work,
                     std::function<void(Result)> deliver)
    {
        QPointer<QObject> guard(context);
        auto job = [guard, work = std::move(work), deliver = std::move(deliver)]() mutable {
            Result result = work();
            if (!guard)
                return;
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, deliver = std::move(deliver), result = std::move(result)]() mutable {
                    if (guard)
                        deliver(std::move(result));
                },
                Qt::QueuedConnection);
        };
        if (runner)
            runner(std::move(job));
        else
            SerialQueue::runConcurrently(std::move(job));
    }

private:
    QPointer<QObject> m_context;
    std::shared_ptr<QHash<QString, quint64>> m_tokens;
};

} // namespace quaymark
