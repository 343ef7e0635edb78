#include "Simulated/Workspace/SimulatedOpenCommand.hpp"

#include "Simulated/SimulatedDesktop.hpp"

namespace quaymark::platform {

QCoro::Task<bool> SimulatedOpenCommand::start(QStringList arguments, Duration)
{
    // The simulated command finishes at once, well within any time-out.
    const auto guard = m_desktop.lock();
    m_invocations.append(arguments);
    if (!m_available)
        co_return false;
    bool fresh = false;
    QString bundlePath;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("-F"))
            fresh = true;
        else if (argument == QLatin1String("-a") && i + 1 < arguments.size())
            bundlePath = arguments.at(++i);
        else
            co_return true; // the command ran and reported its usage error
    }
    const SimulatedApplication* installed = bundlePath.isEmpty() ? nullptr : m_desktop.installedApplicationAtPath(bundlePath);
    if (!installed)
        co_return true; // "Unable to find application", after it started
    if (installed->isRunning)
        m_desktop.activate(installed->info.pid);
    else
        m_desktop.launch(installed->info.bundleIdentifier, true, !fresh);
    co_return true;
}

QList<QStringList> SimulatedOpenCommand::invocations() const
{
    const auto guard = m_desktop.lock();
    return m_invocations;
}

void SimulatedOpenCommand::setAvailable(bool available)
{
    const auto guard = m_desktop.lock();
    m_available = available;
}

} // namespace quaymark::platform
