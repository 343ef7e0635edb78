#pragma once

#include "Models/Finder/FinderDrawerFileItem.hpp"

#include <QImage>
#include <QSize>

#include <functional>

namespace quaymark {

// Asks for a picture of the file at a size; the answer may come later, on the main thread.
using FinderDrawerPreviewPictureProvider =
    std::function<void(const FinderDrawerFileItem&, QSize, std::function<void(QImage)>)>;

// The MIME type's theme icon (the generic icon next, a line icon last), answered at once.
void finderDrawerThemeIconPicture(const FinderDrawerFileItem& item, QSize size, std::function<void(QImage)> deliver);

} // namespace quaymark
