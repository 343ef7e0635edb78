#include "Services/WindowPreviews/WindowThumbnailProvider.hpp"

namespace quaymark {

QCoro::Task<std::optional<QImage>> NoWindowThumbnailProvider::capture(quint32 windowID)
{
    Q_UNUSED(windowID);
    co_return std::nullopt;
}

} // namespace quaymark
