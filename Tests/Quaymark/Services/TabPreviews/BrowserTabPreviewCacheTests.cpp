#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

namespace quaymark {
namespace {

BrowserTabPreviewKey previewKey(const QString& tab, const QString& fingerprint = QStringLiteral("https://a.example/"),
                                const std::optional<QString>& browser = QStringLiteral("com.google.Chrome"))
{
    BrowserTabPreviewKey key;
    key.browserKind = BrowserTabPreviewBrowserKind::chrome;
    key.ownerPID = 42;
    key.windowID = 7;
    key.tabID = tab;
    key.navigationFingerprint = fingerprint;
    key.browserWindowID = QStringLiteral("w1");
    key.browserIdentifier = browser;
    return key;
}

QImage previewPicture(int width, int height, QRgb color = qRgb(200, 40, 40))
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QByteArray pngBytes(QRgb color, int padTo = 0)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    previewPicture(16, 16, color).save(&buffer, "PNG");
    if (padTo > bytes.size())
        bytes.append(QByteArray(padTo - bytes.size(), '\0'));
    return bytes;
}

class BrowserTabPreviewCacheTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

    QString folder() const { return root.filePath(QStringLiteral("Previews")); }

    std::unique_ptr<BrowserTabPreviewCache> makeCache(qint64 diskLimit = BrowserTabPreviewCache::defaultDiskByteLimit,
                                                      qint64 memoryLimit = BrowserTabPreviewCache::defaultMemoryByteLimit)
    {
        return std::make_unique<BrowserTabPreviewCache>([this] { return clock; }, folder(), diskLimit, memoryLimit);
    }

    void tick(int seconds = 1) { clock = clock.addSecs(seconds); }

