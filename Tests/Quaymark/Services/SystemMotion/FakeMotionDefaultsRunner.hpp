#pragma once

#include "Persistence/MotionDefaultValue.hpp"
#include "Services/SystemMotion/MotionDefaultsRunning.hpp"
#include "Services/SystemMotion/ProcessMotionDefaultsRunner.hpp"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QStringList>

#include <coroutine>

namespace quaymark {

// Resumes its awaiter on a later turn of the event loop, as a background step would.
struct LaterTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

// A system of typed preferences in memory; every step takes a turn of the event loop and is logged
// ("read key", "write key", "delete key", "restart").
class FakeMotionDefaultsRunner final : public MotionDefaultsRunning {
public:
    using Key = std::pair<QString, QString>;
    QHash<Key, platform::PreferenceValue> system;
    QStringList calls;
    // Writes of these keys fail.
    QSet<QString> failingKeys;

    QCoro::Task<MotionDefaultSnapshot> read(QString domain, QString key) override
    {
        co_await LaterTurn{};
        calls.append(QStringLiteral("read ") + key);
        MotionDefaultSnapshot snapshot{domain, key, false, std::nullopt, std::nullopt};
        if (system.contains({domain, key})) {
            const MotionDefaultText text = MotionDefaultText::of(system.value({domain, key}));
            snapshot = {domain, key, true, text.rawValue, text.typeName};
        }
        co_return snapshot;
    }
    QCoro::Task<MotionDefaultsResult> write(QString domain, QString key, MotionDefaultValue value) override
    {
        co_await LaterTurn{};
        calls.append(QStringLiteral("write ") + key);
        if (failingKeys.contains(key))
            co_return std::unexpected(ProcessMotionDefaultsRunner::writeError(domain, key));
        system.insert({domain, key}, value.preferenceValue());
        co_return MotionDefaultsResult();
    }
    QCoro::Task<void> remove(QString domain, QString key) override
    {
        co_await LaterTurn{};
        calls.append(QStringLiteral("delete ") + key);
        system.remove({domain, key});
    }
    QCoro::Task<void> restartAffectedProcesses() override
    {
        co_await LaterTurn{};
        calls.append(QStringLiteral("restart"));
    }

    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& call : calls)
            n += call.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

} // namespace quaymark
