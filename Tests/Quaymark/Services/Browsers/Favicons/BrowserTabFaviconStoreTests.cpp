#include "Services/Browsers/Favicons/BrowserTabFaviconFileName.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace quaymark {
namespace {

const QString faviconStoreChrome = QStringLiteral("com.google.Chrome");

QByteArray faviconStorePng(QRgb color, int padTo = 0)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    if (padTo > bytes.size())
        bytes.append(QByteArray(padTo - bytes.size(), '\0')); // trailing bytes after the PNG end are ignored
    return bytes;
}

BrowserTabFaviconKey faviconStoreKey(const QString& url, bool isPrivate = false)
{
    return BrowserTabFaviconKey{faviconStoreChrome, url, isPrivate};
}

class BrowserTabFaviconStoreTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    QStringList announced;

    QString folder() const { return root.filePath(QStringLiteral("Previews")); }
    QString favicons() const { return folder() + QStringLiteral("/Favicons"); }

    std::unique_ptr<BrowserTabPreviewCache> makeCache(qint64 memoryLimit = BrowserTabPreviewCache::defaultMemoryByteLimit)
    {
        auto cache = std::make_unique<BrowserTabPreviewCache>([this] { return clock; }, folder(),
                                                              BrowserTabPreviewCache::defaultDiskByteLimit, memoryLimit);
        cache->setFaviconsChanged([this](const QString& browser) { announced.append(browser); });
        return cache;
    }

    void tick() { clock = clock.addSecs(1); }

    QStringList faviconFiles(const QString& suffix) const
    {
        QStringList names = QDir(favicons()).entryList({QStringLiteral("*") + suffix}, QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }

    QString recordPath(const BrowserTabFaviconKey& key) const
    {
        return favicons() + QLatin1Char('/') +
               browserTabFaviconDiskBaseName(BrowserTabPreviewCache::faviconIdentity(key)) +
               QStringLiteral(".json");
    }
};

TEST_F(BrowserTabFaviconStoreTest, TheSameBytesAndTitleWriteNothingTheSecondTime)
{
    auto cache = makeCache();
    const BrowserTabFaviconKey key = faviconStoreKey(QStringLiteral("https://a.example/page"));
    const QByteArray icon = faviconStorePng(qRgb(10, 20, 30));
    cache->storeFavicon(icon, key, BrowserTabFaviconSource::browserDatabase, QStringLiteral("Inbox"));
    const QStringList first = faviconFiles(QStringLiteral(".favicon"));
    tick();
    cache->storeFavicon(icon, key, BrowserTabFaviconSource::network, QStringLiteral("Inbox"));
    EXPECT_EQ(faviconFiles(QStringLiteral(".favicon")), first);
    EXPECT_EQ(announced, QStringList{faviconStoreChrome});

    // Another title: a new record and image, the old image gone, announced again.
    cache->storeFavicon(icon, key, BrowserTabFaviconSource::network, QStringLiteral("Inbox (2)"));
    const QStringList second = faviconFiles(QStringLiteral(".favicon"));
    ASSERT_EQ(second.size(), 1);
    EXPECT_NE(second, first);
    EXPECT_EQ(faviconFiles(QStringLiteral(".json")).size(), 1);
    EXPECT_EQ(announced.size(), 2);

    // A new process reads the stored bytes back from disk.
    EXPECT_EQ(makeCache()->favicon(key), icon);
}

TEST_F(BrowserTabFaviconStoreTest, AfterARestartTheSameBytesAndTitleAreTakenFromDiskWithoutAWrite)
{
    const BrowserTabFaviconKey key = faviconStoreKey(QStringLiteral("https://a.example/page"));
    const QByteArray icon = faviconStorePng(qRgb(10, 20, 30));
    makeCache()->storeFavicon(icon, key, BrowserTabFaviconSource::network, QStringLiteral("Inbox"));
    const QStringList images = faviconFiles(QStringLiteral(".favicon"));
    ASSERT_EQ(images.size(), 1);
    ASSERT_EQ(announced.size(), 1);

    auto restarted = makeCache();
    tick();
    restarted->storeFavicon(icon, key, BrowserTabFaviconSource::browserDatabase, QStringLiteral("Inbox"));
    EXPECT_EQ(faviconFiles(QStringLiteral(".favicon")), images) << "the image on disk is the same: nothing is written";
    EXPECT_EQ(announced.size(), 1) << "nothing changed, nothing is announced";
    EXPECT_EQ(restarted->favicon(key), icon);
}