    // Every file under the folder, relative, sorted.
    QStringList files() const
    {
        QStringList names;
        QDirIterator it(folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            names.append(QDir(folder()).relativeFilePath(it.next()));
        names.sort();
        return names;
    }

    QStringList filesWithSuffix(const QString& suffix) const
    {
        QStringList matching;
        for (const QString& name : files()) {
            if (name.endsWith(suffix))
                matching.append(name);
        }
        return matching;
    }

    QString recordPath(const BrowserTabPreviewKey& key) const
    {
        return folder() + QLatin1Char('/') +
               BrowserTabPreviewCache::diskBaseName(BrowserTabPreviewCache::logicalIdentity(key)) +
               QStringLiteral(".json");
    }

    QJsonObject readJson(const QString& path) const
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    void writeJson(const QString& path, const QJsonObject& object) const
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
};

TEST_F(BrowserTabPreviewCacheTest, DerivedNamesFollowTheirForms)
{
    BrowserTabPreviewKey generic = previewKey(QStringLiteral("ax:9:tab-3:rest"), QStringLiteral("t"), std::nullopt);
    generic.browserKind = BrowserTabPreviewBrowserKind::accessibility;
    generic.browserWindowID.reset();
    EXPECT_EQ(BrowserTabPreviewCache::logicalIdentity(generic), QStringLiteral("accessibility|42|7|tab-3"));
    EXPECT_EQ(BrowserTabPreviewCache::logicalIdentity(previewKey(QStringLiteral("5"))),
              QStringLiteral("com.google.Chrome|42|w1|5"));
    EXPECT_EQ(BrowserTabPreviewCache::cacheKey(previewKey(QStringLiteral("5"))),
              QStringLiteral("com.google.Chrome|42|7|5|https://a.example/"));
    // "?\?>" encodes to "Pz8+" in the standard alphabet; the file-name form swaps "+" and "/" and drops "=".
    EXPECT_EQ(BrowserTabPreviewCache::diskBaseName(QStringLiteral("?\?>")), QStringLiteral("Pz8-"));
    EXPECT_EQ(BrowserTabPreviewCache::diskBaseName(QStringLiteral("?\??")), QStringLiteral("Pz8_"));
    EXPECT_EQ(BrowserTabPreviewCache::diskBaseName(QStringLiteral("a")), QStringLiteral("YQ"));
}

// A record's text read back: the form the cache writes and any other JSON of the same members
// give the same record; anything unsound gives none.
TEST_F(BrowserTabPreviewCacheTest, ARecordsTextReadsTheSameWhateverItsJsonForm)
{
    BrowserTabPreviewCache::DiskRecord plain;
    plain.recordID = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    plain.browserKind = QStringLiteral("chrome");
    plain.ownerPID = 500;
    plain.windowID = 4'000'000'000u;
    plain.tabID = QStringLiteral("12");
    plain.browserWindowID = QStringLiteral("3");
    plain.browserIdentifier = QStringLiteral("com.google.Chrome");
    plain.navigationFingerprint = QStringLiteral("https://a.example/page?q=1");
    plain.logicalIdentity = QStringLiteral("com.google.Chrome|500|3|12");
    plain.title = QStringLiteral("A page");
    plain.url = plain.navigationFingerprint;
    plain.capturedAt = QDateTime::fromMSecsSinceEpoch(1'800'000'000'250, Qt::UTC);
    plain.imageByteCount = 64;
    plain.imageFileName = QStringLiteral("Y29t-6F9619FF-8B86-D011-B42D-00C04FC964FF.preview");
    BrowserTabPreviewCache::DiskRecord escaped = plain;
    escaped.title = QStringLiteral("\"Quoted\" \\ tab\u00e9 \u2603 \U0001F600\n");
    BrowserTabPreviewCache::DiskRecord bare = plain;
    bare.recordID.reset();
    bare.browserWindowID.reset();
    bare.url.reset();
    const QByteArray written = BrowserTabPreviewCache::encode(plain);
    const auto replaced = [&](const char* from, const char* to) { return QByteArray(written).replace(from, to); };
    const auto edited = [&](const std::function<void(QJsonObject&)>& edit) {
        QJsonObject object = QJsonDocument::fromJson(written).object();
        edit(object);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    };
    const struct {
        const char* name;
        QByteArray text;
        std::optional<BrowserTabPreviewCache::DiskRecord> read;
    } cases[] = {
        {"as written", written, plain},
        {"indented", QJsonDocument::fromJson(written).toJson(QJsonDocument::Indented), plain},
        {"spaced", replaced(",\"", " ,\r\n\t\"").replace("\":", "\" : ").prepend("  ").append("\n"), plain},
        {"escapes and characters past ASCII", BrowserTabPreviewCache::encode(escaped), escaped},
        {"a solidus escaped", replaced("https://", "https:\\/\\/"), plain},
        {"optional members left out", BrowserTabPreviewCache::encode(bare), bare},
        {"optional members null", edited([](QJsonObject& o) {
             for (const char* name : {"recordID", "browserWindowID", "url"})
                 o.insert(QLatin1String(name), QJsonValue::Null);
         }), bare},
        {"an unknown member of any kind", edited([](QJsonObject& o) {
             o.insert(QStringLiteral("extra"), QJsonObject{{QStringLiteral("deep"), QJsonArray{1, QStringLiteral("x")}}});
             o.insert(QStringLiteral("more"), QJsonValue::Null);
         }), plain},
        {"a whole number with an exponent", replaced("\"ownerPID\":500", "\"ownerPID\":5.0e2"), plain},
        {"a number with a fraction where a whole one belongs", replaced("\"ownerPID\":500", "\"ownerPID\":500.5"), std::nullopt},
        {"a number past its range", replaced("\"windowID\":4000000000", "\"windowID\":4294967296"), std::nullopt},
        {"a number JSON does not allow", replaced("\"ownerPID\":500", "\"ownerPID\":0500"), std::nullopt},
        {"a string where a number belongs", replaced("\"ownerPID\":500", "\"ownerPID\":\"500\""), std::nullopt},
        {"a number where a string belongs", replaced("\"tabID\":\"12\"", "\"tabID\":12"), std::nullopt},
        {"a string where a flag belongs", replaced("\"isPrivate\":false", "\"isPrivate\":\"false\""), std::nullopt},
        {"a required string null", replaced("\"title\":\"A page\"", "\"title\":null"), std::nullopt},
        {"text after the object", written + "{}", std::nullopt},
        {"cut short", written.chopped(1), std::nullopt},
        {"a trailing comma", replaced("}", ",}"), std::nullopt},
        {"an array", "[" + written + "]", std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<BrowserTabPreviewCache::DiskRecord> read = BrowserTabPreviewCache::decodeDiskRecord(c.text);
        ASSERT_EQ(read.has_value(), c.read.has_value()) << c.text.toStdString();
        if (read) {
            EXPECT_EQ(BrowserTabPreviewCache::encode(*read), BrowserTabPreviewCache::encode(*c.read));
            EXPECT_EQ(read->title, c.read->title);
            EXPECT_EQ(read->windowID, c.read->windowID);
            EXPECT_EQ(read->capturedAt, c.read->capturedAt);
        }
    }
}

TEST_F(BrowserTabPreviewCacheTest, StoringTwiceKeepsOneRecordAndTheNewImageOnly)
{
    auto cache = makeCache();
    const BrowserTabPreviewKey key = previewKey(QStringLiteral("1"));
    cache->store(previewPicture(4, 3), key, {}, QStringLiteral("A"), QStringLiteral("https://a.example/"), false);
    const QStringList first = filesWithSuffix(QStringLiteral(".preview"));
    tick();
    cache->store(previewPicture(4, 3, qRgb(1, 2, 3)), key, {}, QStringLiteral("A"), QStringLiteral("https://a.example/"),
                 false);
    const QStringList second = filesWithSuffix(QStringLiteral(".preview"));
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_NE(first, second);
    EXPECT_EQ(filesWithSuffix(QStringLiteral(".json")).size(), 1);
    EXPECT_EQ(readJson(recordPath(key)).value(QStringLiteral("imageFileName")).toString(), second.first());

    // A new process finds the picture on disk under the exact key only.
    auto restarted = makeCache();
    const std::optional<BrowserTabPreviewRecord> found = restarted->image(key);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->image.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(found->title, QStringLiteral("A"));
    BrowserTabPreviewKey navigated = key;
    navigated.navigationFingerprint = QStringLiteral("https://b.example/");
    EXPECT_FALSE(restarted->image(navigated));
    EXPECT_EQ(restarted->stats().count, 1) << "in memory and on disk, counted once";
    EXPECT_EQ(restarted->stats().cost, QFileInfo(folder() + QLatin1Char('/') + second.first()).size())
        << "the bytes of the stored image";
}

struct IndexCleanUpCase {
    const char* name;
    std::function<void(QJsonObject&)> tamper;
    bool kept;
};

class BrowserTabPreviewIndexCleanUp : public BrowserTabPreviewCacheTest,
                                      public ::testing::WithParamInterface<IndexCleanUpCase> {};

TEST_P(BrowserTabPreviewIndexCleanUp, ARecordIsKeptOnlyWhenSoundAndInsideTheFolder)
{
    const BrowserTabPreviewKey key = previewKey(QStringLiteral("1"));
    const BrowserTabPreviewKey other = previewKey(QStringLiteral("2"));
    {
        auto cache = makeCache();
        cache->store(previewPicture(4, 4), key, {}, QStringLiteral("A"), QStringLiteral("https://a.example/"), false);
        cache->store(previewPicture(4, 4), other, {}, QStringLiteral("B"), QStringLiteral("https://b.example/"), false);
    }
    // A file beside the folder that a tampered name could point at.
    const QString outside = root.filePath(QStringLiteral("outside.preview"));
    QFile::copy(folder() + QLatin1Char('/') + filesWithSuffix(QStringLiteral(".preview")).first(), outside);
    QJsonObject record = readJson(recordPath(key));
    GetParam().tamper(record);
    writeJson(recordPath(key), record);

    auto cache = makeCache();
    EXPECT_EQ(cache->image(key).has_value(), GetParam().kept);
    EXPECT_EQ(QFile::exists(recordPath(key)), GetParam().kept);
    EXPECT_TRUE(cache->image(other).has_value());
    // One image per indexed record: an unindexed record's image is swept, the outside file stays.
    EXPECT_EQ(filesWithSuffix(QStringLiteral(".preview")).size(), GetParam().kept ? 2 : 1);
    EXPECT_TRUE(QFile::exists(outside));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserTabPreviewIndexCleanUp,
    ::testing::Values(
        IndexCleanUpCase{"Untouched", [](QJsonObject&) {}, true},
        IndexCleanUpCase{"UnknownKeysIgnored", [](QJsonObject& o) { o.insert(QStringLiteral("extra"), 1); }, true},
        IndexCleanUpCase{"SchemaOne", [](QJsonObject& o) { o.insert(QStringLiteral("schemaVersion"), 1); }, false},
        IndexCleanUpCase{"UnknownBrowserKind",
                         [](QJsonObject& o) { o.insert(QStringLiteral("browserKind"), QStringLiteral("safari")); }, false},
        IndexCleanUpCase{"MissingTitle", [](QJsonObject& o) { o.remove(QStringLiteral("title")); }, false},
        IndexCleanUpCase{"WindowOutOfRange", [](QJsonObject& o) { o.insert(QStringLiteral("windowID"), -1); }, false},
        IndexCleanUpCase{"MissingImage",
                         [](QJsonObject& o) {
                             // Another UUID digit: a well-formed name of no file.
                             QString name = o.value(QStringLiteral("imageFileName")).toString();
                             const qsizetype digit = name.lastIndexOf(QLatin1Char('.')) - 1;
                             name[digit] = name[digit] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
                             o.insert(QStringLiteral("imageFileName"), name);
                         },
                         false},
        IndexCleanUpCase{"NameOutsideTheFolder",
                         [](QJsonObject& o) { o.insert(QStringLiteral("imageFileName"), QStringLiteral("../outside.preview")); },
                         false},
        IndexCleanUpCase{"AbsoluteName",
                         [](QJsonObject& o) { o.insert(QStringLiteral("imageFileName"), QStringLiteral("/etc/passwd")); },
                         false},
        IndexCleanUpCase{"NameOfAnotherIdentity",
                         [](QJsonObject& o) {
                             o.insert(QStringLiteral("logicalIdentity"), QStringLiteral("com.google.Chrome|42|w1|9"));
                         },
                         false},
        IndexCleanUpCase{"PrivateRecord", [](QJsonObject& o) { o.insert(QStringLiteral("isPrivate"), true); }, false},
        IndexCleanUpCase{"NotAnObject", [](QJsonObject& o) { o = QJsonObject(); }, false}),
    [](const ::testing::TestParamInfo<IndexCleanUpCase>& info) { return std::string(info.param.name); });

TEST_F(BrowserTabPreviewCacheTest, ALargeIndexIsReadWholeWithItsBadRecordsDroppedWherever)
{
    // Enough records that the load reads them on several threads; bad ones sit in every stretch.
    constexpr int count = 1200;
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        previewPicture(2, 2).save(&buffer, "PNG");
    }
    {
        // One real record as the pattern, then its copies written straight to the folder.
        auto cache = makeCache();
        cache->store(previewPicture(2, 2), previewKey(QStringLiteral("0")), {}, QStringLiteral("T0"),
                     QStringLiteral("https://a.example/"), false);
    }
    const QJsonObject pattern = readJson(recordPath(previewKey(QStringLiteral("0"))));
    QSet<int> tampered;
    for (int n = 0; n < count; ++n) {
        const BrowserTabPreviewKey key = previewKey(QString::number(n));
        const QString identity = BrowserTabPreviewCache::logicalIdentity(key);
        const QString image = BrowserTabPreviewCache::diskBaseName(identity) + QLatin1Char('-') +
                              QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".preview");
        QFile file(folder() + QLatin1Char('/') + image);
        file.open(QIODevice::WriteOnly);
        file.write(png);
        QJsonObject record = pattern;
        record.insert(QStringLiteral("tabID"), QString::number(n));
        record.insert(QStringLiteral("logicalIdentity"), identity);
        record.insert(QStringLiteral("title"), QStringLiteral("T%1").arg(n));
        record.insert(QStringLiteral("imageFileName"), image);
        if (n % 97 == 7) {
            tampered.insert(n);
            record.insert(QStringLiteral("imageFileName"), QStringLiteral("../outside.preview"));
        }
        writeJson(recordPath(key), record);
    }
    auto cache = makeCache();
    cache->loadIndex();
    EXPECT_EQ(cache->stats().count, count - tampered.size());
    for (int n = 0; n < count; n += 13) {
        const std::optional<BrowserTabPreviewRecord> found = cache->image(previewKey(QString::number(n)));
        ASSERT_EQ(found.has_value(), !tampered.contains(n)) << n;
        if (found) {
            EXPECT_EQ(found->title, QStringLiteral("T%1").arg(n));
        }
    }
    EXPECT_EQ(filesWithSuffix(QStringLiteral(".json")).size(), count - tampered.size());
    EXPECT_EQ(filesWithSuffix(QStringLiteral(".preview")).size(), count - tampered.size());
}

