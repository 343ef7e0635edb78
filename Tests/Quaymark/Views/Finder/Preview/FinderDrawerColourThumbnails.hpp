#pragma once

#include "Platform/System/Thumbnails.hpp"

#include <QColor>
#include <QFileInfo>
#include <QSemaphore>

#include <atomic>

namespace quaymark {

// A thumbnail backend for tests: a picture of one colour per file name ("green.png" is the named
// green, 0x008000), half as high as asked; other names have none. Holds its calls while asked to.
class FinderDrawerColourThumbnails final : public platform::Thumbnails {
public:
    std::optional<QImage> thumbnail(const QString& path, QSize size) override
    {
        calls.fetch_add(1);
        if (held)
            gate.acquire();
        const QString name = QFileInfo(path).completeBaseName();
        if (!QColor::isValidColorName(name))
            return std::nullopt;
        QImage image(size.width(), size.height() / 2, QImage::Format_ARGB32);
        image.fill(QColor::fromString(name));
        return image;
    }
    std::atomic_int calls = 0;
    std::atomic_bool held = false;
    QSemaphore gate;
};

} // namespace quaymark