TEST_F(BrowserTabFaviconStoreTest, BytesAlreadyHeldAreNotDecodedAgain)
{
    auto cache = makeCache();
    const BrowserTabFaviconKey key = faviconStoreKey(QStringLiteral("https://a.example/page"));
    const BrowserTabFaviconKey secret = faviconStoreKey(QStringLiteral("https://a.example/secret"), true);
    const QByteArray icon = faviconStorePng(qRgb(10, 20, 30));
    const QByteArray other = faviconStorePng(qRgb(40, 50, 60));
    const QByteArray broken = QByteArray("not an image");
    struct Step {
        const char* name;
        QByteArray bytes;
        BrowserTabFaviconKey key;
        QString title;
        int decodes; // in all, after the step
        QByteArray held;
    };
    const Step steps[] = {
        {"first bytes", icon, key, QStringLiteral("Inbox"), 1, icon},
        {"the same again", icon, key, QStringLiteral("Inbox"), 1, icon},
        {"the same from another source", icon, key, QStringLiteral("Inbox"), 1, icon},
        {"the same under another title", icon, key, QStringLiteral("Inbox (2)"), 2, icon},
        {"other bytes", other, key, QStringLiteral("Inbox (2)"), 3, other},
        {"bytes that are no image", broken, key, QStringLiteral("Inbox (2)"), 4, other},
        {"those again: still checked, still refused", broken, key, QStringLiteral("Inbox (2)"), 5, other},
        {"a private page", icon, secret, QStringLiteral("Secret"), 6, icon},
        {"the private page again", icon, secret, QStringLiteral("Other title"), 6, icon},
    };
    for (const Step& step : steps) {
        cache->storeFavicon(step.bytes, step.key, BrowserTabFaviconSource::network, step.title);
        EXPECT_EQ(cache->faviconDecodes(), step.decodes) << step.name;
        EXPECT_EQ(cache->favicon(step.key), step.held) << step.name;
    }
    EXPECT_EQ(makeCache()->favicon(key), other) << "the last good bytes are on disk";
}

TEST_F(BrowserTabFaviconStoreTest, BytesAreRejectedWhenEmptyTooLargeOrNoImage)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool stored;
    } cases[] = {
        {"empty", QByteArray(), false},
        {"not an image", QByteArray("hello"), false},
        {"exactly the maximum", faviconStorePng(qRgb(1, 2, 3), 1'000'000), true},
        {"one byte over", faviconStorePng(qRgb(1, 2, 3), 1'000'001), false},
    };
    int site = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cache = makeCache();
        // A site of its own, so no other case's icon stands in.
        const BrowserTabFaviconKey key = faviconStoreKey(QStringLiteral("https://s%1.example/").arg(++site));
        cache->storeFavicon(c.bytes, key, BrowserTabFaviconSource::network, QStringLiteral("T"));
        EXPECT_EQ(cache->favicon(key).has_value(), c.stored);
        EXPECT_EQ(QFile::exists(recordPath(key)), c.stored);
    }
}

TEST_F(BrowserTabFaviconStoreTest, APageWithoutItsOwnIconBorrowsTheNewestOfItsSite)
{
    auto cache = makeCache();
    const QByteArray older = faviconStorePng(qRgb(1, 1, 1));
    const QByteArray newer = faviconStorePng(qRgb(2, 2, 2));
    const QByteArray secret = faviconStorePng(qRgb(3, 3, 3));
    cache->storeFavicon(older, faviconStoreKey(QStringLiteral("https://a.example/one")), BrowserTabFaviconSource::network, {});
    tick();
    cache->storeFavicon(newer, faviconStoreKey(QStringLiteral("https://a.example/two")), BrowserTabFaviconSource::network, {});
    tick();
    cache->storeFavicon(secret, faviconStoreKey(QStringLiteral("https://a.example/three"), true),
                        BrowserTabFaviconSource::network, {});
    cache->storeFavicon(older, faviconStoreKey(QStringLiteral("ftp://files.example/a")), BrowserTabFaviconSource::network, {});

    const struct {
        const char* name;
        BrowserTabFaviconKey key;
        std::optional<QByteArray> expected;
    } cases[] = {
        {"own icon", faviconStoreKey(QStringLiteral("https://a.example/one")), older},
        {"same site", faviconStoreKey(QStringLiteral("https://a.example/other")), newer},
        {"other scheme", faviconStoreKey(QStringLiteral("http://a.example/other")), std::nullopt},
        {"other port", faviconStoreKey(QStringLiteral("https://a.example:8443/other")), std::nullopt},
        {"other browser", BrowserTabFaviconKey{QStringLiteral("com.brave.Browser"), QStringLiteral("https://a.example/x"), false},
         std::nullopt},
        {"private sees private only", faviconStoreKey(QStringLiteral("https://a.example/other"), true), secret},
        {"not http", faviconStoreKey(QStringLiteral("ftp://files.example/b")), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cache->favicon(c.key), c.expected);
    }
    // After a restart the private icon is gone, and a private key never gets an ordinary one.
    EXPECT_FALSE(makeCache()->favicon(faviconStoreKey(QStringLiteral("https://a.example/three"), true)));
}

