// The Dock watchdog test's child: hides the Dock through the service, says so, then waits to be killed.
//   DockWatchdogParent <runtime.json> <preference tool> <restart program> <preferences root>
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/SystemDock/SystemDockService.hpp"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <cstdio>

#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5)
        return 2;
    quaymark::QuaymarkRuntimeStore runtime(arguments.at(1));
    quaymark::SystemDockService::Environment environment;
    environment.runtime = &runtime;
    environment.tools = {arguments.at(2), arguments.at(3), QStringLiteral("Dock")};
    QProcessEnvironment children = QProcessEnvironment::systemEnvironment();
    children.insert(QStringLiteral("QUAYMARK_PREFERENCES_ROOT"), arguments.at(4));
    environment.toolEnvironment = children.toStringList();
    quaymark::SystemDockService service(environment);
    const bool hidden = service.disableSystemDock();
    std::printf(hidden ? "hidden\n" : "failed\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
