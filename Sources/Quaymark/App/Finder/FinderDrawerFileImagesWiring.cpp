#include "App/Finder/FinderDrawerFileImagesWiring.hpp"

#include "App/Finder/FinderDrawerPreviewWiring.hpp"
#include "Freedesktop/FreedesktopThumbnails.hpp"
#include "Services/Finder/FinderDrawerThumbnailService.hpp"
#include "Views/Finder/FileList/FinderDrawerIconFactory.hpp"

#include <QObject>
#include <QPointer>

namespace quaymark::FinderDrawerFileImagesWiring {

void install(QObject* owner, std::shared_ptr<platform::Thumbnails> backend)
{
    if (!backend)
        backend = std::make_shared<platform::FreedesktopThumbnails>();
    auto* thumbnails = new FinderDrawerThumbnailService(std::move(backend), owner);
    FinderDrawerThumbnailService::installShared(thumbnails);
    auto* icons = new FinderDrawerIconFactory;
    FinderDrawerIconFactory::installShared(icons);
    // The inspector's big picture is the file's thumbnail, its theme icon until one comes.
    QPointer<FinderDrawerThumbnailService> service(thumbnails);
    FinderDrawerPreviewWiring::setPictureProvider([service](const FinderDrawerFileItem& item, QSize size,
                                                            std::function<void(QImage)> deliver) {
        finderDrawerThemeIconPicture(item, size, deliver);
        if (service)
            service->request(item, size, std::move(deliver));
    });
    QObject::connect(owner, &QObject::destroyed, [icons] {
        if (FinderDrawerIconFactory::shared() == icons)
            FinderDrawerIconFactory::installShared(nullptr);
        delete icons;
    });
}

} // namespace quaymark::FinderDrawerFileImagesWiring
