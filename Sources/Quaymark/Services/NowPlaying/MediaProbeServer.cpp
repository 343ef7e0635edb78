#include "Services/NowPlaying/MediaProbeServer.hpp"

#include "Foundation/SerialQueue.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quaymark {

namespace {

constexpr qsizetype readChunk = 65536;

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

std::vector<QByteArray> probeEnvironment(const QList<std::pair<QByteArray, QByteArray>>& overrides)
{
    std::vector<QByteArray> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const QByteArray text(*entry);
        const bool replaced = std::any_of(overrides.begin(), overrides.end(), [&](const auto& o) {
            return text.startsWith(o.first + '=');
        });
        if (!replaced)
            entries.push_back(text);
    }
    for (const auto& [name, value] : overrides) {
        if (!value.isNull())
            entries.push_back(name + '=' + value);
    }
    return entries;
}

MediaProbeServer::MediaProbeServer(Options options, std::shared_ptr<SerialQueue> queue, const Clock& clock)
    : m_options(std::move(options))
    , m_queue(std::move(queue))
    , m_clock(clock)
{
}

MediaProbeServer::~MediaProbeServer()
{
    // Unlike a plain release, the child goes with its server: no probe outlives the program.
    stop();
}

void MediaProbeServer::ignoreBrokenPipe()
{
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

bool MediaProbeServer::isRunning() const
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    const pid_t reaped = ::waitpid(m_pid, &status, WNOHANG);
    if (reaped == 0)
        return true;
    // Reaped (or not ours any more): the id must never be signalled again.
    const_cast<MediaProbeServer*>(this)->m_pid = -1;
    return false;
}

std::optional<QByteArray> MediaProbeServer::request(const QString& line)
{
    stopIfIdle();
    if (!startIfNeeded())
        return std::nullopt;
    m_lastRequest = m_clock.monotonic();
    std::optional<QByteArray> answer;
    if (!writeLine(line.toUtf8())) {
        stop();
    } else {
        answer = readResponse(m_hasAnswered ? m_options.warmResponseTimeout : m_options.coldResponseTimeout);
        if (answer)
            m_hasAnswered = true;
        else
            stop();
    }
    m_lastRequest = m_clock.monotonic();
    return answer;
}

void MediaProbeServer::stopIfIdle()
{
    if (m_pid > 0 && m_lastRequest && m_clock.monotonic() - *m_lastRequest >= m_options.idleTime)
        stop();
}

