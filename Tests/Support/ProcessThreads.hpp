#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace quaymark::testing {

// The threads of this process that carry a name (the system cuts a thread's name to 15 bytes).
inline int threadsNamed(const QByteArray& name)
{
    int count = 0;
    for (const QFileInfo& task : QDir(QStringLiteral("/proc/self/task")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(task.filePath() + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++count;
    }
    return count;
}

// A finished thread is listed until it has quite gone: waits, bounded, until none has the name.
inline int threadsNamedOnceGone(const QByteArray& name)
{
    QDeadlineTimer gone(30000);
    while (threadsNamed(name) != 0 && !gone.hasExpired())
        QThread::msleep(5);
    return threadsNamed(name);
}

} // namespace quaymark::testing
