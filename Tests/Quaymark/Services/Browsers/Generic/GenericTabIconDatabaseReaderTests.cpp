#include "GenericTabIconFixtures.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <functional>
#include <future>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace quaymark;
using namespace quaymark::generic_tab_icon_fixtures;

namespace generic_tab_reader_tests {

using HistoryLayout = BrowserProfileDatabaseWriter::Layout;

class DatabaseReaderTest : public IconServiceFixture {
protected:
    QString favicons() const { return inRoot(QStringLiteral("Browser/Default/Favicons")); }
};

struct ReaderLookupCase {
    const char* name;
    QString url;
    std::optional<QByteArray> expected;
};

} // namespace generic_tab_reader_tests

using namespace generic_tab_reader_tests;

TEST_F(DatabaseReaderTest, ChromiumPagePassThenSitePass)
{
    writeChromiumFavicons(
        favicons(),
        {
            // Several bitmaps of one icon: widest, then most recently updated.
            {1, "https://a.example/p.png", {"https://a.example/page"}, {{16, 9, "a16"}, {32, 1, "a32-old"}, {32, 5, "a32-new"}}},
            // The site's root favicon.ico, mapped from one page only.
            {2, "https://site.example/favicon.ico", {"https://site.example/one"}, {{16, 0, "site-root"}}},
            // Another icon that more pages of the site use.
            {3, "https://site.example/other.png", {"https://site.example/two", "https://site.example/three"}, {{16, 0, "site-many"}}},
            // A site without favicon.ico: the icon most of its pages use.
            {4, "https://b.example/x.png", {"https://b.example/1"}, {{16, 0, "b-few"}}},
            {5, "https://b.example/y.png", {"https://b.example/2", "https://b.example/3"}, {{16, 0, "b-most"}}},
            // A page known only with a fragment.
            {6, "https://frag.example/i.png", {"https://frag.example/doc#part"}, {{16, 0, "frag"}}},
            // Not http or https: no site pass.
            {7, "ftp://files.example/i.png", {"ftp://files.example/a"}, {{16, 0, "ftp"}}},
            // An empty blob answers nothing; the site pass takes over.
            {8, "https://empty.example/i.png", {"https://empty.example/page"}, {{16, 0, QByteArray("")}}},
            {9, "https://empty.example/favicon.ico", {"https://empty.example/other"}, {{16, 0, "empty-site"}}},
        });
    const std::vector<ReaderLookupCase> cases{
        {"exact page, widest and newest bitmap", "https://a.example/page", QByteArray("a32-new")},
        {"site favicon.ico wins over the icon most pages use", "https://site.example/new", QByteArray("site-root")},
        {"the page's own icon beats the site's", "https://site.example/two", QByteArray("site-many")},
        {"without favicon.ico: the icon most pages use", "https://b.example/4", QByteArray("b-most")},
        {"a fragment-only mapping is found by the site pass", "https://frag.example/doc", QByteArray("frag")},
        {"no site pass for other schemes", "ftp://files.example/b", std::nullopt},
        {"exact page of another scheme", "ftp://files.example/a", QByteArray("ftp")},
        {"an empty blob falls through to the site", "https://empty.example/page", QByteArray("empty-site")},
        {"an unknown site", "https://nothing.example/", std::nullopt},
        {"the same host with another port is another site", "https://a.example:8443/page", std::nullopt},
    };
    QStringList urls;
    for (const auto& c : cases)
        urls << c.url;
    const auto found = service().queryFavicons(favicons(), urls);
    for (const auto& c : cases) {
        const auto it = found.constFind(c.url);
        EXPECT_EQ(it == found.cend() ? std::nullopt : std::optional<QByteArray>(*it), c.expected) << c.name;
    }
    EXPECT_TRUE(leftoverCopies().isEmpty());
    EXPECT_TRUE(service().queryFavicons(favicons(), {}).isEmpty());
    EXPECT_TRUE(service().queryFavicons(inRoot("missing/Favicons"), {"https://a.example/page"}).isEmpty());
}

