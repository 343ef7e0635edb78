#include "App/Finder/FinderFileServices.hpp"

#include "Files/WalkingFileNameSearch.hpp"
#include "Freedesktop/Files/FileManagerReveal.hpp"
#include "Freedesktop/Files/TrackerFileNameSearch.hpp"

namespace quaymark {

FinderFileServices FinderFileServices::choose(bool realDisplay, const QDBusConnection& sessionBus)
{
    if (realDisplay && sessionBus.isConnected())
        return {std::make_shared<platform::TrackerFileNameSearch>(sessionBus), std::make_shared<platform::FileManagerReveal>(sessionBus)};
    return {std::make_shared<platform::WalkingFileNameSearch>(), nullptr};
}

} // namespace quaymark
