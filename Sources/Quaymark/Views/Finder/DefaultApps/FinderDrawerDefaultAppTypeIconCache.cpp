#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppTypeIconCache.hpp"

#include "Localization/QuaymarkResources.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Views/Finder/FileList/FinderDrawerMimeTypeIcon.hpp"

#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

namespace quaymark {

FinderDrawerDefaultAppTypeIconCache::FinderDrawerDefaultAppTypeIconCache(QString resourceDirectory, qreal devicePixelRatio)
    : m_resourceDirectory(std::move(resourceDirectory)), m_ratio(devicePixelRatio)
{
}

FinderDrawerDefaultAppTypeIconCache& FinderDrawerDefaultAppTypeIconCache::shared()
{
    static FinderDrawerDefaultAppTypeIconCache cache;
    return cache;
}

const FinderDrawerDefaultAppBrandIconSet* FinderDrawerDefaultAppTypeIconCache::brandIconSet()
{
    if (!m_didLoadBrandIconSet) {
        m_didLoadBrandIconSet = true;
        m_brandIconSet = FinderDrawerDefaultAppBrandIconSet::load(m_resourceDirectory.isEmpty() ? QuaymarkResources::directory()
                                                                                               : m_resourceDirectory);
    }
    return m_brandIconSet ? &*m_brandIconSet : nullptr;
}

std::optional<QImage> FinderDrawerDefaultAppTypeIconCache::brandIcon(const QString& name)
{
    const FinderDrawerDefaultAppBrandIconSet* set = brandIconSet();
    if (!set)
        return std::nullopt;
    const std::optional<QByteArray> document = set->document(name);
    if (!document)
        return std::nullopt;
    QSvgRenderer renderer(*document);
    if (!renderer.isValid())
        return std::nullopt;
    const int side = qRound(kIconPoints * m_ratio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter, QRectF(0, 0, side, side));
    }
    image.setDevicePixelRatio(m_ratio);
    return image;
}

QImage FinderDrawerDefaultAppTypeIconCache::fileTypeIcon(const QString& fileExtension) const
{
    const QString extension = fileExtension.isEmpty() ? QStringLiteral("txt") : fileExtension.toLower();
    // A name of no known type is generic data.
    const QIcon icon = FinderDrawerMimeTypeIcon::iconForName(QStringLiteral("file.") + extension);
    const int side = qRound(kIconPoints * m_ratio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!icon.isNull()) {
        QPainter painter(&image);
        icon.paint(&painter, QRect(0, 0, side, side));
    } else if (const auto symbol = QuaymarkIcons::image(QStringLiteral("doc"), kIconPoints, m_ratio)) {
        // No icon theme: the line icon of a document stands for every file type.
        image = *symbol;
    }
    image.setDevicePixelRatio(m_ratio);
    return image;
}

const FinderDrawerDefaultAppTypeIconCache::Icon& FinderDrawerDefaultAppTypeIconCache::icon(const FinderDrawerDefaultAppType& type)
{
    if (const auto found = m_icons.constFind(type.id); found != m_icons.cend())
        return *found;
    std::optional<Icon> made;
    if (type.icon.kind == FinderDrawerDefaultAppTypeIcon::Kind::systemSymbol) {
        if (auto image = QuaymarkIcons::image(type.icon.name, kIconPoints, m_ratio))
            made = Icon{*image, true, Icon::Source::symbol};
    } else if (auto image = brandIcon(type.icon.name)) {
        made = Icon{*image, true, Icon::Source::brand};
    }
    if (!made)
        made = Icon{fileTypeIcon(type.extensions.isEmpty() ? QString() : type.extensions.first()), false, Icon::Source::fileType};
    if (m_icons.size() >= kMaximumEntries) {
        // Past the bound an icon is made for the caller but not kept.
        static thread_local Icon overflow;
        overflow = *made;
        return overflow;
    }
    return *m_icons.insert(type.id, *made);
}

} // namespace quaymark
