#include "App/QuaymarkTerminationSignals.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quaymark {

namespace {

int signalPipe[2] = {-1, -1};
constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int number)
{
    const char byte = char(number);
    // Only async-signal-safe work here: the signal's number in one byte for the main loop.
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

QLatin1String signalName(int number)
{
    switch (number) {
    case SIGTERM:
        return QLatin1String("SIGTERM");
    case SIGINT:
        return QLatin1String("SIGINT");
    case SIGHUP:
        return QLatin1String("SIGHUP");
    }
    return QLatin1String("a signal");
}

} // namespace

QuaymarkTerminationSignals::QuaymarkTerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        ssize_t count = 0;
        int number = 0;
        while ((count = ::read(signalPipe[1], buffer, sizeof buffer)) > 0)
            number = buffer[count - 1];
        // Written before the shutdown writes what is pending, so the log says how the program ended.
        if (!m_received)
            QuaymarkDiagnostics::info(QStringLiteral("Termination requested by %1").arg(signalName(number)));
        // Heard in a loop of the start-up's own, before the main loop runs, the quit is lost:
        // main asks again, and the loop ends on requested().
        m_received = true;
        QCoreApplication::quit();
        Q_EMIT requested();
    });
    for (const int number : handledSignals) {
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(number, &action, nullptr);
    }
}

QuaymarkTerminationSignals::~QuaymarkTerminationSignals()
{
    for (const int number : handledSignals)
        std::signal(number, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    for (int& fd : signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace quaymark