TEST_F(DatabaseReaderTest, FirefoxPagePreferredThenWidestOfTheSite)
{
    const QString path = inRoot("Firefox/Profiles/x.default/favicons.sqlite");
    writeFirefoxFavicons(path, {
                                   {1, 16, "own-narrow", {"https://a.example/page"}},
                                   {2, 64, "site-wide", {"https://a.example/other"}},
                                   {3, 32, "site-mid", {"https://a.example/third"}},
                                   {4, 16, "", {"https://blank.example/p"}},
                                   {5, 16, "underscore", {"https://a_b.example/x"}},
                                   {6, 16, "about", {"about:home"}},
                               });
    const std::vector<ReaderLookupCase> cases{
        {"the page's own icon even when narrower", "https://a.example/page", QByteArray("own-narrow")},
        {"a page without icon: the widest of the site", "https://a.example/new", QByteArray("site-wide")},
        {"an empty blob answers nothing", "https://blank.example/p", std::nullopt},
        {"an underscore host is no wildcard", "https://axb.example/x", std::nullopt},
        {"an address without origin: exactly itself", "about:home", QByteArray("about")},
        {"another address without origin", "about:homes", std::nullopt},
    };
    QStringList urls;
    for (const auto& c : cases)
        urls << c.url;
    const auto found = service().queryFirefoxFavicons(path, urls);
    for (const auto& c : cases) {
        const auto it = found.constFind(c.url);
        EXPECT_EQ(it == found.cend() ? std::nullopt : std::optional<QByteArray>(*it), c.expected) << c.name;
    }
    EXPECT_TRUE(service().queryFirefoxFavicons(inRoot("none/favicons.sqlite"), urls).isEmpty());
    EXPECT_TRUE(leftoverCopies().isEmpty());
}

TEST_F(DatabaseReaderTest, ChromiumHistoryIsMostRecentFirstWithoutEmptyTitles)
{
    const QString profile = inRoot("Browser/Default");
    writeHistory(QDir(profile).filePath("History"), HistoryLayout::ChromiumHistory,
                 {{"Older", "https://a.example/old", 10},
                  {"Newest", "https://a.example/new", 30},
                  {std::nullopt, "https://a.example/untitled", 40},
                  {"", "https://a.example/empty", 50},
                  {"Middle", "https://a.example/mid", 20}});
    const QList<GenericTabHistoryRecord> expected{
        {"Newest", "https://a.example/new"}, {"Middle", "https://a.example/mid"}, {"Older", "https://a.example/old"}};
    EXPECT_EQ(service().historyRecords(profile, chromiumContext()), expected);
    EXPECT_TRUE(leftoverCopies().isEmpty());
}

TEST_F(DatabaseReaderTest, HistoryIsCappedAtTheMostRecentRows)
{
    const QString profile = inRoot("Browser/Default");
    QList<HistoryVisit> visits;
    for (int i = 0; i < 5000; ++i)
        visits.append({QStringLiteral("Page %1").arg(i), QStringLiteral("https://a.example/%1").arg(i), i});
    writeHistory(QDir(profile).filePath("History"), HistoryLayout::ChromiumHistory, visits);
    const auto records = service().historyRecords(profile, chromiumContext());
    ASSERT_EQ(records.size(), GenericTabIconService::maximumHistoryRecords);
    EXPECT_EQ(records.front().title, QStringLiteral("Page 4999"));
    EXPECT_EQ(records.back().title, QStringLiteral("Page 2000"));
}

TEST_F(DatabaseReaderTest, HistoryCandidatesSkipSideFilesAndNonDatabases)
{
    const QString profile = inRoot("Browser/Default");
    // "History" is no database; "History-journal" and "History-wal" are never queried themselves;
    // "history.v2" is the real one, in write-ahead-log mode with its rows still in the log.
    writeFixtureFile(QDir(profile).filePath("History"), "not a database at all");
    writeFixtureFile(QDir(profile).filePath("History-journal"), "junk");
    const QString real = QDir(profile).filePath("history.v2");
    {
        auto writer = BrowserProfileDatabaseWriter::create(real, HistoryLayout::ChromiumHistory);
        ASSERT_TRUE(writer.has_value());
        ASSERT_TRUE(writer->execute("pragma journal_mode=wal; pragma wal_autocheckpoint=0;"));
        ASSERT_TRUE(writer->addVisit(QStringLiteral("In the log"), QStringLiteral("https://wal.example/"), 1));
        // Copy the files while the writer still holds them, as a running browser does.
        const QString held = inRoot("Held/Default");
        ASSERT_TRUE(QDir().mkpath(held));
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            ASSERT_TRUE(QFile::copy(real + suffix, QDir(held).filePath("History") + suffix));
    }
    EXPECT_EQ(service().historyRecords(profile, chromiumContext()),
              (QList<GenericTabHistoryRecord>{{"In the log", "https://wal.example/"}}));
    // Rows that only the copied "-wal" holds are read.
    EXPECT_EQ(service().historyRecords(inRoot("Held/Default"), chromiumContext()),
              (QList<GenericTabHistoryRecord>{{"In the log", "https://wal.example/"}}));
    EXPECT_TRUE(service().historyRecords(inRoot("Nothing"), chromiumContext()).isEmpty());
    EXPECT_TRUE(leftoverCopies().isEmpty());
}