TEST_F(BrowserTabPreviewCacheTest, IndexLoadSweepsStrayImagesButNotTheFaviconFolder)
{
    QDir().mkpath(folder() + QStringLiteral("/Favicons"));
    const QStringList leftAlone{QStringLiteral("Favicons/x.preview"), QStringLiteral("notes.txt")};
    for (const QString& name : leftAlone + QStringList{QStringLiteral("YQ-00000000-0000-0000-0000-000000000000.preview")}) {
        QFile file(folder() + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    makeCache()->loadIndex();
    EXPECT_EQ(files(), QStringList({QStringLiteral("Favicons/x.preview"), QStringLiteral("notes.txt")}));
}

TEST_F(BrowserTabPreviewCacheTest, OfTwoRecordsForOneIdentityTheLaterIsIndexed)
{
    const BrowserTabPreviewKey key = previewKey(QStringLiteral("1"));
    {
        auto cache = makeCache();
        cache->store(previewPicture(2, 2, qRgb(9, 9, 9)), key, {}, QStringLiteral("old"), std::nullopt, false);
    }
    // The same record under a second file name, dated later, naming a second image.
    const QString firstImage = filesWithSuffix(QStringLiteral(".preview")).first();
    QJsonObject later = readJson(recordPath(key));
    const QString secondImage = BrowserTabPreviewCache::diskBaseName(BrowserTabPreviewCache::logicalIdentity(key)) +
                                QStringLiteral("-11111111-2222-3333-4444-555555555555.preview");
    QFile::copy(folder() + QLatin1Char('/') + firstImage, folder() + QLatin1Char('/') + secondImage);
    later.insert(QStringLiteral("imageFileName"), secondImage);
    later.insert(QStringLiteral("title"), QStringLiteral("new"));
    later.insert(QStringLiteral("capturedAt"), later.value(QStringLiteral("capturedAt")).toDouble() + 5);
    writeJson(folder() + QStringLiteral("/zz-copy.json"), later);

    auto cache = makeCache();
    const std::optional<BrowserTabPreviewRecord> found = cache->image(key);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->title, QStringLiteral("new"));
    EXPECT_EQ(filesWithSuffix(QStringLiteral(".preview")), QStringList{secondImage});
    EXPECT_EQ(filesWithSuffix(QStringLiteral(".json")).size(), 2);
}

TEST_F(BrowserTabPreviewCacheTest, PrivatePicturesStayInMemoryAndAreFoundOnlyAsPrivate)
{
    auto cache = makeCache();
    const BrowserTabPreviewKey key = previewKey(QStringLiteral("1"));
    const QString identity = BrowserTabPreviewCache::logicalIdentity(key);
    cache->store(previewPicture(4, 4), key, {}, QStringLiteral("ordinary"), QStringLiteral("https://a.example/"), false);
    ASSERT_EQ(filesWithSuffix(QStringLiteral(".preview")).size(), 1);
    tick();
    cache->store(previewPicture(4, 4), key, {}, QStringLiteral("secret"), QStringLiteral("https://a.example/"), true);

    // The tab's earlier picture left the folder with it.
    EXPECT_TRUE(filesWithSuffix(QStringLiteral(".preview")).isEmpty());
    EXPECT_TRUE(filesWithSuffix(QStringLiteral(".json")).isEmpty());
    BrowserTabPreviewTarget tab;
    tab.key = key;
    tab.ownerPID = key.ownerPID;
    tab.windowID = key.windowID;
    tab.isPrivate = true;
    ASSERT_TRUE(cache->latestRecord(tab));
    EXPECT_EQ(cache->latestRecord(tab)->title, QStringLiteral("secret"));
    tab.isPrivate = false;
    EXPECT_FALSE(cache->latestRecord(tab));
    EXPECT_FALSE(cache->latestRecord(QStringLiteral("https://a.example/"), QStringLiteral("com.google.Chrome")));
    EXPECT_FALSE(makeCache()->image(key));
}

// A tab read through accessibility is known by its strip place: the picture taken there belongs
// to the page it showed, never to another page that came to that place (after a close, a move, a
// duplicate), on disk as in memory.
TEST_F(BrowserTabPreviewCacheTest, ATabsPictureIsItsOwnOnlyWhileItShowsThePageItWasTakenOf)
{
    const auto tab = [](int index, const QString& title, const std::optional<QString>& url) {
        GenericTabInfo info;
        info.ownerPID = 700;
        info.windowID = 12;
        info.index = index;
        info.title = title;
        info.url = url;
        info.id = GenericTabInfo::makeID(info.ownerPID, info.windowID, index, title);
        info.bundleIdentifier = QStringLiteral("firefox-esr");
        return BrowserTabPreviewTarget::accessibility(info);
    };
    const BrowserTabPreviewTarget first = tab(2, QStringLiteral("Early page 1"), QStringLiteral("http://127.0.0.1/one"));
    {
        auto cache = makeCache();
        cache->store(previewPicture(4, 4), first.key, {}, first.title, first.url, false);
        ASSERT_TRUE(cache->latestRecord(first));
    }
    const struct {
        const char* name;
        BrowserTabPreviewTarget now;
        bool shows;
    } cases[] = {
        {"the same page", first, true},
        {"another page at that place", tab(2, QStringLiteral("Early page 3"), QStringLiteral("http://127.0.0.1/three")), false},
        {"an error page at that place", tab(2, QStringLiteral("Problem loading page"), std::nullopt), false},
        {"the same title, another address", tab(2, QStringLiteral("Early page 1"), QStringLiteral("http://127.0.0.1/other")), false},
        {"the same page, its address no longer known", tab(2, QStringLiteral("Early page 1"), std::nullopt), true},
        {"another page, its address not known", tab(2, QStringLiteral("Early page 3"), std::nullopt), false},
    };
    for (const auto& c : cases) {
        auto cache = makeCache();
        EXPECT_EQ(cache->latestRecord(c.now).has_value(), c.shows) << c.name << " (from disk)";
        EXPECT_EQ(cache->latestRecord(c.now).has_value(), c.shows) << c.name << " (in memory)";
    }

    // Taken before the tab's address was known: its picture once the address is read.
    const BrowserTabPreviewTarget early = tab(4, QStringLiteral("Tide Tables"), std::nullopt);
    const BrowserTabPreviewTarget known = tab(4, QStringLiteral("Tide Tables"), QStringLiteral("http://127.0.0.1/tides"));
    auto cache = makeCache();
    cache->store(previewPicture(4, 4), early.key, {}, early.title, early.url, false);
    EXPECT_TRUE(cache->latestRecord(known));
    EXPECT_FALSE(cache->latestRecord(tab(4, QStringLiteral("Ferry Times"), QStringLiteral("http://127.0.0.1/ferry"))));
}

TEST_F(BrowserTabPreviewCacheTest, LatestRecordTakesTheNewestOrdinaryPictureOfTheAddress)
{
    auto cache = makeCache();
    const QString address = QStringLiteral("https://a.example/");
    cache->store(previewPicture(2, 2), previewKey(QStringLiteral("1")), {}, QStringLiteral("older"), address, false);
    tick();
    cache->store(previewPicture(2, 2), previewKey(QStringLiteral("2")), {}, QStringLiteral("newer"),
                 QStringLiteral("  https://a.example/\n"), false);
    tick();
    cache->store(previewPicture(2, 2), previewKey(QStringLiteral("3"), address, std::nullopt), {},
                 QStringLiteral("no browser"), address, false);
    tick();
    cache->store(previewPicture(2, 2), previewKey(QStringLiteral("4")), {}, QStringLiteral("private"), address, true);

    const std::optional<BrowserTabPreviewRecord> latest =
        makeCache()->latestRecord(QStringLiteral(" https://a.example/ "), QStringLiteral("com.google.Chrome"));
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->title, QStringLiteral("newer"));
    EXPECT_FALSE(cache->latestRecord(QStringLiteral("  \n"), QStringLiteral("com.google.Chrome")));
    EXPECT_FALSE(cache->latestRecord(address, QStringLiteral("org.mozilla.firefox")));
}

