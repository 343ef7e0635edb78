#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Services/QuickSwitches/VeroVavoroError.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// Child processes of the quick switches and the preference tool behind them. Every child runs on
// the shared pool with a time-out (killed on expiry) while the caller only suspends.
class Shell {
public:
    // The outcome of one child: its status (1 when it could not start or ran past its time-out)
    // and its standard output followed by its standard error, as UTF-8 (empty when not UTF-8).
    struct ProcessResult {
        int status = 1;
        QString output;
    };

    static constexpr Duration timeout = seconds(20);
    // The pool priority of quick-switch work: what the user waits for.
    static constexpr int priority = 1;

    // The preference tool: "quaymark-defaults" beside the program unless overridden.
    static QString defaultsProgram();
    // Empty restores the default.
    static void setDefaultsProgram(const QString& program);

    static QCoro::Task<ProcessResult> run(QString program, QStringList arguments);
    // The same, blocking the calling worker thread.
    static ProcessResult runBlocking(const QString& program, const QStringList& arguments, Duration limit = timeout);

    // Readers give the fallback on every failure (missing key, tool failure, unreadable answer).
    static QCoro::Task<bool> boolDefaults(QString domain, QString key, bool defaultValue);
    static QCoro::Task<QString> stringDefaults(QString domain, QString key, QString defaultValue);
    static QCoro::Task<std::expected<void, VeroVavoroError>> writeBoolDefaults(QString domain, QString key, bool value);

    // "1", "true", "yes" and "0", "false", "no", blanks and letter case aside; anything else none.
    static std::optional<bool> parseBool(const QString& text);

    // Awaits a job run on the shared pool: the awaiting coroutine resumes on the main thread with
    // its result. Lighter than awaiting a future (no watcher object per wait). Name it before
    // awaiting it: no temporary in the awaited expression.
    template <typename R>
    class PoolJob {
    public:
        explicit PoolJob(std::function<R()> job) : m_job(std::move(job)) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting)
        {
            SerialQueue::runConcurrently(
                [state = m_state, job = std::move(m_job), waiting] {
                    state->emplace(job());
                    if (QCoreApplication* app = QCoreApplication::instance())
                        QMetaObject::invokeMethod(app, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
                },
                priority);
        }
        R await_resume() { return std::move(**m_state); }

    private:
        std::function<R()> m_job;
        std::shared_ptr<std::optional<R>> m_state = std::make_shared<std::optional<R>>();
    };
};

} // namespace quaymark
