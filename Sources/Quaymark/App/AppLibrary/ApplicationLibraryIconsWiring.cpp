#include "App/AppLibrary/ApplicationLibraryIconsWiring.hpp"

#include "Freedesktop/Applications/FreedesktopApplicationIcons.hpp"
#include "Services/AppLibrary/Icons/ApplicationIconDiskCache.hpp"
#include "Services/AppLibrary/Icons/ApplicationIconFileLoader.hpp"
#include "Services/AppLibrary/Icons/ApplicationLibraryIcons.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"

#include <QDir>
#include <QFileInfo>

namespace quaymark::ApplicationLibraryIconsWiring {

QProcessEnvironment iconEnvironment(const QuaymarkFolders& folders, const QStringList& applicationRoots)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QuaymarkFolders::Bases& bases = folders.bases();
    if (!bases.home.isEmpty())
        environment.insert(QStringLiteral("HOME"), bases.home);
    if (!bases.dataHome.isEmpty())
        environment.insert(QStringLiteral("XDG_DATA_HOME"), bases.dataHome);
    if (!bases.configHome.isEmpty())
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), bases.configHome);
    const QString dataDirsKey = QStringLiteral("XDG_DATA_DIRS");
    QStringList dataDirs = environment.value(dataDirsKey).split(u':', Qt::SkipEmptyParts);
    if (dataDirs.isEmpty())
        dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    QStringList first;
    for (const QString& root : applicationRoots) {
        const QString dataFolder = QFileInfo(QDir::cleanPath(root)).path();
        if (QDir::isAbsolutePath(root) && !dataDirs.contains(dataFolder) && !first.contains(dataFolder))
            first.append(dataFolder);
    }
    if (!first.isEmpty())
        environment.insert(dataDirsKey, (first + dataDirs).join(u':'));
    return environment;
}

std::unique_ptr<ApplicationLibraryIcons> make(const QuaymarkFolders& folders, Scheduler& scheduler,
                                              const QStringList& applicationRoots)
{
    auto icons = std::make_shared<platform::FreedesktopApplicationIcons>(iconEnvironment(folders, applicationRoots),
                                                                          platform::FreedesktopIconThemeName::readWithGsettings,
                                                                          scheduler.clock());
    auto loader = std::make_shared<ApplicationIconFileLoader>(std::move(icons),
                                                              ApplicationIconDiskCache(ApplicationIconDiskCache::folderIn(folders)));
    return std::make_unique<ApplicationLibraryIcons>(std::move(loader), scheduler);
}

void join(ApplicationLibraryService& library, ApplicationLibraryIcons& icons)
{
    ApplicationLibraryService::IconHooks hooks;
    hooks.iconLoadingReset = [&icons](quint64) { icons.catalogueRefreshStarted(); };
    hooks.preloadIcons = [&library, &icons](const QList<LaunchpadAppInfo>& apps) {
        const QHash<QString, QImage> kept = icons.catalogueRefreshFinished(apps);
        if (!kept.isEmpty())
            library.setIcons(kept);
        icons.preloadIcons(apps);
    };
    hooks.preloadChangedIcons = [&icons](const QList<LaunchpadAppInfo>& apps, const QList<LaunchpadAppInfo>& changedRows,
                                         const QSet<QString>& changedIDs, const QList<LaunchpadAppInfo>& gone) {
        icons.catalogueChangeFollowed(apps, changedRows, changedIDs, gone);
    };
    hooks.iconsForgotten = [&icons](const QStringList& ids) { icons.removeIcons(ids); };
    library.setIconHooks(std::move(hooks));
    QObject::connect(&icons, &ApplicationLibraryIcons::iconsLoaded, &library,
                     [&library](const QHash<QString, QImage>& loaded, const QStringList&) { library.setIcons(loaded); });
}

} // namespace quaymark::ApplicationLibraryIconsWiring