TEST_F(BrowserTabPreviewCacheTest, MemoryKeepsTheNewestPicturesWithinItsLimit)
{
    // Room for two 10x10 pictures (400 bytes each); private ones live in memory only.
    auto cache = makeCache(BrowserTabPreviewCache::defaultDiskByteLimit, 800);
    for (const QString& tab : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) {
        cache->store(previewPicture(10, 10), previewKey(tab), {}, tab, std::nullopt, true);
        tick();
    }
    EXPECT_FALSE(cache->image(previewKey(QStringLiteral("1"))));
    EXPECT_TRUE(cache->image(previewKey(QStringLiteral("2"))));
    EXPECT_TRUE(cache->image(previewKey(QStringLiteral("3"))));
    EXPECT_EQ(cache->stats().count, 2);
}

TEST_F(BrowserTabPreviewCacheTest, AMemoryLimitOfOneStillAnswersFromDisk)
{
    const BrowserTabPreviewKey key = previewKey(QStringLiteral("1"));
    auto cache = makeCache(BrowserTabPreviewCache::defaultDiskByteLimit, 0);
    cache->store(previewPicture(8, 8), key, {}, QStringLiteral("A"), std::nullopt, false);
    EXPECT_TRUE(cache->image(key));
    EXPECT_TRUE(cache->image(key));
    EXPECT_EQ(cache->stats().count, 1);
}

