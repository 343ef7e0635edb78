#include "Services/Browsers/Chromium/ChromeFaviconReader.hpp"

#include "Storage/ChromeFaviconDatabaseWriter.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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
    auto writer = ChromeFaviconDatabaseWriter::create(profile.filePath(QStringLiteral("Favicons")));
    ASSERT_TRUE(writer.has_value());
    ASSERT_TRUE(writer->useWriteAheadLog());
    ASSERT_TRUE(writer->addMapping(QStringLiteral("https://wal.example/"), 1));
    ASSERT_TRUE(writer->addBitmap(1, 16, 0, "in-the-log"));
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
