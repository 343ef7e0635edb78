#include <QIODevice>
#include <QImage>
#include <QSizeF>

#include <poppler-qt6.h>

#include <algorithm>
#include <memory>

// Draws the first page of the PDF `source` holds so that its longer side is about `edge` pixels,
// at most `maximumDpi` points per inch, into `image`. True when it drew one.
extern "C" __attribute__((visibility("default"))) bool QuaymarkPdfFirstPage(QIODevice* source, int edge, double maximumDpi,
                                                                           QImage* image)
{
    if (!source || !image || edge <= 0)
        return false;
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(source);
    if (!document || document->isLocked() || document->numPages() < 1)
        return false;
    std::unique_ptr<Poppler::Page> page = document->page(0);
    if (!page)
        return false;
    const QSizeF points = page->pageSizeF();
    if (points.width() <= 0 || points.height() <= 0)
        return false;
    const double dpi = std::min(maximumDpi, edge * 72.0 / std::max(points.width(), points.height()));
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    *image = page->renderToImage(dpi, dpi);
    return !image->isNull();
}
