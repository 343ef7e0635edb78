#include "Services/TabPreviews/BrowserTabPreviewBlankDetector.hpp"

#include <QPainter>

namespace quaymark::BrowserTabPreviewBlankDetector {

bool looksUnready(const QImage& image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return false;
    constexpr int side = 32;
    QImage canvas(side, side, QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull())
        return false;
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(0, 0, side, side), image);
    }
    int nearBlack = 0;
    for (int y = 0; y < side; ++y) {
        const uchar* row = canvas.constScanLine(y);
        for (int x = 0; x < side; ++x) {
            const uchar* pixel = row + x * 4;
            if (pixel[0] <= 5 && pixel[1] <= 5 && pixel[2] <= 5 && pixel[3] > 200)
                ++nearBlack;
        }
    }
    return double(nearBlack) / double(side * side) >= 0.2;
}

} // namespace quaymark::BrowserTabPreviewBlankDetector