TEST_F(BrowserTabFaviconStoreTest, PrivateFaviconsAreNeverWritten)
{
    auto cache = makeCache();
    const BrowserTabFaviconKey key = faviconStoreKey(QStringLiteral("https://secret.example/"), true);
    cache->storeFavicon(faviconStorePng(qRgb(5, 5, 5)), key, BrowserTabFaviconSource::network, QStringLiteral("Secret"));
    EXPECT_TRUE(cache->favicon(key));
    EXPECT_TRUE(faviconFiles(QStringLiteral(".favicon")).isEmpty());
    EXPECT_TRUE(faviconFiles(QStringLiteral(".json")).isEmpty());
    EXPECT_TRUE(cache->favicons(faviconStoreChrome, {QStringLiteral("Secret")}).isEmpty());
}

TEST_F(BrowserTabFaviconStoreTest, TitlesMatchCleanedAndWithoutCase)
{
    auto cache = makeCache();
    const QByteArray icon = faviconStorePng(qRgb(7, 7, 7));
    cache->storeFavicon(icon, faviconStoreKey(QStringLiteral("https://mail.example/")), BrowserTabFaviconSource::network,
                        QStringLiteral("Inbox - Memory usage - 120 MB"));
    const QHash<QString, QByteArray> found = makeCache()->favicons(
        faviconStoreChrome, {QStringLiteral("INBOX"), QStringLiteral("  inbox "), QStringLiteral("Outbox"), QStringLiteral(" ")});
    EXPECT_EQ(found.keys().size(), 2);
    EXPECT_EQ(found.value(QStringLiteral("INBOX")), icon);
    EXPECT_EQ(found.value(QStringLiteral("  inbox ")), icon);
    EXPECT_TRUE(cache->favicons(QStringLiteral("org.mozilla.firefox"), {QStringLiteral("Inbox")}).isEmpty());
}

TEST_F(BrowserTabFaviconStoreTest, IndexLoadKeepsTheLaterOfTwoRecordsAndDropsForeignOnes)
{
    const BrowserTabFaviconKey key = faviconStoreKey(QStringLiteral("https://a.example/"));
    const BrowserTabFaviconKey other = faviconStoreKey(QStringLiteral("https://b.example/"));
    const QByteArray first = faviconStorePng(qRgb(1, 0, 0));
    const QByteArray second = faviconStorePng(qRgb(0, 1, 0));
    {
        auto cache = makeCache();
        cache->storeFavicon(first, key, BrowserTabFaviconSource::network, QStringLiteral("A"));
        cache->storeFavicon(first, other, BrowserTabFaviconSource::network, QStringLiteral("B"));
    }
    // A copy of the record, dated later, naming a second image; the other record gets a bad source.
    QFile recordFile(recordPath(key));
    recordFile.open(QIODevice::ReadOnly);
    QJsonObject later = QJsonDocument::fromJson(recordFile.readAll()).object();
    recordFile.close();
    const QString secondImage = browserTabFaviconDiskBaseName(BrowserTabPreviewCache::faviconIdentity(key)) +
                                QStringLiteral("-AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE.favicon");
    QFile image(favicons() + QLatin1Char('/') + secondImage);
    image.open(QIODevice::WriteOnly);
    image.write(second);
    image.close();
    const QString firstImage = later.value(QStringLiteral("imageFileName")).toString();
    later.insert(QStringLiteral("imageFileName"), secondImage);
    later.insert(QStringLiteral("capturedAt"), later.value(QStringLiteral("capturedAt")).toDouble() + 10);
    QFile copy(favicons() + QStringLiteral("/zz.json"));
    copy.open(QIODevice::WriteOnly);
    copy.write(QJsonDocument(later).toJson());
    copy.close();
    QFile otherFile(recordPath(other));
    otherFile.open(QIODevice::ReadOnly);
    QJsonObject foreign = QJsonDocument::fromJson(otherFile.readAll()).object();
    otherFile.close();
    foreign.insert(QStringLiteral("source"), QStringLiteral("clipboard"));
    otherFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    otherFile.write(QJsonDocument(foreign).toJson());
    otherFile.close();

    auto cache = makeCache();
    EXPECT_EQ(cache->favicon(key), second);
    EXPECT_FALSE(QFile::exists(favicons() + QLatin1Char('/') + firstImage));
    EXPECT_FALSE(cache->favicon(other));
    EXPECT_FALSE(QFile::exists(recordPath(other)));
    EXPECT_EQ(faviconFiles(QStringLiteral(".favicon")), QStringList{secondImage});
}