TEST_F(DatabaseReaderTest, HistoryOfADatabaseInAnOpenWriteIsTheCommittedOne)
{
    const QString profile = inRoot("Browser/Default");
    const QString path = QDir(profile).filePath("History");
    writeHistory(path, HistoryLayout::ChromiumHistory, {{"Committed", "https://a.example/c", 1}});
    // A second connection holds an exclusive lock with uncommitted rows spilled to the file.
    sqlite3* busy = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &busy, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(busy, "pragma cache_size=1; begin exclusive;", nullptr, nullptr, nullptr), SQLITE_OK);
    const QByteArray filler(2000, 'x');
    for (int i = 0; i < 200; ++i) {
        const QByteArray sql = "insert into urls (url, title, last_visit_time) values ('https://u.example/" + QByteArray::number(i)
            + "', '" + filler + "', 100)";
        ASSERT_EQ(sqlite3_exec(busy, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ASSERT_TRUE(QFileInfo::exists(path + "-journal"));
    EXPECT_EQ(service().historyRecords(profile, chromiumContext()),
              (QList<GenericTabHistoryRecord>{{"Committed", "https://a.example/c"}}));
    sqlite3_exec(busy, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(busy);
    EXPECT_TRUE(leftoverCopies().isEmpty());
}

TEST_F(DatabaseReaderTest, FirefoxHistoryFromPlaces)
{
    const QString profile = inRoot("firefox/x.default");
    writeHistory(QDir(profile).filePath("places.sqlite"), HistoryLayout::FirefoxPlaces,
                 {{"First", "https://f.example/1", 100}, {std::nullopt, "https://f.example/null", 300},
                  {"", "https://f.example/empty", 400}, {"Second", "https://f.example/2", 200}});
    GenericTabIconContext firefox = chromiumContext({"Firefox"});
    firefox.bundleIdentifier = QStringLiteral("org.mozilla.firefox");
    EXPECT_EQ(service().historyRecords(profile, firefox),
              (QList<GenericTabHistoryRecord>{{"Second", "https://f.example/2"}, {"First", "https://f.example/1"}}));
    EXPECT_TRUE(service().firefoxHistoryRecords(inRoot("firefox/none")).isEmpty());
}

TEST_F(DatabaseReaderTest, ConcurrentReadsUseTheirOwnCopies)
{
    writeChromiumFavicons(favicons(), {{1, "", {"https://a.example/"}, {{16, 0, "icon"}}}});
    const GenericTabIconService reader(options());
    auto first = std::async(std::launch::async, [&] { return reader.queryFavicons(favicons(), {"https://a.example/"}); });
    auto second = std::async(std::launch::async, [&] { return reader.queryFavicons(favicons(), {"https://a.example/"}); });
    EXPECT_EQ(first.get().value("https://a.example/"), QByteArray("icon"));
    EXPECT_EQ(second.get().value("https://a.example/"), QByteArray("icon"));
    EXPECT_TRUE(leftoverCopies().isEmpty());
}

TEST_F(DatabaseReaderTest, TemporaryCopyIsPrivateAndGoesAwayWithItsSideFiles)
{
    const QString source = inRoot("db/History");
    writeFixtureFile(source, "main");
    writeFixtureFile(source + "-wal", "wal");
    writeFixtureFile(source + "-journal", "journal");
    const GenericTabIconService reader(options());
    QString folder;
    {
        const auto copy = reader.temporaryCopy(source);
        ASSERT_TRUE(copy.has_value());
        folder = copy->folder();
        EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(GenericTabIconService::temporaryCopyPrefix));
        EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                  QFileDevice::Permissions());
        EXPECT_EQ(QFileInfo(copy->path()).fileName(), QStringLiteral("History"));
        const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(files, (QStringList{"History", "History-journal", "History-wal"}));
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(reader.temporaryCopy(inRoot("db/missing")).has_value());
    EXPECT_TRUE(leftoverCopies().isEmpty());
}

TEST_F(DatabaseReaderTest, StaleCopiesAreSweptAndFreshOnesKept)
{
    const QDir base(copies.path());
    const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(3600);
    ASSERT_TRUE(base.mkpath("Quaymark-GenericTabs-old/inner"));
    ASSERT_TRUE(base.mkpath("Other-folder"));
    EXPECT_EQ(GenericTabIconService::sweepStaleCopies(base.path(), now), 1);
    EXPECT_EQ(base.entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"Other-folder"}));
    ASSERT_TRUE(base.mkpath("Quaymark-GenericTabs-new"));
    EXPECT_EQ(GenericTabIconService::sweepStaleCopies(base.path(), QDateTime::currentDateTimeUtc()), 0);
    EXPECT_TRUE(QFileInfo::exists(base.filePath("Quaymark-GenericTabs-new")));
}

