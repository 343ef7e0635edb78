#include "Processes/DetachedWatchdogProcess.hpp"
#include "Foundation/ExecStrings.hpp"
#include "Foundation/NativePath.hpp"

#include <QFile>
#include <QProcessEnvironment>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quaymark {

namespace {

void closeWatchdogDescriptor(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace

std::expected<DetachedWatchdogProcess, QString> DetachedWatchdogProcess::start(const QString& program, const QStringList& arguments,
                                                                               const std::optional<QStringList>& environment)
{
    if (program.isEmpty() || !program.startsWith(QLatin1Char('/')))
        return std::unexpected(QStringLiteral("not an absolute program path"));
    const ExecStrings argv(QStringList{program} + arguments);
    const ExecStrings envp(environment ? *environment : QProcessEnvironment::systemEnvironment().toStringList());
    const QByteArray path = NativePath::toNative(program);

    int stream[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stream) != 0)
        return std::unexpected(QString::fromLocal8Bit(std::strerror(errno)));
    int status[2] = {-1, -1};
    if (::pipe2(status, O_CLOEXEC) != 0) {
        const int error = errno;
        closeWatchdogDescriptor(stream[0]);
        closeWatchdogDescriptor(stream[1]);
        return std::unexpected(QString::fromLocal8Bit(std::strerror(error)));
    }
    const int nullDevice = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // The watchdog only reads: its end cannot write back into this process.
    ::shutdown(stream[1], SHUT_WR);

    const pid_t middle = ::fork();
    if (middle == 0) {
        // Only async-signal-safe calls from here on.
        const pid_t child = ::fork();
        if (child != 0)
            ::_exit(child < 0 ? 1 : 0);
        ::setsid();
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(stream[1], STDIN_FILENO);
        if (nullDevice >= 0) {
            ::dup2(nullDevice, STDOUT_FILENO);
            ::dup2(nullDevice, STDERR_FILENO);
        }
        ::execve(path.constData(), argv.pointers.data(), envp.pointers.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(status[1], &error, sizeof error);
        ::_exit(127);
    }
    closeWatchdogDescriptor(nullDevice);
    closeWatchdogDescriptor(stream[1]);
    closeWatchdogDescriptor(status[1]);
    if (middle < 0) {
        const int error = errno;
        closeWatchdogDescriptor(stream[0]);
        closeWatchdogDescriptor(status[0]);
        return std::unexpected(QString::fromLocal8Bit(std::strerror(error)));
    }
    int middleStatus = 0;
    while (::waitpid(middle, &middleStatus, 0) < 0 && errno == EINTR) {
    }
    // End of the status pipe without bytes: the program was executed.
    int childError = 0;
    ssize_t got = 0;
    do {
        got = ::read(status[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    closeWatchdogDescriptor(status[0]);
    if (!WIFEXITED(middleStatus) || WEXITSTATUS(middleStatus) != 0) {
        closeWatchdogDescriptor(stream[0]);
        return std::unexpected(QStringLiteral("the child could not be made"));
    }
    if (got > 0) {
        closeWatchdogDescriptor(stream[0]);
        return std::unexpected(QString::fromLocal8Bit(std::strerror(childError)));
    }
    return DetachedWatchdogProcess(stream[0]);
}

DetachedWatchdogProcess::DetachedWatchdogProcess(DetachedWatchdogProcess&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

DetachedWatchdogProcess& DetachedWatchdogProcess::operator=(DetachedWatchdogProcess&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

DetachedWatchdogProcess::~DetachedWatchdogProcess()
{
    close();
}

bool DetachedWatchdogProcess::write(const QByteArray& bytes)
{
    qsizetype offset = 0;
    while (m_fd >= 0 && offset < bytes.size()) {
        const ssize_t sent = ::send(m_fd, bytes.constData() + offset, static_cast<size_t>(bytes.size() - offset), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        offset += sent;
    }
    return m_fd >= 0;
}

void DetachedWatchdogProcess::close()
{
    closeWatchdogDescriptor(std::exchange(m_fd, -1));
}

} // namespace quaymark
