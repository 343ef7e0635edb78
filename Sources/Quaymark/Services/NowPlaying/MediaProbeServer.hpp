#pragma once

#include "Foundation/Clock.hpp"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace quaymark {

class SerialQueue;

// One persistent probe child speaking the line protocol: a request line goes to its standard
// input, the next non-event line of its standard output is the answer. Lines starting with "!"
// are events and go to onEvent. The child is started on demand and stopped on any failure or
// after idleTime without requests. Confined to its queue: request and stopIfIdle must be called
// there, and onEvent is called there.
// The child's environment: the program's own with the given variables set (a null value removes one).
std::vector<QByteArray> probeEnvironment(const QList<std::pair<QByteArray, QByteArray>>& overrides);

class MediaProbeServer : public std::enable_shared_from_this<MediaProbeServer> {
public:
    // A child with no request for this long is stopped.
    static constexpr Duration defaultIdleTime = std::chrono::seconds(180);

    struct Options {
        QString executable;
        QStringList arguments;
        // Set in (or, with a null value, removed from) the program's own environment.
        QList<std::pair<QByteArray, QByteArray>> environment;
        double coldResponseTimeout = 3.0;
        double warmResponseTimeout = 5.0;
        Duration idleTime = defaultIdleTime;
        // An answer or event line longer than this stops the child.
        qsizetype maximumLineLength = 8 * 1024 * 1024;
        std::function<void()> onEvent;
    };

    MediaProbeServer(Options options, std::shared_ptr<SerialQueue> queue, const Clock& clock);
    ~MediaProbeServer();
    MediaProbeServer(const MediaProbeServer&) = delete;
    MediaProbeServer& operator=(const MediaProbeServer&) = delete;

    // The answer line without its line feed, or nothing. Blocks the queue while it waits.
    std::optional<QByteArray> request(const QString& line);
    // Stops the child when the last request is idleTime ago (by the injected clock).
    void stopIfIdle();
    void stop();

    bool isRunning() const;
    pid_t childProcess() const { return m_pid; }
    bool hasAnswered() const { return m_hasAnswered; }
    // How many times stop() looked whether a signalled child had ended (for tests).
    quint64 exitLooks() const { return m_exitLooks; }

    // Ignores the broken-pipe signal in the whole program: writing to a child that has gone
    // yields an error instead of ending the program. Idempotent.
    static void ignoreBrokenPipe();

private:
    bool startIfNeeded();
    // Reaps the child once it ends, waiting at most `timeout`; whether it was reaped.
    bool waitForExit(pid_t pid, std::chrono::milliseconds timeout);
    bool writeLine(const QByteArray& bytes);
    std::optional<QByteArray> readResponse(double timeout);
    // Reads what is waiting; false at end of output, on a read error, or past the line cap.
    bool readAvailable();
    std::optional<QByteArray> nextLine();
    void startWatcher();
    void stopWatcher();
    void drainBetweenRequests(quint64 generation);

    Options m_options;
    std::shared_ptr<SerialQueue> m_queue;
    const Clock& m_clock;
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    QByteArray m_buffer;
    bool m_hasAnswered = false;
    quint64 m_exitLooks = 0;
    std::optional<Duration> m_lastRequest;

    // The watcher thread waits for output between requests and hands the reading to the queue.
    std::thread m_watcher;
    int m_wakePipe[2] = {-1, -1};
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    bool m_drainPending = false;
    std::atomic<quint64> m_generation{0};
};

} // namespace quaymark
