#pragma once

#include "Services/Browsers/Favicons/BrowserFaviconLookup.hpp"
#include "Services/Browsers/Generic/GenericTabIconService.hpp"

#include <memory>

namespace quaymark {

// The favicon refresh's lookups through the tab icon service.
class GenericTabIconFaviconLookup final : public BrowserFaviconLookup {
public:
    explicit GenericTabIconFaviconLookup(std::shared_ptr<GenericTabIconService> service) : m_service(std::move(service)) {}

    QStringList profileFolders(const GenericTabIconContext& context) override { return m_service->profileURLs(context); }
    QHash<QString, QByteArray> iconDataByURL(const QStringList& urls, const GenericTabIconContext& context,
                                             bool forceRefresh) override
    {
        return m_service->iconDataByURL(urls, context, forceRefresh);
    }
    QHash<QString, QByteArray> iconDataByTitle(const QStringList& titles, const GenericTabIconContext& context,
                                               bool requiresUnambiguousTitle) override
    {
        return m_service->iconDataByTitle(titles, context, {}, requiresUnambiguousTitle);
    }
    QHash<QString, QByteArray> cachedRecentIcons(const QStringList& titles, const GenericTabIconContext& context) override
    {
        return m_service->cachedRecentIcons(titles, context);
    }

private:
    const std::shared_ptr<GenericTabIconService> m_service;
};

} // namespace quaymark
