#pragma once

#include "Services/Notes/Obsidian/ObsidianNoteService.hpp"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quaymark::obsidian_test {

// A temporary home with an Obsidian vault list and a vault, and a service over them whose
// Obsidian process (pid 700) launched at `launched`.
class ObsidianVaultFixture : public ::testing::Test {
protected:
    static constexpr qint32 obsidianPid = 700;

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        vault = home.filePath(QStringLiteral("Vaults/Field"));
        ASSERT_TRUE(QDir().mkpath(vault));
        writeVaultList(vault);
    }

    QString configPath() const { return home.filePath(QStringLiteral(".config/obsidian/obsidian.json")); }

    void writeVaultList(const QString& path)
    {
        write(configPath(), QStringLiteral(R"({"vaults":{"a1":{"path":"%1","ts":1,"open":true}}})").arg(path).toUtf8());
    }

    // Writes a file below the vault (or at an absolute path) dated `minutesAgo` before now.
    QString note(const QString& relative, int minutesAgo = 0, const QByteArray& text = "text")
    {
        const QString path = relative.startsWith(u'/') ? relative : vault + u'/' + relative;
        write(path, text);
        setModified(path, now.addSecs(-60 * qint64(minutesAgo)));
        return path;
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
        file.write(bytes);
    }

    static void setModified(const QString& path, const QDateTime& date)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << qPrintable(path);
        ASSERT_TRUE(file.setFileTime(date, QFileDevice::FileModificationTime));
    }

    ObsidianNoteService::Environment environment()
    {
        ObsidianNoteService::Environment result;
        result.configPaths = ObsidianNoteService::configPaths(home.path(), home.filePath(QStringLiteral(".config")));
        result.home = home.path();
        result.session = [this](qint32 pid) -> std::optional<QDateTime> {
            if (pid != obsidianPid || !running)
                return std::nullopt;
            return launched;
        };
        result.hasFullDiskAccess = [this] { return fullDiskAccess; };
        result.application = [this]() -> std::optional<QString> { return application; };
        result.openURL = [this](QUrl url, QString app) -> QCoro::Task<bool> {
            opened.append({url, app});
            co_return openSucceeds;
        };
        result.recentLimits = limits;
        return result;
    }

    std::unique_ptr<ObsidianNoteService> service(ObsidianNoteService::Mode mode = ObsidianNoteService::Mode::Sidebar)
    {
        return std::make_unique<ObsidianNoteService>(environment(), mode);
    }

    NotionSidebarReadResult read(ObsidianNoteService& reader,
                                 std::shared_ptr<NotionSidebarCancellation> cancellation = std::make_shared<NotionSidebarCancellation>())
    {
        return QCoro::waitFor(reader.read(obsidianPid, {}, std::move(cancellation)));
    }

    // The snapshot of a sidebar read; fails the test for any other result.
    NotionSidebarSnapshot snapshot(ObsidianNoteService::Mode mode = ObsidianNoteService::Mode::Sidebar)
    {
        auto reader = service(mode);
        const NotionSidebarReadResult result = read(*reader);
        EXPECT_EQ(result.kind, NotionSidebarReadResult::Kind::Snapshot);
        return result.snapshot.value_or(NotionSidebarSnapshot{});
    }

    static QList<NotionSidebarEntry> group(const NotionSidebarSnapshot& snapshot, NotionSidebarGroupKind kind)
    {
        for (const NotionSidebarGroup& found : snapshot.groups) {
            if (found.id == kind)
                return found.entries;
        }
        return {};
    }

    static QStringList titles(const QList<NotionSidebarEntry>& entries)
    {
        QStringList result;
        for (const NotionSidebarEntry& entry : entries)
            result.append(QString(entry.ancestors.size(), u'>') + entry.title);
        return result;
    }

    QTemporaryDir home;
    QString vault;
    QDateTime now = QDateTime::currentDateTimeUtc();
    QDateTime launched = QDateTime(QDate(2026, 12, 20), QTime(8, 0), Qt::UTC);
    bool running = true;
    bool fullDiskAccess = false;
    std::optional<QString> application = QStringLiteral("/apps/obsidian.desktop");
    bool openSucceeds = true;
    QList<std::pair<QUrl, QString>> opened;
    ObsidianRecentNotes::Limits limits;
};

} // namespace quaymark::obsidian_test