// A record is indexed under its browser trimmed and its address normalised again; one whose
// address normalises to nothing is deleted.
TEST_F(BrowserTabFaviconStoreTest, IndexLoadNormalisesTheRecordsIdentity)
{
    const BrowserTabFaviconKey key = faviconStoreKey(QStringLiteral("https://a.example/page"));
    const BrowserTabFaviconKey blank = faviconStoreKey(QStringLiteral("https://b.example/"));
    const QByteArray icon = faviconStorePng(qRgb(10, 20, 30));
    {
        auto cache = makeCache();
        cache->storeFavicon(icon, key, BrowserTabFaviconSource::network, QStringLiteral("A"));
        cache->storeFavicon(icon, blank, BrowserTabFaviconSource::network, QStringLiteral("B"));
    }
    const auto rewrite = [](const QString& path, const QString& browser, const QString& url) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        record.insert(QStringLiteral("browserIdentifier"), browser);
        record.insert(QStringLiteral("normalizedURL"), url);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(record).toJson());
    };
    rewrite(recordPath(key), QStringLiteral("  ") + faviconStoreChrome + QStringLiteral("\n"),
            QStringLiteral("HTTPS://A.Example/page#top"));
    rewrite(recordPath(blank), faviconStoreChrome, QStringLiteral("   "));

    auto cache = makeCache();
    EXPECT_EQ(cache->favicon(key), icon);
    EXPECT_FALSE(cache->favicon(blank));
    EXPECT_FALSE(QFile::exists(recordPath(blank)));
    EXPECT_EQ(faviconFiles(QStringLiteral(".favicon")).size(), 1) << "the deleted record's image is swept";
}

TEST_F(BrowserTabFaviconStoreTest, MemoryDropsTheOldestIconsAndReadsThemBackFromDisk)
{
    const QByteArray a = faviconStorePng(qRgb(1, 0, 0));
    const QByteArray b = faviconStorePng(qRgb(0, 1, 0));
    // Room for one icon in memory.
    auto cache = makeCache(a.size() + b.size() - 1);
    const BrowserTabFaviconKey keyA = faviconStoreKey(QStringLiteral("https://a.example/"));
    const BrowserTabFaviconKey keyB = faviconStoreKey(QStringLiteral("https://b.example/"));
    cache->storeFavicon(a, keyA, BrowserTabFaviconSource::network, {});
    tick();
    cache->storeFavicon(b, keyB, BrowserTabFaviconSource::network, {});
    // A's image changes on disk behind the cache: a read from disk shows it.
    const QStringList images = faviconFiles(QStringLiteral(".favicon"));
    for (const QString& name : images) {
        if (name.startsWith(browserTabFaviconDiskBaseName(BrowserTabPreviewCache::faviconIdentity(keyA)))) {
            QFile file(favicons() + QLatin1Char('/') + name);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(faviconStorePng(qRgb(9, 9, 9)));
        }
    }
    EXPECT_EQ(cache->favicon(keyA), faviconStorePng(qRgb(9, 9, 9)));
    EXPECT_EQ(cache->favicon(keyB), b);
}

TEST_F(BrowserTabFaviconStoreTest, AnAddressOfThreeHundredCharactersIsStoredUnderAShortName)
{
    const QString url = QStringLiteral("https://long.example/") + QString(279, QLatin1Char('a'));
    ASSERT_EQ(url.size(), 300);
    const BrowserTabFaviconKey key = faviconStoreKey(url);
    const QByteArray icon = faviconStorePng(qRgb(40, 50, 60));
    {
        auto cache = makeCache();
        cache->storeFavicon(icon, key, BrowserTabFaviconSource::network, QStringLiteral("Long"));
        EXPECT_EQ(cache->favicon(key), icon);
    }
    const QStringList names = faviconFiles(QStringLiteral(".json")) + faviconFiles(QStringLiteral(".favicon"));
    ASSERT_EQ(names.size(), 2);
    for (const QString& name : names)
        EXPECT_LE(QFile::encodeName(name).size(), 255) << qPrintable(name);
    EXPECT_TRUE(QFile::exists(recordPath(key)));
    // A new process finds it on disk, by its address and by its title.
    auto later = makeCache();
    EXPECT_EQ(later->favicon(key), icon);
    EXPECT_EQ(later->favicons(faviconStoreChrome, {QStringLiteral("Long")}).value(QStringLiteral("Long")), icon);
}

