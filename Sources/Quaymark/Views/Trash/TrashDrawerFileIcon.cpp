#include "Views/Trash/TrashDrawerFileIcon.hpp"

#include "Services/Finder/FinderDrawerThumbnailService.hpp"
#include "Views/Finder/FileList/FinderDrawerIconFactory.hpp"

#include <QPainter>
#include <QPointer>

#include <cmath>

namespace quaymark {

namespace {

// Icons of a program or test that installed no shared factory.
FinderDrawerIconFactory& trashFallbackIcons()
{
    static FinderDrawerIconFactory factory;
    return factory;
}

} // namespace

TrashDrawerFileIcon::TrashDrawerFileIcon(const TrashItem& item, QWidget* parent) : QWidget(parent), m_item(item)
{
    setFixedSize(kSide, kSide);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

FinderDrawerFileItem TrashDrawerFileIcon::fileItem(const TrashItem& item)
{
    FinderDrawerFileItem file;
    file.id = item.url.toLocalFile();
    file.name = item.name;
    file.url = item.url;
    file.iconURL = item.url;
    file.isDirectory = item.isDirectory;
    file.fileSize = item.bytes;
    file.modifiedAt = item.modificationDate;
    return file;
}

void TrashDrawerFileIcon::setItem(const TrashItem& item)
{
    const bool urlChanged = item.url != m_item.url;
    m_item = item;
    if (urlChanged) {
        m_thumbnail.reset();
        ++m_generation;
        if (isVisible())
            loadThumbnail();
    }
    update();
}

int TrashDrawerFileIcon::requestPixels() const
{
    return int(std::ceil(kRequestPoints * std::max<qreal>(1.0, devicePixelRatioF())));
}

QImage TrashDrawerFileIcon::shownImage() const
{
    if (m_thumbnail)
        return *m_thumbnail;
    FinderDrawerIconFactory* icons = FinderDrawerIconFactory::shared();
    return (icons ? *icons : trashFallbackIcons()).icon(fileItem(m_item), requestPixels());
}

QRectF TrashDrawerFileIcon::imageRect(const QSizeF& imageSize)
{
    if (imageSize.isEmpty())
        return {};
    const QSizeF fitted = imageSize.scaled(QSizeF(kSide, kSide), Qt::KeepAspectRatio);
    return {QPointF((kSide - fitted.width()) / 2, (kSide - fitted.height()) / 2), fitted};
}

void TrashDrawerFileIcon::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loadThumbnail();
}

void TrashDrawerFileIcon::loadThumbnail()
{
    m_thumbnail.reset();
    const quint64 generation = ++m_generation;
    update();
    if (m_item.isDirectory)
        return;
    FinderDrawerThumbnailService* thumbnails = FinderDrawerThumbnailService::shared();
    if (!thumbnails)
        return;
    const int pixels = requestPixels();
    thumbnails->request(fileItem(m_item), QSize(pixels, pixels), [self = QPointer(this), generation](QImage image) {
        // An answer for an earlier URL or an earlier showing is not this one's.
        if (!self || self->m_generation != generation || image.isNull())
            return;
        self->m_thumbnail = std::move(image);
        self->update();
    });
}

void TrashDrawerFileIcon::paintEvent(QPaintEvent*)
{
    const QImage image = shownImage();
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageRect(QSizeF(image.size())), image);
}

} // namespace quaymark
