#include "Views/Finder/Preview/FinderDrawerThumbnailLoader.hpp"

#include "Services/Finder/FinderDrawerThumbnailService.hpp"
#include "Views/Finder/FileList/FinderDrawerIconFactory.hpp"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace quaymark {

namespace {

constexpr qreal kScaleWithoutScreen = 2;

} // namespace

FinderDrawerThumbnailLoader::FinderDrawerThumbnailLoader(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(dependencies)
{
    if (!m_dependencies.scheduler) {
        m_ownScheduler = std::make_unique<QtScheduler>();
        m_dependencies.scheduler = m_ownScheduler.get();
    }
    m_thumbnails = m_dependencies.thumbnails ? m_dependencies.thumbnails : FinderDrawerThumbnailService::shared();
    if (!m_dependencies.icons)
        m_dependencies.icons = FinderDrawerIconFactory::shared();
    if (!m_dependencies.icons) {
        m_ownIcons = std::make_unique<FinderDrawerIconFactory>();
        m_dependencies.icons = m_ownIcons.get();
    }
    if (m_dependencies.scale <= 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        m_dependencies.scale = screen ? screen->devicePixelRatio() : kScaleWithoutScreen;
    }
}

FinderDrawerThumbnailLoader::~FinderDrawerThumbnailLoader() = default;

QSize FinderDrawerThumbnailLoader::requestPixelSize() const
{
    return (QSizeF(kRequestPoints) * m_dependencies.scale).toSize();
}

bool FinderDrawerThumbnailLoader::shouldUseThumbnail(const FinderDrawerFileItem& item)
{
    return !item.isDirectory && !item.isAlias;
}

void FinderDrawerThumbnailLoader::cancel()
{
    ++m_generation;
    m_fallback.cancel();
    m_loading = false;
}

void FinderDrawerThumbnailLoader::clear()
{
    cancel();
    m_url.clear();
    m_item.reset();
    setImage({});
}

void FinderDrawerThumbnailLoader::load(const QUrl& url)
{
    cancel();
    const quint64 generation = m_generation;
    m_url = url;
    m_item.reset();
    m_loading = true;
    FinderDrawerThumbnailService* thumbnails = m_thumbnails;
    if (!thumbnails) {
        start(FinderDrawerThumbnailService::fileItem(url.toLocalFile()), generation);
        return;
    }
    // The stand-in is set even while the file's facts are still on their way.
    m_fallback = ScheduledTask(m_dependencies.scheduler, m_dependencies.scheduler->after(kFallbackDelay, this, [this, generation] {
        if (generation != m_generation)
            return;
        FinderDrawerFileItem item;
        item.url = m_url;
        item.iconURL = m_url;
        showIcon(m_item.value_or(item));
    }));
    thumbnails->describe(url, [self = QPointer(this), generation](FinderDrawerFileItem item) {
        if (self && generation == self->m_generation)
            self->start(item, generation);
    });
}

void FinderDrawerThumbnailLoader::load(const FinderDrawerFileItem& item)
{
    cancel();
    m_url = item.url;
    m_loading = true;
    if (m_thumbnails && shouldUseThumbnail(item)) {
        const quint64 generation = m_generation;
        m_fallback = ScheduledTask(m_dependencies.scheduler, m_dependencies.scheduler->after(kFallbackDelay, this, [this, generation] {
            if (generation == m_generation && m_item)
                showIcon(*m_item);
        }));
    }
    start(item, m_generation);
}

void FinderDrawerThumbnailLoader::start(const FinderDrawerFileItem& item, quint64 generation)
{
    m_item = item;
    FinderDrawerThumbnailService* thumbnails = m_thumbnails;
    if (!thumbnails || !shouldUseThumbnail(item)) {
        showIcon(item);
        finish();
        return;
    }
    thumbnails->requestOutcome(item, requestPixelSize(), [self = QPointer(this), generation, item](std::optional<QImage> image) {
        if (!self || generation != self->m_generation)
            return;
        if (image)
            self->setImage(std::move(*image));
        else
            self->showIcon(item);
        self->finish();
    });
}

void FinderDrawerThumbnailLoader::showIcon(const FinderDrawerFileItem& item)
{
    const QSize size = requestPixelSize();
    setImage(m_dependencies.icons->icon(item, std::min(size.width(), size.height())));
}

void FinderDrawerThumbnailLoader::setImage(QImage image)
{
    m_image = std::move(image);
    Q_EMIT imageChanged();
}

void FinderDrawerThumbnailLoader::finish()
{
    m_fallback.cancel();
    m_loading = false;
}

} // namespace quaymark
