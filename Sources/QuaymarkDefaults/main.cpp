// quaymark-defaults: reads and changes the simulated system's preference domains (the files under
// $QUAYMARK_PREFERENCES_ROOT or the default root), as scripts and the program's children need.

#include "Platform/System/FilePreferenceDomains.hpp"
#include "Platform/System/PreferenceDefaultsCommand.hpp"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    quaymark::platform::FilePreferenceDomains domains(quaymark::platform::FilePreferenceDomains::defaultRoot());
    const auto outcome = quaymark::platform::PreferenceDefaultsCommand::run(arguments, domains);
    std::fputs(outcome.standardOutput.toUtf8().constData(), stdout);
    std::fputs(outcome.standardError.toUtf8().constData(), stderr);
    return outcome.status;
}
