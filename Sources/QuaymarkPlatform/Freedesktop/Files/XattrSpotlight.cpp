#include "Files/ExtendedAttributes.hpp"
#include "Platform/System/Spotlight.hpp"

#include <QFileInfo>
#include <QStringList>

namespace quaymark::platform {

std::optional<QVariantMap> XattrSpotlight::item(const QString& path) const
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QVariantMap attributes;
    QStringList whereFroms;
    const std::optional<QByteArray> origin = ExtendedAttributes::read(path, ExtendedAttributes::originURLName);
    const std::optional<QByteArray> referrer = ExtendedAttributes::read(path, ExtendedAttributes::referrerURLName);
    if (origin || referrer) {
        // The origin keeps the first place even when only a referrer was recorded.
        whereFroms << QString::fromUtf8(origin.value_or(QByteArray()));
        if (referrer)
            whereFroms << QString::fromUtf8(*referrer);
        attributes.insert(whereFromsAttribute, whereFroms);
    }
    return attributes;
}

} // namespace quaymark::platform
