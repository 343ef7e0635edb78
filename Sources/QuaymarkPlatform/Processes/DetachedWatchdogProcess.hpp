#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace quaymark {

// A child that outlives this process and watches it: its standard input is a stream whose only
// writing end this process holds (close-on-exec, so no later child inherits it), and it reads end of
// input as soon as this process ends, however it ends. Its output goes to the null device; it runs
// in a session of its own (a signal to this program's process group does not reach it) and is never
// waited for (nothing is left to reap). Moves only.
class DetachedWatchdogProcess {
public:
    // Starts `program` (an absolute path) with the arguments; environment entries "NAME=value",
    // unset: this process's. The error text says why it did not start (the program could not be
    // executed, no resources).
    static std::expected<DetachedWatchdogProcess, QString> start(const QString& program, const QStringList& arguments,
                                                                  const std::optional<QStringList>& environment = std::nullopt);

    DetachedWatchdogProcess(DetachedWatchdogProcess&& other) noexcept;
    DetachedWatchdogProcess& operator=(DetachedWatchdogProcess&& other) noexcept;
    DetachedWatchdogProcess(const DetachedWatchdogProcess&) = delete;
    DetachedWatchdogProcess& operator=(const DetachedWatchdogProcess&) = delete;
    // Closes the input: the child reads end of input.
    ~DetachedWatchdogProcess();

    // Writes all bytes; false when the input is closed or the child has gone (never a signal).
    bool write(const QByteArray& bytes);
    void close();
    bool isOpen() const { return m_fd >= 0; }

private:
    explicit DetachedWatchdogProcess(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

} // namespace quaymark
