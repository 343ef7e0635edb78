#include "App/Finder/FinderDrawerFileImagesWiring.hpp"

#include "Freedesktop/Files/FreedesktopThumbnails.hpp"
#include "Services/Finder/FinderDrawerThumbnailService.hpp"
#include "Views/Finder/FileList/FinderDrawerIconFactory.hpp"

#include <QObject>

namespace quaymark::FinderDrawerFileImagesWiring {

void install(QObject* owner, std::shared_ptr<platform::Thumbnails> backend)
{
    if (!backend)
        backend = std::make_shared<platform::FreedesktopThumbnails>();
    auto* thumbnails = new FinderDrawerThumbnailService(std::move(backend), owner);
    FinderDrawerThumbnailService::installShared(thumbnails);
    auto* icons = new FinderDrawerIconFactory;
    FinderDrawerIconFactory::installShared(icons);
    QObject::connect(owner, &QObject::destroyed, owner, [icons] {
        if (FinderDrawerIconFactory::shared() == icons)
            FinderDrawerIconFactory::installShared(nullptr);
        delete icons;
    });
}

} // namespace quaymark::FinderDrawerFileImagesWiring