namespace generic_tab_reader_tests {

void writeManifest(const QString& versionFolder, const QByteArray& json)
{
    writeFixtureFile(QDir(versionFolder).filePath("manifest.json"), json);
}

} // namespace generic_tab_reader_tests

TEST_F(DatabaseReaderTest, ExtensionIconsComeFromTheNewestVersionsLargestIcon)
{
    const QString profile = inRoot("Browser/Default");
    const QDir extension(QDir(profile).filePath("Extensions/abcdef"));
    // 1.10.0_0 is newer than 1.2.0_0; its 128 icon is missing, so its 16 icon answers.
    writeManifest(extension.filePath("1.2.0_0"), R"({"icons": {"128": "old.png"}})");
    writeFixtureFile(extension.filePath("1.2.0_0/old.png"), "old-version");
    writeManifest(extension.filePath("1.10.0_0"), R"({"icons": {"16": "a.png", "128": "b.png"}})");
    writeFixtureFile(extension.filePath("1.10.0_0/a.png"), "a16");
    EXPECT_EQ(GenericTabIconService::extensionIconData("abcdef", profile), QByteArray("a16"));
    writeFixtureFile(extension.filePath("1.10.0_0/b.png"), "b128");
    EXPECT_EQ(GenericTabIconService::extensionIconData("abcdef", profile), QByteArray("b128"));
    EXPECT_FALSE(GenericTabIconService::extensionIconData("unknown", profile).has_value());
    EXPECT_FALSE(GenericTabIconService::extensionIconData("..", profile).has_value());

    const auto byURL = GenericTabIconService::extensionIconDataByURL(
        {"chrome-extension://abcdef/popup.html", "https://abcdef/", "chrome-extension:///x"}, profile);
    EXPECT_EQ(byURL, (QHash<QString, QByteArray>{{"chrome-extension://abcdef/popup.html", "b128"}}));
}

TEST_F(DatabaseReaderTest, ExtensionManifestsThatLeadOutsideOrAreMalformedAreSkipped)
{
    const QString profile = inRoot("Browser/Default");
    const QDir extension(QDir(profile).filePath("Extensions/ext"));
    writeFixtureFile(inRoot("Browser/secret.png"), "outside");
    // Newest first: each of these versions fails, down to the oldest.
    writeManifest(extension.filePath("5.0"), R"({"icons": {"128": "../../../../secret.png"}})");
    writeManifest(extension.filePath("4.0"), R"({"icons": {"128": 12}})");
    writeManifest(extension.filePath("3.0"), R"(not json)");
    writeManifest(extension.filePath("2.0"), R"({"icons": {"128": "link.png"}})");
    ASSERT_TRUE(QFile::link(inRoot("Browser/secret.png"), extension.filePath("2.0/link.png")));
    writeManifest(extension.filePath("1.0"), R"({"icons": {"big": "x.png", "16": "ok.png"}})");
    writeFixtureFile(extension.filePath("1.0/ok.png"), "inside");
    writeFixtureFile(extension.filePath("1.0/x.png"), "");
    EXPECT_EQ(GenericTabIconService::extensionIconData("ext", profile), QByteArray("inside"));
}

