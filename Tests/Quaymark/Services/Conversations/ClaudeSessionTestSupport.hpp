#pragma once

#include "Services/Conversations/Claude/ClaudeSessionService.hpp"
#include "Support/LevelDBTestWriter.hpp"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace quaymark::claudetest {

// A temporary home with the Claude app's folder, and a service over it with a manual clock.
class ClaudeHome : public ::testing::Test {
protected:
    QTemporaryDir home;
    ManualClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc())};
    ClaudeSessionService service = ClaudeSessionService::forHome(home.path(), &clock);

    double nowMs() const { return static_cast<double>(clock.now().toMSecsSinceEpoch()); }
    QString support() const { return service.applicationSupportDirectory(); }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // One session file; the file name follows the id so that the walk order is the id order.
    void writeSession(const QJsonObject& fields, const QString& subfolder = QString()) const
    {
        const QString folder = subfolder.isEmpty() ? service.sessionsDirectory() : service.sessionsDirectory() + "/" + subfolder;
        write(folder + "/local_" + fields.value("sessionId").toString() + ".json", QJsonDocument(fields).toJson());
    }
    void writePrefs(const QJsonValue& epitaxyPrefs) const
    {
        write(support() + "/claude_desktop_config.json",
              QJsonDocument(QJsonObject{{"preferences", QJsonObject{{"epitaxyPrefs", epitaxyPrefs}}}}).toJson());
    }
    QString leveldb() const { return support() + "/Local Storage/leveldb"; }
    // The unread list as the app's Local Storage holds it, in a log file with the given date.
    void writeUnread(const QStringList& ids, const QDateTime& logModified, quint64 sequence = 10) const
    {
        const QByteArray json = QJsonDocument(QJsonObject{{"state", QJsonObject{{"unreadIds", QJsonArray::fromStringList(ids)}}},
                                                          {"version", 0}})
                                    .toJson(QJsonDocument::Compact);
        writeUnreadRaw(json, logModified, sequence);
    }
    void writeUnreadRaw(const QByteArray& json, const QDateTime& logModified, quint64 sequence = 10) const
    {
        leveldbtest::LogWriter log;
        log.addRecord(leveldbtest::writeBatch(
            sequence, {{leveldbtest::storageKey(ClaudeSessionService::webOrigin, ClaudeSessionService::unreadStorageKey),
                        leveldbtest::utf16Value(QString::fromUtf8(json))}}));
        const QString path = leveldb() + "/000003.log";
        write(path, log.bytes());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(logModified, QFileDevice::FileModificationTime));
    }
};

} // namespace quaymark::claudetest
