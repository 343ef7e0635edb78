#pragma once

class QObject;

namespace quaymark {

// The drawer's file icons and thumbnails: one icon factory and one thumbnail service (over the
// desktop's thumbnail cache) installed as the shared ones for as long as `owner` lives.
namespace FinderDrawerFileImagesWiring {
void install(QObject* owner);
}

} // namespace quaymark
