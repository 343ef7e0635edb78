#pragma once

#include "Files/WalkingFileNameSearch.hpp"
#include "Foundation/Clock.hpp"
#include "Platform/System/Spotlight.hpp"

#include <QDBusConnection>
#include <QThreadPool>

#include <optional>

namespace quaymark::platform {

// Name queries of the desktop's file index (Tracker 3) over D-Bus: its endpoint's `Query` with
// the search text bound as the SPARQL parameter "text", never written into the query. The
// answer comes as rows through a pipe. When the index does not answer (not installed, an error,
// past the time-out), the walker runs instead. Only matches under the query's scopes are kept.
class TrackerFileNameSearch final : public FileNameSearch {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Tracker3.Miner.Files");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Tracker3/Endpoint");
    static inline const QString interface = QStringLiteral("org.freedesktop.Tracker3.Endpoint");
    static inline const QString textParameter = QStringLiteral("text");
    static constexpr Duration timeout = seconds(2);
    static constexpr int maximumRows = 500;            // asked of the index and read back
    static constexpr qsizetype maximumAnswerBytes = 4 << 20;
    static constexpr int maximumColumns = 64; // of one row
    static constexpr int workers = 2;

    TrackerFileNameSearch(QDBusConnection connection, WalkingFileNameSearch::Limits fallbackLimits = {});

    std::shared_ptr<FileNameSearchRun> start(FileNameQuery query, QObject* context, Sink sink) override;

    // The fixed query; the text reaches it only as the bound parameter.
    static QString sparql();

    // The rows of an answer: per row its column count, the columns' types, the offsets of their
    // ends, then the columns as NUL-ended texts (host byte order). None when it is malformed.
    static std::optional<QList<QStringList>> parseRows(const QByteArray& answer, int maximum = maximumRows);

    // The matches of the rows (url, last used): local files under the scopes whose names hold the
    // text as the walker compares it.
    static QList<FileNameMatch> matches(const QList<QStringList>& rows, const QString& text, const QStringList& scopes);

private:
    QDBusConnection m_connection;
    WalkingFileNameSearch::Limits m_fallbackLimits;
    QThreadPool m_pool;
};

} // namespace quaymark::platform