bool MediaProbeServer::startIfNeeded()
{
    if (isRunning())
        return true;
    stop();
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    if (::pipe2(toChild, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        closeFd(toChild[0]);
        closeFd(toChild[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const QByteArray executable = m_options.executable.toLocal8Bit();
    std::vector<QByteArray> argumentBytes{executable};
    for (const QString& argument : m_options.arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> environmentBytes = probeEnvironment(m_options.environment);
    std::vector<char*> envp;
    for (QByteArray& entry : environmentBytes)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, executable.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    closeFd(toChild[0]);
    closeFd(fromChild[1]);
    if (spawned != 0) {
        closeFd(toChild[1]);
        closeFd(fromChild[0]);
        return false;
    }
    m_pid = pid;
    m_input = toChild[1];
    m_output = fromChild[0];
    ::fcntl(m_output, F_SETFL, ::fcntl(m_output, F_GETFL) | O_NONBLOCK);
    m_buffer.clear();
    m_hasAnswered = false;
    startWatcher();
    return true;
}

bool MediaProbeServer::writeLine(const QByteArray& bytes)
{
    const QByteArray line = bytes + '\n';
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t count = ::write(m_input, line.constData() + written, static_cast<size_t>(line.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

bool MediaProbeServer::readAvailable()
{
    char chunk[readChunk];
    while (true) {
        const ssize_t count = ::read(m_output, chunk, sizeof chunk);
        if (count > 0) {
            m_buffer.append(chunk, count);
            // A line without end past the cap: the child is misbehaving.
            if (m_buffer.size() > m_options.maximumLineLength && m_buffer.indexOf('\n') < 0)
                return false;
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return true;
        return false;
    }
}

std::optional<QByteArray> MediaProbeServer::nextLine()
{
    while (true) {
        const qsizetype feed = m_buffer.indexOf('\n');
        if (feed < 0)
            return std::nullopt;
        QByteArray line = m_buffer.left(feed);
        m_buffer.remove(0, feed + 1);
        if (line.startsWith('!')) {
            if (m_options.onEvent)
                m_options.onEvent();
            continue;
        }
        return line;
    }
}

std::optional<QByteArray> MediaProbeServer::readResponse(double timeout)
{
    if (m_output < 0)
        return std::nullopt;
    using SteadyClock = std::chrono::steady_clock;
    const auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(timeout));
    while (true) {
        if (auto line = nextLine())
            return line;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0)
            return std::nullopt;
        pollfd ready{m_output, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return std::nullopt;
        if (!readAvailable()) {
            // End of output: a complete answer that came with it still counts.
            if (auto line = nextLine())
                return line;
            return std::nullopt;
        }
    }
}

bool MediaProbeServer::waitForExit(pid_t pid, std::chrono::milliseconds timeout)
{
    int status = 0;
    // The process's descriptor becomes readable when it ends: one wake, however long it takes.
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (handle >= 0) {
        ++m_exitLooks;
        bool reaped = ::waitpid(pid, &status, WNOHANG) != 0;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!reaped) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd watched{handle, POLLIN, 0};
            const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            ++m_exitLooks;
            reaped = ::waitpid(pid, &status, WNOHANG) != 0;
            break;
        }
        ::close(handle);
        return reaped;
    }
    // Without process descriptors: a look every 10 ms.
    for (auto waited = std::chrono::milliseconds(0); waited < timeout; waited += std::chrono::milliseconds(10)) {
        ++m_exitLooks;
        if (::waitpid(pid, &status, WNOHANG) != 0)
            return true;
        ::usleep(10'000);
    }
    return false;
}

void MediaProbeServer::stop()
{
    ++m_generation;
    stopWatcher();
    closeFd(m_input);
    if (m_pid > 0) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == 0) {
            ::kill(m_pid, SIGTERM);
            // A probe ends at once on the signal; one that does not is killed after a second.
            bool reaped = waitForExit(m_pid, std::chrono::seconds(1));
            if (!reaped) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
            }
        }
    }
    m_pid = -1;
    closeFd(m_output);
    m_buffer.clear();
    m_hasAnswered = false;
}

void MediaProbeServer::startWatcher()
{
    if (::pipe2(m_wakePipe, O_CLOEXEC) != 0)
        return;
    {
        std::lock_guard lock(m_watchMutex);
        m_drainPending = false;
    }
    const int output = m_output;
    const int wake = m_wakePipe[0];
    const quint64 generation = m_generation.load();
    std::weak_ptr<MediaProbeServer> weak = weak_from_this();
    m_watcher = std::thread([this, output, wake, generation, weak] {
        while (true) {
            pollfd fds[2] = {{output, POLLIN, 0}, {wake, POLLIN, 0}};
            const int polled = ::poll(fds, 2, -1);
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled < 0 || fds[1].revents != 0)
                return;
            if (fds[0].revents == 0)
                continue;
            std::unique_lock lock(m_watchMutex);
            if (m_generation.load() != generation)
                return;
            m_drainPending = true;
            m_queue->async([weak, generation] {
                if (auto server = weak.lock())
                    server->drainBetweenRequests(generation);
            });
            m_watchWake.wait(lock, [&] { return !m_drainPending || m_generation.load() != generation; });
            if (m_generation.load() != generation)
                return;
        }
    });
}

void MediaProbeServer::stopWatcher()
{
    if (m_watcher.joinable()) {
        {
            std::lock_guard lock(m_watchMutex);
            m_watchWake.notify_all();
        }
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(m_wakePipe[1], &byte, 1);
        m_watcher.join();
    }
    closeFd(m_wakePipe[0]);
    closeFd(m_wakePipe[1]);
}

void MediaProbeServer::drainBetweenRequests(quint64 generation)
{
    if (generation != m_generation.load())
        return;
    if (!readAvailable()) {
        stop();
        return;
    }
    // Events reach onEvent inside nextLine; a stray answer line between requests is dropped.
    while (nextLine()) {
    }
    std::lock_guard lock(m_watchMutex);
    m_drainPending = false;
    m_watchWake.notify_all();
}

} // namespace quaymark
