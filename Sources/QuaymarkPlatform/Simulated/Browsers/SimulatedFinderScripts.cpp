// The simulated answers of Finder to the scripts the program sends it.

#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include <cmath>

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

// The folder of the Finder window found by its name and frame; Finder must already run (the
// window is one of its own).
ScriptResult windowFolder(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* finder = desktop.installedApplication(kFinder);
    if (!finder || !finder->isRunning)
        return QString();
    const QString title = request.parameters.value(QStringLiteral("title")).toString();
    const auto edge = [&](const char* name) { return request.parameters.value(QLatin1String(name)).toDouble(); };
    const double wanted[] = {edge("left"), edge("top"), edge("right"), edge("bottom")};
    const auto near = [](double a, double b) { return std::abs(a - b) < 12.0; };
    const SimulatedWindow* best = nullptr;
    QList<const SimulatedWindow*> finderWindows;
    for (const auto* window : desktop.windowsOf(finder->info.pid)) {
        if (window->layer == 0)
            finderWindows.append(window);
    }
    for (const auto* window : finderWindows) {
        if (window->title != title)
            continue;
        if (!best)
            best = window;
        const QRectF& b = window->bounds;
        if (near(b.left(), wanted[0]) && near(b.top(), wanted[1]) && near(b.right(), wanted[2]) && near(b.bottom(), wanted[3])) {
            best = window;
            break;
        }
    }
    if (!best && finderWindows.size() == 1)
        best = finderWindows.front();
    if (best)
        return best->folderPath + QLatin1Char('\n');
    return QString();
}

} // namespace

void registerFinderScriptOperations(SimulatedScriptRunner& runner)
{
    runner.registerOperation(ScriptOperation::finderNewWindow, &newWindow);
    runner.registerOperation(ScriptOperation::finderCloseEveryWindow, &closeEveryWindow);
    runner.registerOperation(ScriptOperation::finderWindowFolder, &windowFolder);
}

} // namespace quaymark::platform
