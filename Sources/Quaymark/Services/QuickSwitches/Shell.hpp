#pragma once

#include "Foundation/PoolAwaitable.hpp"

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

    // The preference tool: "quaymark-defaults" beside the program.
    static QString defaultsProgram();

    static QCoro::Task<ProcessResult> run(QString program, QStringList arguments);
    // The same, blocking the calling worker thread.
    static ProcessResult runBlocking(const QString& program, const QStringList& arguments, Duration limit = timeout);

    // Readers give the fallback on every failure (missing key, tool failure, unreadable answer).
    static QCoro::Task<bool> boolDefaults(QString domain, QString key, bool defaultValue);
    // A text, blocking the calling worker thread, as the bool reader does.
    static bool readBoolDefaults(const QString& domain, const QString& key, bool defaultValue);
    static QString readStringDefaults(const QString& domain, const QString& key, const QString& defaultValue);
    static QCoro::Task<std::expected<void, VeroVavoroError>> writeBoolDefaults(QString domain, QString key, bool value);

    // "1", "true", "yes" and "0", "false", "no", blanks and letter case aside; anything else none.
    static std::optional<bool> parseBool(const QString& text);

    // A job on the shared pool at the quick switches' priority (see PoolAwaitable).
    template <typename R>
    class PoolJob : public PoolAwaitable<R> {
    public:
        explicit PoolJob(std::function<R()> job) : PoolAwaitable<R>(std::move(job), priority) {}
    };
};

} // namespace quaymark