TEST_F(BrowserTabPreviewCacheTest, DiskTrimDropsTheOldestPicturesThenFavicons)
{
    qint64 pictureBytes = 0;
    {
        auto probe = makeCache();
        probe->store(previewPicture(30, 30), previewKey(QStringLiteral("probe")), {}, QString(), std::nullopt, false);
        for (const QString& name : files())
            pictureBytes += QFileInfo(folder() + QLatin1Char('/') + name).size();
        probe->clear();
    }
    // Room for two pictures and a little more.
    auto cache = makeCache(pictureBytes * 2 + pictureBytes / 2);
    for (const QString& tab : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) {
        cache->store(previewPicture(30, 30), previewKey(tab), {}, tab, std::nullopt, false);
        tick();
    }
    EXPECT_FALSE(makeCache()->image(previewKey(QStringLiteral("1"))));
    EXPECT_TRUE(makeCache()->image(previewKey(QStringLiteral("2"))));
    EXPECT_TRUE(makeCache()->image(previewKey(QStringLiteral("3"))));

    cache->storeFavicon(pngBytes(qRgb(1, 1, 1)),
                        BrowserTabFaviconKey{QStringLiteral("com.google.Chrome"), QStringLiteral("https://a.example/"), false},
                        BrowserTabFaviconSource::network, QStringLiteral("A"));
    ASSERT_EQ(filesWithSuffix(QStringLiteral(".favicon")).size(), 1);
    // With a limit of one byte the next load removes every picture and then every favicon.
    makeCache(1)->loadIndex();
    EXPECT_TRUE(filesWithSuffix(QStringLiteral(".preview")).isEmpty());
    EXPECT_TRUE(filesWithSuffix(QStringLiteral(".favicon")).isEmpty());
    EXPECT_TRUE(filesWithSuffix(QStringLiteral(".json")).isEmpty());
}

