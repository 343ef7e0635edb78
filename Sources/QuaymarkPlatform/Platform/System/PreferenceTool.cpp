#include "Platform/System/PreferenceTool.hpp"

#include <QFileInfo>
#include <QProcessEnvironment>

namespace quaymark::platform::PreferenceTool {

namespace {

bool isExecutableTool(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isAbsolute() && info.isFile() && info.isExecutable();
}

} // namespace

QString locate(const QString& programFolder)
{
    const QString beside = programFolder + QLatin1Char('/') + QLatin1String(programName);
    if (!programFolder.isEmpty() && isExecutableTool(beside))
        return beside;
    const QString named = qEnvironmentVariable(environmentVariable);
    return isExecutableTool(named) ? named : QString();
}

QStringList environmentFor(const FilePreferenceDomains& domains)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(FilePreferenceDomains::rootEnvironmentVariable), domains.root());
    return environment.toStringList();
}

} // namespace quaymark::platform::PreferenceTool
