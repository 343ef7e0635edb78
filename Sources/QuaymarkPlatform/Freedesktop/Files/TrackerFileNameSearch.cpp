#include "Freedesktop/Files/TrackerFileNameSearch.hpp"

#include "Foundation/IdleThreadRetirement.hpp"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

namespace quaymark::platform {

namespace {


std::optional<qint32> trackerReadInt(const QByteArray& bytes, qsizetype& at)
{
    if (bytes.size() - at < qsizetype(sizeof(qint32)))
        return std::nullopt;
    qint32 value = 0;
    std::memcpy(&value, bytes.constData() + at, sizeof value);
    at += sizeof value;
    return value;
}

// The answer read from the pipe while the call is pending and after its reply, until the other
// end is closed; none when the index failed or did not answer in time.
std::optional<QByteArray> trackerAnswer(const QDBusConnection& connection, const QString& text, const FileNameSearchRun& run)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    std::optional<QDBusPendingCall> call;
    {
        QDBusMessage message = QDBusMessage::createMethodCall(TrackerFileNameSearch::service, TrackerFileNameSearch::objectPath,
                                                              TrackerFileNameSearch::interface, QStringLiteral("Query"));
        message << TrackerFileNameSearch::sparql() << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]))
                << QVariantMap{{TrackerFileNameSearch::textParameter, text}};
        call = connection.asyncCall(message, int(TrackerFileNameSearch::timeout.count()));
    }
    ::close(fds[1]);
    QByteArray answer;
    bool ended = false;
    bool replied = false;
    QElapsedTimer clock;
    clock.start();
    while (!(ended && replied) && clock.elapsed() < TrackerFileNameSearch::timeout.count() && !run.isStopped()) {
        if (call && call->isFinished()) {
            if (call->isError())
                break;
            // The call holds a copy of the pipe's end: let it go so that the end can be seen.
            call.reset();
            replied = true;
        }
        if (ended) {
            ::usleep(10'000);
            continue;
        }
        pollfd wait{fds[0], POLLIN, 0};
        if (::poll(&wait, 1, 20) <= 0)
            continue;
        char chunk[16384];
        const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
        if (got > 0 && answer.size() + got <= TrackerFileNameSearch::maximumAnswerBytes)
            answer.append(chunk, got);
        else if (got > 0)
            ended = true; // past the bound: the rows read so far
        else if (got == 0 || errno != EINTR)
            ended = true;
    }
    ::close(fds[0]);
    if (!(ended && replied))
        return std::nullopt;
    return answer;
}

} // namespace

TrackerFileNameSearch::TrackerFileNameSearch(QDBusConnection connection, WalkingFileNameSearch::Limits fallbackLimits)
    : m_connection(std::move(connection)), m_fallbackLimits(fallbackLimits)
{
    m_pool.setMaxThreadCount(workers);
    retireIdleThreads(m_pool);
}

QString TrackerFileNameSearch::sparql()
{
    return QStringLiteral("SELECT ?url ?used WHERE { "
                          "?file a nfo:FileDataObject ; nie:url ?url ; nfo:fileName ?name . "
                          "OPTIONAL { ?file nfo:fileLastAccessed ?used } "
                          "FILTER (CONTAINS(tracker:unaccent(tracker:case-fold(?name)), tracker:unaccent(tracker:case-fold(~text)))) "
                          "} ORDER BY DESC(?used) LIMIT %1")
        .arg(maximumRows);
}

std::optional<QList<QStringList>> TrackerFileNameSearch::parseRows(const QByteArray& answer, int maximum)
{
    QList<QStringList> rows;
    qsizetype at = 0;
    while (at < answer.size() && rows.size() < maximum) {
        const std::optional<qint32> columns = trackerReadInt(answer, at);
        if (!columns || *columns <= 0 || *columns > maximumColumns)
            return std::nullopt;
        QList<qint32> ends;
        for (qint32 i = 0; i < *columns * 2; ++i) {
            const std::optional<qint32> value = trackerReadInt(answer, at);
            if (!value)
                return std::nullopt;
            if (i >= *columns)
                ends.append(*value);
        }
        const qint32 last = ends.back();
        if (last < 0 || answer.size() - at <= last)
            return std::nullopt;
        const char* data = answer.constData() + at;
        QStringList row;
        qint32 begin = 0;
        for (const qint32 end : ends) {
            if (end < begin || end > last || data[end] != '\0')
                return std::nullopt;
            row.append(QString::fromUtf8(data + begin, end - begin));
            begin = end + 1;
        }
        at += qsizetype(last) + 1;
        rows.append(std::move(row));
    }
    return rows;
}

QList<FileNameMatch> TrackerFileNameSearch::matches(const QList<QStringList>& rows, const QString& text, const QStringList& scopes)
{
    const QString wanted = folded(text);
    QList<FileNameMatch> found;
    for (const QStringList& row : rows) {
        if (row.isEmpty())
            continue;
        const QUrl url(row.front());
        if (!url.isLocalFile())
            continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (!folded(QFileInfo(path).fileName()).contains(wanted))
            continue;
        const bool inScope = std::any_of(scopes.cbegin(), scopes.cend(), [&](const QString& scope) {
            const QString root = QDir::cleanPath(scope);
            return path == root || path.startsWith(root == QLatin1String("/") ? root : root + QLatin1Char('/'));
        });
        if (!inScope)
            continue;
        FileNameMatch match{path, std::nullopt};
        if (row.size() > 1 && !row.at(1).isEmpty()) {
            const QDateTime used = QDateTime::fromString(row.at(1), Qt::ISODateWithMs);
            if (used.isValid())
                match.lastUsed = used;
        }
        found.append(std::move(match));
    }
    return found;
}

std::shared_ptr<FileNameSearchRun> TrackerFileNameSearch::start(FileNameQuery query, QObject* context, Sink sink)
{
    auto run = std::make_shared<FileNameSearchRun>();
    m_pool.start([connection = m_connection, limits = m_fallbackLimits, query = std::move(query), run, context, sink = std::move(sink)] {
        const auto deliver = [&](QList<FileNameMatch> batch, bool finished) {
            deliverFileNameBatch(context, run, sink, std::move(batch), finished);
        };
        if (run->isStopped())
            return;
        std::optional<QList<QStringList>> rows;
        if (connection.isConnected()) {
            if (const std::optional<QByteArray> answer = trackerAnswer(connection, query.text, *run))
                rows = parseRows(*answer);
        }
        if (run->isStopped())
            return;
        if (!rows) {
            WalkingFileNameSearch::walk(query, limits, *run, deliver);
            return;
        }
        QStringList scopes;
        if (!query.home.isEmpty())
            scopes << query.home;
        if (query.moreScopes)
            scopes << query.moreScopes();
        deliver(matches(*rows, query.text, scopes), true);
    });
    return run;
}

} // namespace quaymark::platform
