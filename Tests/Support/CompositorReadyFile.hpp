#pragma once
// A test compositor's session writes "NAME=value" lines into a ready file once it is up; this
// waits for that file while the compositor runs and reads it.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QString>

#include <expected>

namespace quaymark::testing {

// The file's variables, or why there are none (the log's end when the compositor never came up).
inline std::expected<QHash<QByteArray, QByteArray>, QString> waitForCompositorReadyFile(
    QProcess& compositor, const QString& readyFile, const QString& logFile, const QString& name, int deadlineMilliseconds)
{
    const QDeadlineTimer deadline(deadlineMilliseconds);
    while (!QFile::exists(readyFile) && compositor.state() == QProcess::Running && !deadline.hasExpired())
        compositor.waitForFinished(50); // returns when the compositor ends, else after the slice
    QFile written(readyFile);
    if (!written.open(QIODevice::ReadOnly)) {
        QFile log(logFile);
        (void)log.open(QIODevice::ReadOnly);
        return std::unexpected(name + QStringLiteral(" did not come up: ") + QString::fromUtf8(log.readAll().right(2000)));
    }
    QHash<QByteArray, QByteArray> variables;
    for (const QByteArray& line : written.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            variables.insert(line.left(equals), line.mid(equals + 1));
    }
    return variables;
}

} // namespace quaymark::testing
