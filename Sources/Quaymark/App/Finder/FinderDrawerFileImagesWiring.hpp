#pragma once

#include "Platform/System/Thumbnails.hpp"

#include <memory>

class QObject;

namespace quaymark {

// The drawer's file icons and thumbnails: one icon factory and one thumbnail service (over the
// given thumbnails, else the desktop's thumbnail cache) installed as the shared ones for as
// long as `owner` lives.
namespace FinderDrawerFileImagesWiring {
void install(QObject* owner, std::shared_ptr<platform::Thumbnails> thumbnails = {});
}

} // namespace quaymark
