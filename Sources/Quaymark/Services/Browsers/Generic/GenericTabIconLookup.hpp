#pragma once

#include "Foundation/FileStamp.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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
    // The stamps of every folder and file a lookup for the context may read: while they stay
    // equal, a lookup answers as before (answers fetched from the web aside). None where the
    // lookup cannot tell; any thread.
    virtual std::optional<QList<std::optional<FileStamp>>> inputStamps(const GenericTabIconContext& context) const
    {
        Q_UNUSED(context);
        return std::nullopt;
    }
};

} // namespace quaymark