TEST_F(DatabaseReaderTest, ExtensionFilesThatAreHugeOrNoRegularFilesAreSkippedUnread)
{
    const QString profile = inRoot("Browser/Default");
    const QDir extension(QDir(profile).filePath("Extensions/ext"));
    // Newest first. 3.0's manifest is one byte over the limit; 2.0's largest icon is one byte over
    // its limit and its next one a pipe (reading it would wait for a writer for good); its last one
    // answers.
    const QByteArray hugeManifest = R"({"icons": {"16": "i.png"}, "pad": ")"
                                  + QByteArray(GenericTabIconService::maximumExtensionManifestBytes, 'x') + "\"}";
    writeManifest(extension.filePath("3.0"), hugeManifest);
    writeFixtureFile(extension.filePath("3.0/i.png"), "from-a-huge-manifest");
    writeManifest(extension.filePath("2.0"), R"({"icons": {"128": "big.png", "48": "pipe.png", "16": "small.png"}})");
    writeFixtureFile(extension.filePath("2.0/big.png"), QByteArray(GenericTabIconService::maximumExtensionIconBytes + 1, 'b'));
    ASSERT_EQ(::mkfifo(extension.filePath("2.0/pipe.png").toUtf8().constData(), 0600), 0);
    writeFixtureFile(extension.filePath("2.0/small.png"), "small");
    EXPECT_EQ(GenericTabIconService::extensionIconData("ext", profile), QByteArray("small"));

    // An icon of exactly the limit is still read whole.
    writeFixtureFile(extension.filePath("2.0/big.png"), QByteArray(GenericTabIconService::maximumExtensionIconBytes, 'b'));
    EXPECT_EQ(GenericTabIconService::extensionIconData("ext", profile)->size(), GenericTabIconService::maximumExtensionIconBytes);
}

TEST_F(DatabaseReaderTest, ExtensionVersionsAreTriedInNumericOrder)
{
    const QString profile = inRoot("Browser/Default");
    const QDir extension(QDir(profile).filePath("Extensions/ext"));
    // Each version's icon names the version; the newest by numeric order answers.
    for (const char* version : {"9.9.0_0", "10.1.0_0", "10.01.1_0", "2.0", "10.1.0_0b"}) {
        const QString folder = extension.filePath(QString::fromLatin1(version));
        writeManifest(folder, R"({"icons": {"16": "i.png"}})");
        writeFixtureFile(QDir(folder).filePath("i.png"), version);
    }
    EXPECT_EQ(GenericTabIconService::extensionIconData("ext", profile), QByteArray("10.01.1_0"));
    QDir(extension.filePath("10.01.1_0")).removeRecursively();
    EXPECT_EQ(GenericTabIconService::extensionIconData("ext", profile), QByteArray("10.1.0_0b"));
}

TEST_F(DatabaseReaderTest, NamesThatAreNoRegularFilesAreNeverOpened)
{
    // A pipe would block the copy for good; a folder is no database either.
    const QString profile = inRoot("Browser/Default");
    ASSERT_TRUE(QDir().mkpath(profile));
    ASSERT_EQ(::mkfifo(QDir(profile).filePath("History").toUtf8().constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(QDir(profile).filePath("History2")));
    writeHistory(QDir(profile).filePath("History3"), HistoryLayout::ChromiumHistory, {{"Real", "https://real.example/", 1}});
    ASSERT_EQ(::mkfifo(QDir(profile).filePath("History3-wal").toUtf8().constData(), 0600), 0);
    EXPECT_EQ(service().historyRecords(profile, chromiumContext()),
              (QList<GenericTabHistoryRecord>{{"Real", "https://real.example/"}}));
    const QString places = inRoot("firefox/p/places.sqlite");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(places).path()));
    ASSERT_EQ(::mkfifo(places.toUtf8().constData(), 0600), 0);
    EXPECT_TRUE(service().firefoxHistoryRecords(inRoot("firefox/p")).isEmpty());
    EXPECT_FALSE(service().temporaryCopy(places).has_value());
    EXPECT_TRUE(leftoverCopies().isEmpty());
}

