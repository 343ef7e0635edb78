// The simulated answers of Finder to the scripts the program sends it.

#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedScriptRunner.hpp"

namespace quaymark::platform {

namespace {

const QString kFinder = QStringLiteral("com.apple.finder");

// "tell application" starts Finder when it does not run.
std::optional<qint32> finderPid(SimulatedDesktop& desktop)
{
    const auto* finder = desktop.installedApplication(kFinder);
    if (!finder)
        return std::nullopt;
    if (finder->isRunning)
        return finder->info.pid;
    return desktop.launch(kFinder, false, false);
}

// "activate" then "make new Finder window": the interpreter prints the new window's reference.
ScriptResult newWindow(SimulatedDesktop& desktop, const ScriptRequest&)
{
    const auto pid = finderPid(desktop);
    if (!pid)
        return std::unexpected(ScriptError{ScriptErrorKind::ExitStatus, 1,
                                           QStringLiteral("execution error: Finder got an error: Can’t make new Finder window. (-10000)")});
    desktop.activate(*pid);
    SimulatedWindow window;
    window.ownerPid = *pid;
    window.title = QStringLiteral("Recents");
    const auto number = desktop.openWindow(std::move(window));
    if (!number)
        return std::unexpected(ScriptError{ScriptErrorKind::ExitStatus, 1,
                                           QStringLiteral("execution error: Finder got an error: Can’t make new Finder window. (-10000)")});
    return QStringLiteral("Finder window id %1\n").arg(*number);
}

// "close every Finder window": nothing is printed.
ScriptResult closeEveryWindow(SimulatedDesktop& desktop, const ScriptRequest&)
{
    const auto pid = finderPid(desktop);
    if (!pid)
        return QString();
    QList<quint32> numbers;
    for (const auto* window : desktop.windowsOf(*pid)) {
        if (window->layer == 0)
            numbers.append(window->number);
    }
    for (quint32 number : numbers)
        desktop.closeWindow(number);
    return QString();
}

} // namespace

void registerFinderScriptOperations(SimulatedScriptRunner& runner)
{
    runner.registerOperation(ScriptOperation::finderNewWindow, &newWindow);
    runner.registerOperation(ScriptOperation::finderCloseEveryWindow, &closeEveryWindow);
}

} // namespace quaymark::platform
