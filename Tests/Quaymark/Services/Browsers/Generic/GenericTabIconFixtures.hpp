#pragma once

#include "Services/Browsers/Generic/GenericTabIconService.hpp"
#include "Storage/BrowserProfileDatabaseWriter.hpp"
#include "Storage/ChromeFaviconDatabaseWriter.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quaymark::generic_tab_icon_fixtures {

// One Chromium icon: its own address, the pages mapped to it, its bitmaps.
struct ChromiumIcon {
    qint64 id = 0;
    QString iconURL;
    QStringList pages;
    QList<std::tuple<int, qint64, QByteArray>> bitmaps; // width, last updated, bytes
};

inline void writeChromiumFavicons(const QString& path, const QList<ChromiumIcon>& icons)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    auto writer = ChromeFaviconDatabaseWriter::create(path);
    ASSERT_TRUE(writer.has_value()) << writer.error().message.toStdString();
    for (const ChromiumIcon& icon : icons) {
        ASSERT_TRUE(writer->addIcon(icon.id, icon.iconURL));
        for (const QString& page : icon.pages)
            ASSERT_TRUE(writer->addMapping(page, icon.id));
        for (const auto& [width, updated, bytes] : icon.bitmaps)
            ASSERT_TRUE(writer->addBitmap(icon.id, width, updated, bytes));
    }
}

// A visited page: title (none for NULL), address, visit time.
struct HistoryVisit {
    std::optional<QString> title;
    QString url;
    qint64 lastVisit = 0;
};

inline void writeHistory(const QString& path, BrowserProfileDatabaseWriter::Layout layout, const QList<HistoryVisit>& visits)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    auto writer = BrowserProfileDatabaseWriter::create(path, layout);
    ASSERT_TRUE(writer.has_value()) << writer.error().message.toStdString();
    ASSERT_TRUE(writer->execute("begin"));
    for (const HistoryVisit& visit : visits)
        ASSERT_TRUE(writer->addVisit(visit.title, visit.url, visit.lastVisit));
    ASSERT_TRUE(writer->execute("commit"));
}

// One Firefox icon and the pages that use it.
struct FirefoxIcon {
    qint64 id = 0;
    int width = 0;
    QByteArray data;
    QStringList pages;
};

inline void writeFirefoxFavicons(const QString& path, const QList<FirefoxIcon>& icons)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    auto writer = BrowserProfileDatabaseWriter::create(path, BrowserProfileDatabaseWriter::Layout::FirefoxFavicons);
    ASSERT_TRUE(writer.has_value()) << writer.error().message.toStdString();
    QHash<QString, qint64> pageIDs;
    for (const FirefoxIcon& icon : icons) {
        ASSERT_TRUE(writer->addIcon(icon.id, icon.width, icon.data));
        for (const QString& page : icon.pages) {
            qint64 pageID = pageIDs.value(page);
            if (pageID == 0) {
                pageID = pageIDs.size() + 1;
                pageIDs.insert(page, pageID);
                ASSERT_TRUE(writer->addPage(pageID, page));
            }
            ASSERT_TRUE(writer->linkPageToIcon(pageID, icon.id));
        }
    }
}

inline void writeFixtureFile(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A home folder and a folder for private copies, both temporary; the service's clock is manual.
class IconServiceFixture : public ::testing::Test {
protected:
    GenericTabIconService::Options options() const
    {
        GenericTabIconService::Options o;
        o.searchFolders = {root()};
        o.temporaryFolder = copies.path();
        o.clock = &clock;
        return o;
    }
    GenericTabIconService service() const { return GenericTabIconService(options()); }
    // The Application Support stand-in that profiles are matched in.
    QString root() const { return QDir(home.path()).filePath(QStringLiteral("support")); }
    QString inRoot(const QString& relative) const { return QDir(root()).filePath(relative); }
    QStringList leftoverCopies() const { return QDir(copies.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    static GenericTabIconContext chromiumContext(QStringList names = {QStringLiteral("Example Browser")})
    {
        GenericTabIconContext context;
        context.cacheID = QStringLiteral("app-1");
        context.applicationSupportNames = std::move(names);
        context.bundleIdentifier = QStringLiteral("com.example.browser");
        context.fallbackIconData = QByteArray("fallback");
        return context;
    }

    QTemporaryDir home;
    QTemporaryDir copies;
    ManualClock clock;
};

} // namespace quaymark::generic_tab_icon_fixtures
