#include "Services/Browsers/Chromium/ChromeFaviconReader.hpp"

#include "Storage/BrowserProfileDatabaseWriter.hpp"
#include "Storage/ChromeFaviconDatabaseWriter.hpp"
#include "Storage/SqliteDatabase.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace quaymark;

namespace chrome_favicon_reader_tests {

struct Icon {
    qint64 id;
    QStringList pages;
    QList<std::tuple<int, qint64, QByteArray>> bitmaps; // width, last updated, bytes
};

// A profile folder under a browser data folder, with a "Favicons" database of these icons.
void writeProfile(const QString& dataFolder, const QString& profile, const QList<Icon>& icons)
{
    const QDir folder(QDir(dataFolder).filePath(profile));
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    auto writer = ChromeFaviconDatabaseWriter::create(folder.filePath(QStringLiteral("Favicons")));
    ASSERT_TRUE(writer.has_value()) << writer.error().message.toStdString();
    for (const Icon& icon : icons) {
        for (const QString& page : icon.pages)
            ASSERT_TRUE(writer->addMapping(page, icon.id));
        for (const auto& [width, updated, bytes] : icon.bitmaps)
            ASSERT_TRUE(writer->addBitmap(icon.id, width, updated, bytes));
    }
}

// The first image of a statement's answer, as the reader takes it.
std::optional<QByteArray> firstImage(SqliteStatement& statement)
{
    const auto row = statement.step();
    if (!row || !*row || statement.isNull(0) || statement.blob(0).isEmpty())
        return std::nullopt;
    return statement.blob(0);
}

// One address looked up with the exact and path statements themselves.
std::optional<QByteArray> statementsAnswer(const SqliteDatabase& database, const QString& url)
{
    auto exact = database.prepare(ChromeFaviconReader::exactStatement());
    auto path = database.prepare(ChromeFaviconReader::pathStatement());
    if (!exact || !path)
        return std::nullopt;
    for (const QString& candidate : ChromeFaviconReader::exactCandidateURLs(url)) {
        exact->reset();
        if (!exact->bind(1, candidate))
            return std::nullopt;
        if (auto bytes = firstImage(*exact))
            return bytes;
    }
    const auto base = ChromeFaviconReader::pathBaseURL(url);
    if (!base)
        return std::nullopt;
    const QString escaped = ChromeFaviconReader::likeEscaped(*base);
    if (!path->bind(1, *base) || !path->bind(2, escaped + QStringLiteral("?%")) || !path->bind(3, escaped + QStringLiteral("#%"))
        || !path->bind(4, *base))
        return std::nullopt;
    return firstImage(*path);
}

class ChromeFaviconReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The private copies go under the runtime folder: a test one, to see that they go again.
        m_previousRuntime.emplace("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
    void TearDown() override { m_previousRuntime.reset(); }

    QString chrome() const { return QDir(home.path()).filePath(QStringLiteral("google-chrome")); }
    QString edge() const { return QDir(home.path()).filePath(QStringLiteral("microsoft-edge")); }
    ChromeFaviconReader reader() const { return ChromeFaviconReader(ChromeFaviconReader::browserDataFolders(home.path())); }
    QStringList leftoverCopies() const { return QDir(runtime.filePath("quaymark")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    QTemporaryDir home;
    QTemporaryDir runtime;

private:
    std::optional<quaymark::testing::ScopedEnvironmentVariable> m_previousRuntime;
};

} // namespace chrome_favicon_reader_tests

using namespace chrome_favicon_reader_tests;

TEST(ChromeFaviconReaderForms, AddressFormsAndPatternEscaping)
{
    EXPECT_EQ(ChromeFaviconReader::exactCandidateURLs(QStringLiteral("https://a.example/p?q=1#top")),
              (QStringList{"https://a.example/p?q=1#top", "https://a.example/p?q=1"}));
    EXPECT_EQ(ChromeFaviconReader::exactCandidateURLs(QStringLiteral("https://a.example/p")), (QStringList{"https://a.example/p"}));

    const std::pair<QString, std::optional<QString>> bases[] = {
        {QStringLiteral("https://a.example/p/q?x=1#f"), QStringLiteral("https://a.example/p/q")},
        {QStringLiteral("https://a.example"), QStringLiteral("https://a.example/")},
        {QStringLiteral("https://a.example?x=1"), QStringLiteral("https://a.example/")},
        {QStringLiteral("about:blank"), std::nullopt},
        {QStringLiteral("/just/a/path"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [url, expected] : bases)
        EXPECT_EQ(ChromeFaviconReader::pathBaseURL(url), expected) << url.toStdString();

    EXPECT_EQ(ChromeFaviconReader::likeEscaped(QStringLiteral("a\\b%c_d")), QStringLiteral("a\\\\b\\%c\\_d"));
    EXPECT_TRUE(ChromeFaviconReader::pathStatement().contains(QLatin1String("like ? escape '\\'")));
}

TEST_F(ChromeFaviconReaderTest, ProfilesAreTheSubfoldersHoldingAFaviconsFile)
{
    writeProfile(chrome(), QStringLiteral("Default"), {});
    writeProfile(chrome(), QStringLiteral("Profile 2"), {});
    writeProfile(edge(), QStringLiteral("Default"), {});
    ASSERT_TRUE(QDir().mkpath(QDir(chrome()).filePath(QStringLiteral("Crashpad"))));
    QFile loose(QDir(chrome()).filePath(QStringLiteral("Favicons"))); // not in a profile folder
    ASSERT_TRUE(loose.open(QIODevice::WriteOnly));

    const QStringList expected{
        QDir(chrome()).filePath(QStringLiteral("Default/Favicons")),
        QDir(chrome()).filePath(QStringLiteral("Profile 2/Favicons")),
        QDir(edge()).filePath(QStringLiteral("Default/Favicons")),
    };
    EXPECT_EQ(reader().faviconDatabasePaths(), expected);
    EXPECT_TRUE(ChromeFaviconReader(QStringList{QDir(home.path()).filePath(QStringLiteral("missing"))}).faviconDatabasePaths().isEmpty());
}

TEST_F(ChromeFaviconReaderTest, FindsIconsByExactAddressFragmentAndPath)
{
    writeProfile(chrome(), QStringLiteral("Default"),
                 {
                     {1, {"https://docs.example/d/1"}, {{16, 5, "small"}, {32, 1, "wide-old"}, {32, 9, "wide-new"}}},
                     {2, {"https://mail.example/inbox"}, {{16, 0, "mail"}}},
                     {3, {"https://news.example/list?page=2", "https://news.example/list?page=3"}, {{16, 0, "news-many"}}},
                     {4, {"https://news.example/list#latest"}, {{16, 0, "news-one"}}},
                     {5, {"https://root.example/"}, {{16, 0, "root"}}},
                     {6, {"https://odd.example/100%25_a?x"}, {{16, 0, "literal"}}},
                     {7, {"https://odd.example/100%25Xa?x"}, {{16, 0, "wildcard"}}},
                     {8, {"https://empty.example/"}, {{16, 0, QByteArray("")}}},
                     {9, {"https://exact.example/p?x=1"}, {{16, 0, "exact-query"}}},
                     {10, {"https://exact.example/p"}, {{16, 0, "exact-base"}}},
                 });
    const std::pair<QString, std::optional<QByteArray>> cases[] = {
        {QStringLiteral("https://docs.example/d/1"), QByteArray("wide-new")},       // widest, then newest
        {QStringLiteral("https://mail.example/inbox#label/x"), QByteArray("mail")}, // without the fragment
        {QStringLiteral("https://news.example/list?page=9"), QByteArray("news-many")}, // most mappings of the base
        {QStringLiteral("https://root.example"), QByteArray("root")},              // empty path: "/"
        {QStringLiteral("https://odd.example/100%25_a"), QByteArray("literal")},     // "%" and "_" match themselves
        {QStringLiteral("https://empty.example/"), std::nullopt},                  // a zero-byte bitmap is none
        {QStringLiteral("https://exact.example/p?y=2"), QByteArray("exact-base")},  // the base's own mapping first
        {QStringLiteral("https://unknown.example/"), std::nullopt},
        {QStringLiteral("not a url"), std::nullopt},
    };
    QStringList urls;
    for (const auto& [url, expected] : cases)
        urls << url;
    const QHash<QString, QByteArray> found = reader().faviconDataByURL(urls);
    for (const auto& [url, expected] : cases) {
        const auto it = found.constFind(url);
        EXPECT_EQ(it == found.constEnd() ? std::nullopt : std::optional<QByteArray>(*it), expected) << url.toStdString();
    }
    EXPECT_TRUE(leftoverCopies().isEmpty()) << leftoverCopies().join(',').toStdString();
}

TEST_F(ChromeFaviconReaderTest, TheFirstProfileWinsAndLaterOnesAreAskedForTheRest)
{
    writeProfile(chrome(), QStringLiteral("Default"), {{1, {"https://a.example/"}, {{16, 0, "a-first"}}}});
    writeProfile(chrome(), QStringLiteral("Profile 1"),
                 {{1, {"https://a.example/"}, {{16, 0, "a-second"}}}, {2, {"https://b.example/"}, {{16, 0, "b-second"}}}});
    writeProfile(edge(), QStringLiteral("Default"), {{1, {"https://c.example/"}, {{16, 0, "c-edge"}}}});

    const auto found = reader().faviconDataByURL(
        {"https://a.example/", "", "https://b.example/", "https://a.example/", "https://c.example/", ""});
    EXPECT_EQ(found, (QHash<QString, QByteArray>{
                         {"https://a.example/", "a-first"}, {"https://b.example/", "b-second"}, {"https://c.example/", "c-edge"}}));
    EXPECT_TRUE(reader().faviconDataByURL({"", ""}).isEmpty());
}

TEST_F(ChromeFaviconReaderTest, ReadsWhatOnlyTheWriteAheadLogHoldsAndLeavesNoCopyBehind)
{
    const QDir profile(QDir(chrome()).filePath(QStringLiteral("Default")));
    ASSERT_TRUE(QDir().mkpath(profile.path()));
    auto writer = BrowserProfileDatabaseWriter::create(profile.filePath(QStringLiteral("Favicons")),
                                                       BrowserProfileDatabaseWriter::Layout::ChromiumFavicons);
    ASSERT_TRUE(writer.has_value());
    ASSERT_TRUE(writer->execute("pragma journal_mode=wal; pragma wal_autocheckpoint=0;"));
    ASSERT_TRUE(writer->run("insert into icon_mapping (page_url, icon_id) values (?, ?)", {QStringLiteral("https://wal.example/"), 1}));
    ASSERT_TRUE(writer->run("insert into favicon_bitmaps (icon_id, last_updated, image_data, width, height) values (?, ?, ?, ?, ?)",
                            {1, 0, QByteArray("in-the-log"), 16, 16}));
    // The browser still has the database open: the rows are in "Favicons-wal" only.
    ASSERT_TRUE(QFileInfo::exists(profile.filePath(QStringLiteral("Favicons-wal"))));

    EXPECT_EQ(reader().faviconDataByURL({"https://wal.example/"}).value("https://wal.example/"), QByteArray("in-the-log"));
    // The browser's own files are untouched and the private copy is gone.
    EXPECT_TRUE(QFileInfo::exists(profile.filePath(QStringLiteral("Favicons-wal"))));
    EXPECT_TRUE(leftoverCopies().isEmpty());

    // A file that is not a database: no icon, and no copy left behind either.
    const QDir broken(QDir(edge()).filePath(QStringLiteral("Default")));
    ASSERT_TRUE(QDir().mkpath(broken.path()));
    QFile garbage(broken.filePath(QStringLiteral("Favicons")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("this is not sqlite");
    garbage.close();
    EXPECT_TRUE(ChromeFaviconReader::query(garbage.fileName(), {"https://wal.example/"}).isEmpty());
    EXPECT_TRUE(leftoverCopies().isEmpty());
}

TEST_F(ChromeFaviconReaderTest, AnswersAsTheExactAndPathStatementsDo)
{
    writeProfile(chrome(), QStringLiteral("Default"),
                 {
                     {1, {"https://two.example/p"}, {{16, 0, "two-small"}}},
                     {2, {"https://two.example/p"}, {{32, 0, "two-wide"}}},
                     {3, {"https://tie.example/p"}, {{32, 4, "tie-first"}}},
                     {4, {"https://tie.example/p"}, {{32, 4, "tie-second"}}},
                     {5, {"https://same.example/"}, {{16, 1, "same-a"}, {16, 1, "same-b"}, {8, 9, "same-small"}}},
                     {12, {"https://count.example/a?x=1"}, {{16, 0, "count-12"}}},
                     {11, {"https://count.example/a#f"}, {{16, 0, "count-11"}}},
                     {13, {"https://bare.example/x"}, {}},
                     {14, {"https://bare.example/x?a", "https://bare.example/x?b"}, {{16, 0, "bare-many"}}},
                     {15, {"https://prefix.example/p?", "https://prefix.example/p#"}, {{16, 0, "prefix-own"}}},
                     {16,
                      {"https://prefix.example/path?q", "https://prefix.example/p/deeper?q", "https://prefix.example/P?q",
                       "https://prefix.example/p@x", "https://prefix.example/p$x", "https://prefix.example/p\\?q"},
                      {{16, 0, "prefix-neighbour"}}},
                     {17, {"https://odd.example/100%25_a?x"}, {{16, 0, "literal"}}},
                     {18, {"https://odd.example/100%25Xa?x", "https://odd.example/100%25Xa?y"}, {{16, 0, "wildcard"}}},
                     {19, {"https://text.example/"}, {{16, 0, "text-19"}}},
                     {20, {"https://real.example/"}, {{16, 0, "real-int"}}},
                     {21, {"https://time.example/"}, {{16, 5, "time-int"}}},
                     {22, {"https://null.example/"}, {}},
                     {23, {"https://feed.example/a?ref=1&seen=1"}, {{16, 0, "feed-small"}, {32, 0, "feed-wide"}}},
                 });
    // Values of other types than the browser writes, which the statements order their own way.
    const QString path = QDir(chrome()).filePath(QStringLiteral("Default/Favicons"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "insert into icon_mapping (page_url, icon_id) values ('https://text.example/', 'seven');"
                           "insert into favicon_bitmaps (icon_id, width, last_updated, image_data) values (20, 16.5, 0, 'real-wide');"
                           "insert into favicon_bitmaps (icon_id, width, last_updated, image_data) values (21, 16, 'later', 'time-text');"
                           "insert into favicon_bitmaps (icon_id, width, last_updated, image_data) values (22, 16, 0, null);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    const std::pair<QString, std::optional<QByteArray>> cases[] = {
        {QStringLiteral("https://two.example/p"), QByteArray("two-wide")},        // the widest of all its icons
        {QStringLiteral("https://two.example/p#frag"), QByteArray("two-wide")},   // through the address without fragment
        {QStringLiteral("https://tie.example/p"), QByteArray("tie-first")},       // equal bitmaps: the first mapping's
        {QStringLiteral("https://same.example/"), QByteArray("same-a")},          // equal bitmaps of one icon: the first row
        {QStringLiteral("https://count.example/a?z"), QByteArray("count-11")},    // equal counts: the lower icon id
        {QStringLiteral("https://bare.example/x"), std::nullopt},                 // the base's own icon has no bitmap
        {QStringLiteral("https://bare.example/x?c"), std::nullopt},
        {QStringLiteral("https://prefix.example/p?other"), QByteArray("prefix-own")}, // neighbours of the ranges do not count
        {QStringLiteral("https://odd.example/100%25_a"), QByteArray("literal")},
        {QStringLiteral("https://text.example/"), QByteArray("text-19")},         // an icon id that is text
        {QStringLiteral("https://real.example/"), QByteArray("real-wide")},       // a width that is not an integer
        {QStringLiteral("https://real.example/?q"), QByteArray("real-wide")},
        {QStringLiteral("https://time.example/"), QByteArray("time-text")},       // a time that is text
        {QStringLiteral("https://null.example/"), std::nullopt},
        {QStringLiteral("https://feed.example/a?ref=1"), QByteArray("feed-wide")},
        {QStringLiteral("https://unknown.example/"), std::nullopt},
    };
    QStringList urls;
    for (const auto& [url, expected] : cases)
        urls << url;
    const QHash<QString, QByteArray> found = ChromeFaviconReader::query(path, urls);
    auto database = SqliteDatabase::openReadOnly(path);
    ASSERT_TRUE(database.has_value());
    if (auto pragma = database->prepare(QStringLiteral("pragma case_sensitive_like = 1")))
        (void)pragma->step();
    for (const auto& [url, expected] : cases) {
        const auto it = found.constFind(url);
        EXPECT_EQ(it == found.constEnd() ? std::nullopt : std::optional<QByteArray>(*it), expected) << url.toStdString();
        EXPECT_EQ(statementsAnswer(*database, url), expected) << url.toStdString();
    }
}
