#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <utility>

namespace quaymark::testing {

// The threads of this process that carry a name (the system cuts a thread's name to 15 bytes), and
// the threads seen. A listing of /proc/self/task can miss a thread while others end beside it.
struct NamedThreads {
    QStringList tasks;
    int named = 0;
};

inline NamedThreads namedThreads(const QByteArray& name)
{
    NamedThreads seen;
    seen.tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& task : std::as_const(seen.tasks)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++seen.named;
    }
    return seen;
}

inline int threadsNamed(const QByteArray& name)
{
    return namedThreads(name).named;
}

// A finished thread is listed until it has quite gone: waits, bounded, until none has the name in
// two listings in a row that saw the same threads.
inline int threadsNamedOnceGone(const QByteArray& name)
{
    QDeadlineTimer gone(30000);
    NamedThreads last = namedThreads(name);
    for (;;) {
        const NamedThreads now = namedThreads(name);
        if ((now.named == 0 && last.named == 0 && now.tasks == last.tasks) || gone.hasExpired())
            return std::max(now.named, last.named);
        last = now;
        QThread::msleep(5);
    }
}

} // namespace quaymark::testing