namespace generic_tab_reader_tests {

// Gives the file a modification time `seconds` after its own; nothing else of it changes.
void moveModificationTime(const QString& path, int seconds)
{
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    timespec times[2] = {info.st_atim, info.st_mtim};
    times[1].tv_sec += seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

struct KeptAnswerCase {
    const char* name;
    std::function<void(const QString& database)> change;
    QStringList asked;
    int copies; // made by both reads together
    QHash<QString, QByteArray> expected;
};

} // namespace generic_tab_reader_tests

TEST_F(DatabaseReaderTest, AFaviconDatabaseIsCopiedAgainOnlyWhenItsFilesOrTheAddressesChanged)
{
    const QString a = QStringLiteral("https://a.example/");
    const QString none = QStringLiteral("https://none.example/");
    const QString b = QStringLiteral("https://b.example/");
    const auto replaceWith = [this](QByteArray icon) {
        return [this, icon](const QString& database) {
            const QString other = inRoot("Elsewhere/Favicons");
            writeChromiumFavicons(other, {{1, "", {"https://a.example/"}, {{16, 0, icon}}}});
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(database).constData()), 0);
        };
    };
    const QList<KeptAnswerCase> cases{
        {"unchanged", [](const QString&) {}, {a}, 1, {{a, "one"}}},
        {"an address without an icon, asked again", [](const QString&) {}, {none}, 1, {}},
        {"a later modification time", [](const QString& database) { moveModificationTime(database, 10); }, {a}, 2, {{a, "one"}}},
        {"replaced by another file", replaceWith("two"), {a}, 2, {{a, "two"}}},
        {"a side file appeared", [](const QString& database) { writeFixtureFile(database + "-journal", {}); }, {a}, 2, {{a, "one"}}},
        {"an address not asked before", [](const QString&) {}, {a, b}, 2, {{a, "one"}}},
        {"removed", [](const QString& database) { ASSERT_TRUE(QFile::remove(database)); }, {a}, 1, {}},
    };
    for (const KeptAnswerCase& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(QDir(inRoot("Browser")).removeRecursively());
        writeChromiumFavicons(favicons(), {{1, "", {a}, {{16, 0, "one"}}}});
        const GenericTabIconService reader(options());
        EXPECT_EQ(reader.queryFavicons(favicons(), {a, none}), (QHash<QString, QByteArray>{{a, "one"}}));
        EXPECT_EQ(reader.copyCount(), 1);
        test.change(favicons());
        EXPECT_EQ(reader.queryFavicons(favicons(), test.asked), test.expected);
        EXPECT_EQ(reader.copyCount(), test.copies);
        EXPECT_TRUE(leftoverCopies().isEmpty());
    }
}

TEST_F(DatabaseReaderTest, HistoryIsCopiedAgainOnlyWhenItsFilesChanged)
{
    const QString profile = inRoot("Browser/Default");
    const QString path = QDir(profile).filePath("History");
    writeHistory(path, HistoryLayout::ChromiumHistory, {{"First", "https://a.example/1", 1}});
    const GenericTabIconService reader(options());
    const QList<GenericTabHistoryRecord> first{{"First", "https://a.example/1"}};
    EXPECT_EQ(reader.historyRecords(profile, chromiumContext()), first);
    EXPECT_EQ(reader.historyRecords(profile, chromiumContext()), first);
    EXPECT_EQ(reader.copyCount(), 1);
    // A visit written by the browser: read from a new copy.
    sqlite3* browser = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &browser, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(browser, "insert into urls (url, title, last_visit_time) values ('https://a.example/2', 'Second', 2)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(browser);
    moveModificationTime(path, 10);
    EXPECT_EQ(reader.historyRecords(profile, chromiumContext()),
              (QList<GenericTabHistoryRecord>{{"Second", "https://a.example/2"}, {"First", "https://a.example/1"}}));
    EXPECT_EQ(reader.copyCount(), 2);
}
