#pragma once

#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace quaymark {

// Favicon lookups for browser tabs known by address or by title. Blocking: call off the main thread.
class GenericTabIconLookup {
public:
    virtual ~GenericTabIconLookup() = default;
    virtual QHash<QString, QByteArray> iconDataByTitle(const QStringList& titles, const GenericTabIconContext& context,
                                                       const QList<GenericTabHistoryRecord>& additionalRecords,
                                                       bool requiresUnambiguousTitle) = 0;
    virtual QHash<QString, QByteArray> iconDataByURL(const QStringList& urls, const GenericTabIconContext& context,
                                                     bool forceRefresh) = 0;
};

} // namespace quaymark
