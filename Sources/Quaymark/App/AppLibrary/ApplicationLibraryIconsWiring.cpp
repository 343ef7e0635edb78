#include "App/AppLibrary/ApplicationLibraryIconsWiring.hpp"

#include "Freedesktop/FreedesktopApplicationIcons.hpp"
#include "Services/AppLibrary/Icons/ApplicationIconDiskCache.hpp"
#include "Services/AppLibrary/Icons/ApplicationIconFileLoader.hpp"
#include "Services/AppLibrary/Icons/ApplicationLibraryIcons.hpp"

namespace quaymark::ApplicationLibraryIconsWiring {

QProcessEnvironment iconEnvironment(const QuaymarkFolders& folders)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QuaymarkFolders::Bases& bases = folders.bases();
    if (!bases.home.isEmpty())
        environment.insert(QStringLiteral("HOME"), bases.home);
    if (!bases.dataHome.isEmpty())
        environment.insert(QStringLiteral("XDG_DATA_HOME"), bases.dataHome);
    if (!bases.configHome.isEmpty())
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), bases.configHome);
    return environment;
}

std::unique_ptr<ApplicationLibraryIcons> make(const QuaymarkFolders& folders, Scheduler& scheduler)
{
    auto icons = std::make_shared<platform::FreedesktopApplicationIcons>(iconEnvironment(folders),
                                                                          platform::FreedesktopIconThemeName::readWithGsettings);
    auto loader = std::make_shared<ApplicationIconFileLoader>(std::move(icons),
                                                              ApplicationIconDiskCache(ApplicationIconDiskCache::folderIn(folders)));
    return std::make_unique<ApplicationLibraryIcons>(std::move(loader), scheduler);
}

} // namespace quaymark::ApplicationLibraryIconsWiring
