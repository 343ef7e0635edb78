#include "Services/AppUninstall/Scan/AppUninstallRoots.hpp"

#include "Models/StandardizedPath.hpp"

#include <QDir>
#include <QtGlobal>

namespace quaymark {

namespace {

QString xdgFolderOr(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // A relative XDG folder is ignored, as the XDG base directories say.
    return value.startsWith(QLatin1Char('/')) ? standardizedPath(value) : fallback;
}

} // namespace

AppUninstallRoots AppUninstallRoots::fromEnvironment()
{
    AppUninstallRoots roots = underHome(standardizedPath(QDir::homePath()));
    roots.configHome = xdgFolderOr("XDG_CONFIG_HOME", roots.configHome);
    roots.dataHome = xdgFolderOr("XDG_DATA_HOME", roots.dataHome);
    roots.cacheHome = xdgFolderOr("XDG_CACHE_HOME", roots.cacheHome);
    roots.stateHome = xdgFolderOr("XDG_STATE_HOME", roots.stateHome);
    return roots;
}

AppUninstallRoots AppUninstallRoots::underHome(const QString& home, const QString& systemRoot)
{
    AppUninstallRoots roots;
    roots.home = home;
    roots.configHome = home + QStringLiteral("/.config");
    roots.dataHome = home + QStringLiteral("/.local/share");
    roots.cacheHome = home + QStringLiteral("/.cache");
    roots.stateHome = home + QStringLiteral("/.local/state");
    roots.systemRoot = systemRoot == QStringLiteral("/") ? QString() : systemRoot;
    return roots;
}

QString AppUninstallRoots::systemRelative(const QString& path) const
{
    if (systemRoot.isEmpty())
        return path;
    if (path == systemRoot)
        return QStringLiteral("/");
    if (path.startsWith(systemRoot + QLatin1Char('/')))
        return path.mid(systemRoot.size());
    return path;
}

} // namespace quaymark