TEST_F(BrowserTabFaviconStoreTest, AnIconTheFolderRefusesStaysInMemory)
{
    // A file where the favicon folder should be: nothing can be written under it.
    ASSERT_TRUE(QDir().mkpath(folder()));
    QFile blocker(favicons());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto cache = makeCache();
    const BrowserTabFaviconKey key = faviconStoreKey(QStringLiteral("https://refused.example/page"));
    const QByteArray icon = faviconStorePng(qRgb(70, 80, 90));
    cache->storeFavicon(icon, key, BrowserTabFaviconSource::network, QStringLiteral("Refused"));
    EXPECT_EQ(cache->favicon(key), icon);
    EXPECT_EQ(announced, QStringList{faviconStoreChrome});
    EXPECT_TRUE(QFileInfo(favicons()).isFile());
}

TEST_F(BrowserTabFaviconStoreTest, ARecordThatCannotBeWrittenTakesItsNewImageBack)
{
    const BrowserTabFaviconKey key = faviconStoreKey(QStringLiteral("https://a.example/page"));
    // A folder where the record file belongs: the image is written, the record is not.
    ASSERT_TRUE(QDir().mkpath(recordPath(key)));
    const QByteArray icon = faviconStorePng(qRgb(10, 20, 30));
    auto cache = makeCache();
    cache->storeFavicon(icon, key, BrowserTabFaviconSource::network, QStringLiteral("Inbox"));
    EXPECT_TRUE(faviconFiles(QStringLiteral(".favicon")).isEmpty()) << "no image is left without its record";
    EXPECT_EQ(cache->favicon(key), icon) << "held in memory while the program runs";
    EXPECT_FALSE(makeCache()->favicon(key));
}

TEST_F(BrowserTabFaviconStoreTest, RecordsUnderTheOldBase64NameAreReadAndRenamed)
{
    const BrowserTabFaviconKey key = faviconStoreKey(QStringLiteral("https://old.example/"));
    const QByteArray icon = faviconStorePng(qRgb(5, 6, 7));
    {
        auto cache = makeCache();
        cache->storeFavicon(icon, key, BrowserTabFaviconSource::network, QStringLiteral("Old"));
    }
    // As an earlier version named them: the record and the image under the base64 of the identity.
    const QString identity = BrowserTabPreviewCache::faviconIdentity(key);
    const QString oldBase = BrowserTabPreviewCache::diskBaseName(identity);
    const QString oldImage = oldBase + QStringLiteral("-AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE.favicon");
    QFile recordFile(recordPath(key));
    ASSERT_TRUE(recordFile.open(QIODevice::ReadOnly));
    QJsonObject record = QJsonDocument::fromJson(recordFile.readAll()).object();
    recordFile.close();
    ASSERT_TRUE(QFile::rename(favicons() + QLatin1Char('/') + record.value(QStringLiteral("imageFileName")).toString(),
                              favicons() + QLatin1Char('/') + oldImage));
    record.insert(QStringLiteral("imageFileName"), oldImage);
    ASSERT_TRUE(QFile::remove(recordPath(key)));
    QFile oldRecord(favicons() + QLatin1Char('/') + oldBase + QStringLiteral(".json"));
    ASSERT_TRUE(oldRecord.open(QIODevice::WriteOnly));
    oldRecord.write(QJsonDocument(record).toJson());
    oldRecord.close();

    auto cache = makeCache();
    EXPECT_EQ(cache->favicon(key), icon);
    EXPECT_EQ(faviconFiles(QStringLiteral(".json")),
              QStringList{browserTabFaviconDiskBaseName(identity) + QStringLiteral(".json")});
    EXPECT_EQ(faviconFiles(QStringLiteral(".favicon")), QStringList{oldImage});
    EXPECT_EQ(makeCache()->favicon(key), icon);
}

} // namespace
} // namespace quaymark
