#pragma once

#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <cstring>
#include <unistd.h>

namespace quaymark::bus_test {

// Rows as the file index writes them to its pipe: per row the column count, the columns' types,
// the offsets of their ends, then the columns, each ended by NUL.
inline QByteArray encodeTrackerRows(const QList<QStringList>& rows)
{
    QByteArray out;
    const auto put = [&out](qint32 value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); };
    for (const QStringList& row : rows) {
        put(qint32(row.size()));
        for (qsizetype i = 0; i < row.size(); ++i)
            put(1);
        qint32 end = -1;
        for (const QString& column : row) {
            end += qint32(column.toUtf8().size()) + 1;
            put(end);
        }
        for (const QString& column : row) {
            out.append(column.toUtf8());
            out.append('\0');
        }
    }
    return out;
}

// The file index's endpoint: files by path with their last use; a query's rows are the files
// whose names hold the bound "text" (ignoring case), newest use first.
class FakeTrackerEndpoint : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Tracker3.Endpoint")
public:
    struct File {
        QString path;
        QDateTime used;
    };
    QList<File> files;
    QStringList queries;
    QList<QVariantMap> arguments;
    bool fails = false;

public Q_SLOTS:
    Q_SCRIPTABLE QStringList Query(const QString& query, const QDBusUnixFileDescriptor& output, const QVariantMap& bound)
    {
        queries << query;
        arguments << bound;
        if (fails) {
            sendErrorReply(QStringLiteral("org.freedesktop.Tracker.Error.Query"), QStringLiteral("broken"));
            return {};
        }
        const QString text = bound.value(QStringLiteral("text")).toString();
        QList<File> hits;
        for (const File& file : files) {
            if (QFileInfo(file.path).fileName().contains(text, Qt::CaseInsensitive))
                hits << file;
        }
        std::stable_sort(hits.begin(), hits.end(), [](const File& a, const File& b) { return a.used > b.used; });
        QList<QStringList> rows;
        for (const File& hit : hits)
            rows << QStringList{QString::fromUtf8(QUrl::fromLocalFile(hit.path).toEncoded()), hit.used.toString(Qt::ISODateWithMs)};
        const QByteArray bytes = encodeTrackerRows(rows);
        qsizetype at = 0;
        while (at < bytes.size()) {
            const ssize_t wrote = ::write(output.fileDescriptor(), bytes.constData() + at, size_t(bytes.size() - at));
            if (wrote <= 0)
                break;
            at += wrote;
        }
        return {QStringLiteral("url"), QStringLiteral("used")};
    }
};

// The file manager's interface; `silent` keeps every call waiting for ever.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;
    bool silent = false;

public Q_SLOTS:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startupId)
    {
        (void)startupId;
        shown << uris;
        if (silent)
            setDelayedReply(true);
    }
};

} // namespace quaymark::bus_test