TEST_F(BrowserTabPreviewCacheTest, AnImageThatCannotBeEncodedNeverReplacesAHeldPicture)
{
    auto cache = makeCache();
    const BrowserTabPreviewKey key = previewKey(QStringLiteral("1"));
    cache->store(previewPicture(4, 4), key, {}, QStringLiteral("kept"), std::nullopt, false);
    tick();
    cache->store(QImage(), key, {}, QStringLiteral("lost"), std::nullopt, false);
    ASSERT_TRUE(cache->image(key));
    EXPECT_EQ(cache->image(key)->title, QStringLiteral("kept"));

    // A tab without a picture gets it in memory only, costed by the image.
    const BrowserTabPreviewKey fresh = previewKey(QStringLiteral("2"));
    cache->store(QImage(), fresh, {}, QStringLiteral("memory"), std::nullopt, false);
    ASSERT_TRUE(cache->image(fresh));
    EXPECT_EQ(cache->image(fresh)->imageByteCount, 1);
    EXPECT_EQ(filesWithSuffix(QStringLiteral(".json")).size(), 1);
}

TEST_F(BrowserTabPreviewCacheTest, APictureWhoseRecordCannotBeWrittenStaysInMemoryAndNeverReplacesAHeldOne)
{
    const BrowserTabPreviewKey key = previewKey(QStringLiteral("1"));
    // A folder where the tab's record file belongs: the record cannot be written.
    ASSERT_TRUE(QDir().mkpath(recordPath(key)));
    auto cache = makeCache();
    cache->store(previewPicture(4, 4), key, {}, QStringLiteral("first"), std::nullopt, false);
    EXPECT_TRUE(filesWithSuffix(QStringLiteral(".preview")).isEmpty()) << "the image written before the record is taken back";
    ASSERT_TRUE(cache->image(key));
    EXPECT_EQ(cache->image(key)->title, QStringLiteral("first"));
    tick();
    cache->store(previewPicture(4, 4, qRgb(1, 2, 3)), key, {}, QStringLiteral("second"), std::nullopt, false);
    EXPECT_EQ(cache->image(key)->title, QStringLiteral("first")) << "a picture not written never replaces the one held";
    EXPECT_TRUE(filesWithSuffix(QStringLiteral(".preview")).isEmpty());
    EXPECT_FALSE(makeCache()->image(key)) << "nothing of it is on disk";
}

TEST_F(BrowserTabPreviewCacheTest, AFolderThatCannotBeListedLeavesTheIndexEmptyAndWhatStandsThereAlone)
{
    // A file where the folder belongs; with a disk limit of one byte a trim would remove all it knew.
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("x");
    blocker.close();
    auto cache = makeCache(1);
    cache->loadIndex();
    EXPECT_EQ(cache->stats().count, 0);
    const BrowserTabPreviewKey key = previewKey(QStringLiteral("1"));
    cache->store(previewPicture(4, 4), key, {}, QStringLiteral("A"), std::nullopt, false);
    EXPECT_TRUE(cache->image(key)) << "held in memory only";
    EXPECT_TRUE(QFileInfo(folder()).isFile());
    EXPECT_EQ(QFileInfo(folder()).size(), 1);
}

TEST_F(BrowserTabPreviewCacheTest, AnImageGoneAfterLoadRemovesTheRecord)
{
    const BrowserTabPreviewKey key = previewKey(QStringLiteral("1"));
    makeCache()->store(previewPicture(4, 4), key, {}, QStringLiteral("A"), std::nullopt, false);
    auto cache = makeCache();
    cache->loadIndex();
    QFile image(folder() + QLatin1Char('/') + filesWithSuffix(QStringLiteral(".preview")).first());
    image.open(QIODevice::WriteOnly | QIODevice::Truncate);
    image.write("not a picture");
    image.close();
    EXPECT_FALSE(cache->image(key));
    EXPECT_FALSE(QFile::exists(recordPath(key)));
    EXPECT_EQ(cache->stats().count, 0);
}

TEST_F(BrowserTabPreviewCacheTest, ClearEmptiesEverythingAndTheNextStoreStartsAgain)
{
    auto cache = makeCache();
    const BrowserTabPreviewKey key = previewKey(QStringLiteral("1"));
    cache->store(previewPicture(4, 4), key, {}, QStringLiteral("A"), std::nullopt, false);
    cache->remove(previewKey(QStringLiteral("other")));
    EXPECT_EQ(cache->stats().count, 1);
    cache->clear();
    EXPECT_FALSE(QDir(folder()).exists());
    EXPECT_FALSE(cache->image(key));
    EXPECT_EQ(cache->stats().count, 0);
    cache->store(previewPicture(4, 4), key, {}, QStringLiteral("B"), std::nullopt, false);
    EXPECT_EQ(filesWithSuffix(QStringLiteral(".json")).size(), 1);
    cache->remove(key);
    EXPECT_TRUE(filesWithSuffix(QStringLiteral(".json")).isEmpty());
    EXPECT_TRUE(filesWithSuffix(QStringLiteral(".preview")).isEmpty());
}

} // namespace
} // namespace quaymark
