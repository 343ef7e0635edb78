#include "Services/WindowPreviews/RecentActivity/RecentActivityFaviconStore.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace quaymark;

namespace recent_activity_favicon_store_tests {

using Icons = QHash<QString, QByteArray>;

QByteArray png(int n)
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray::number(n);
}

class RecentActivityFaviconStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The folder does not exist yet; the first save makes it.
        path = QDir(dir.path()).filePath(QStringLiteral("Quaymark/") + RecentActivityFaviconStore::fileName);
    }

    std::unique_ptr<RecentActivityFaviconStore> open()
    {
        auto store = std::make_unique<RecentActivityFaviconStore>(scheduler, path);
        store->waitForDisk();
        EXPECT_TRUE(store->isLoaded());
        return store;
    }

    std::optional<Icons> fileIcons() const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return RecentActivityFaviconStore::decode(file.readAll());
    }

    void writeFile(const QByteArray& bytes) const
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    void advance(Duration by, RecentActivityFaviconStore& store)
    {
        scheduler.advance(by);
        store.waitForDisk();
    }

    QTemporaryDir dir;
    QString path;
    ManualScheduler scheduler;
};

TEST_F(RecentActivityFaviconStoreTest, IconsSurviveARestartInABinaryPropertyList)
{
    const QString unicodeKey = RecentActivityFaviconStore::key(QStringLiteral("bundle:com.apple.Safari"),
                                                               QStringLiteral("  知乎 – Café  "));
    const Icons icons{{RecentActivityFaviconStore::key(QStringLiteral("bundle:com.google.Chrome"), QStringLiteral("GitHub")), png(1)},
                      {unicodeKey, png(2)},
                      {QStringLiteral("bundle:x\nempty icon"), QByteArray()}};
    {
        auto store = open();
        for (auto it = icons.cbegin(); it != icons.cend(); ++it)
            store->set(it.value(), it.key());
        advance(RecentActivityFaviconStore::saveDelay, *store);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(8) == "bplist00");
    EXPECT_EQ(fileIcons(), icons);

    auto reopened = open();
    EXPECT_EQ(reopened->count(), 3);
    EXPECT_EQ(reopened->icon(unicodeKey), png(2));
    EXPECT_EQ(reopened->icon(QStringLiteral("bundle:x\nempty icon")), QByteArray());
    EXPECT_FALSE(reopened->icon(QStringLiteral("bundle:com.apple.Safari\n知乎 – Café")));
}

TEST_F(RecentActivityFaviconStoreTest, KeyIsTheApplicationALineFeedAndTheUntouchedTitle)
{
    EXPECT_EQ(RecentActivityFaviconStore::key(QStringLiteral("bundle:org.mozilla.firefox"), QStringLiteral(" Page ")),
              QStringLiteral("bundle:org.mozilla.firefox\n Page "));
}

TEST_F(RecentActivityFaviconStoreTest, ChangesOfOneBurstAreSavedTogetherTwoSecondsAfterTheFirst)
{
    auto store = open();
    store->set(png(1), QStringLiteral("a"));
    advance(seconds(1.5), *store);
    store->set(png(2), QStringLiteral("b"));
    advance(seconds(0.4), *store);
    EXPECT_FALSE(QFile::exists(path)) << "written before the delay";

    advance(seconds(0.1), *store);
    EXPECT_EQ(fileIcons(), (Icons{{QStringLiteral("a"), png(1)}, {QStringLiteral("b"), png(2)}}));
    EXPECT_FALSE(store->hasPendingSave());

    // An unchanged icon asks for no save; a changed one starts the next burst.
    store->set(png(1), QStringLiteral("a"));
    EXPECT_FALSE(store->hasPendingSave());
    store->set(png(3), QStringLiteral("a"));
    advance(seconds(1.9), *store);
    EXPECT_EQ(fileIcons()->value(QStringLiteral("a")), png(1));
    advance(seconds(0.1), *store);
    EXPECT_EQ(fileIcons()->value(QStringLiteral("a")), png(3));
}

TEST_F(RecentActivityFaviconStoreTest, HoldsFourHundredIconsAndStartsOverWhenFull)
{
    auto store = open();
    for (int i = 0; i < RecentActivityFaviconStore::capacity; ++i)
        store->set(png(i), QStringLiteral("key %1").arg(i));
    EXPECT_EQ(store->count(), 400);

    // Setting an icon it already holds changes nothing, full or not.
    store->set(png(7), QStringLiteral("key 7"));
    EXPECT_EQ(store->count(), 400);

    store->set(png(1000), QStringLiteral("key 400"));
    EXPECT_EQ(store->count(), 1);
    EXPECT_FALSE(store->icon(QStringLiteral("key 0")));
    EXPECT_EQ(store->icon(QStringLiteral("key 400")), png(1000));

    advance(RecentActivityFaviconStore::saveDelay, *store);
    EXPECT_EQ(fileIcons(), (Icons{{QStringLiteral("key 400"), png(1000)}}));
}

TEST_F(RecentActivityFaviconStoreTest, ANewIconForAKnownKeyAlsoEmptiesAFullStore)
{
    auto store = open();
    for (int i = 0; i < RecentActivityFaviconStore::capacity; ++i)
        store->set(png(i), QStringLiteral("key %1").arg(i));
    store->set(png(2000), QStringLiteral("key 3"));
    EXPECT_EQ(store->count(), 1);
    EXPECT_EQ(store->icon(QStringLiteral("key 3")), png(2000));
}

struct UnreadableFile {
    const char* name;
    QByteArray bytes;
};

class UnreadableFaviconFileTest : public RecentActivityFaviconStoreTest,
                                  public ::testing::WithParamInterface<UnreadableFile> {};

TEST_P(UnreadableFaviconFileTest, IsIgnoredAndReplacedByTheNextSave)
{
    writeFile(GetParam().bytes);
    auto store = open();
    EXPECT_EQ(store->count(), 0);

    store->set(png(1), QStringLiteral("a"));
    advance(RecentActivityFaviconStore::saveDelay, *store);
    EXPECT_EQ(fileIcons(), (Icons{{QStringLiteral("a"), png(1)}}));
}

QByteArray xml(const char* body)
{
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">)") + body + "</plist>";
}

QByteArray truncatedBinary()
{
    QByteArray bytes = *RecentActivityFaviconStore::encode({{QStringLiteral("a"), png(1)}});
    bytes.chop(10);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    RecentActivityFaviconStore, UnreadableFaviconFileTest,
    ::testing::Values(UnreadableFile{"Garbage", QByteArray("not a property list at all")},
                      UnreadableFile{"Empty", QByteArray()},
                      UnreadableFile{"TruncatedBinary", truncatedBinary()},
                      UnreadableFile{"ArrayRoot", xml("<array><data>AAEC</data></array>")},
                      UnreadableFile{"StringValue", xml("<dict><key>a</key><data>AAEC</data><key>b</key><string>x</string></dict>")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecentActivityFaviconStoreTest, IconsSetWhileTheFileIsReadWinAndKeepTheOthers)
{
    writeFile(*RecentActivityFaviconStore::encode({{QStringLiteral("a"), png(1)}, {QStringLiteral("b"), png(2)}}));
    RecentActivityFaviconStore store(scheduler, path);
    store.set(png(9), QStringLiteral("a"));
    store.set(png(3), QStringLiteral("c"));
    // The save falls due before the file's icons are in; it waits for them.
    scheduler.advance(RecentActivityFaviconStore::saveDelay);
    store.waitForDisk();
    ASSERT_TRUE(store.isLoaded());
    const Icons expected{{QStringLiteral("a"), png(9)}, {QStringLiteral("b"), png(2)}, {QStringLiteral("c"), png(3)}};
    EXPECT_EQ(store.icon(QStringLiteral("a")), png(9));
    EXPECT_EQ(store.count(), 3);
    EXPECT_EQ(fileIcons(), expected);
}

TEST_F(RecentActivityFaviconStoreTest, AWaitingSaveIsWrittenWhenTheStoreGoes)
{
    {
        auto store = open();
        store->set(png(1), QStringLiteral("a"));
        EXPECT_TRUE(store->hasPendingSave());
    }
    EXPECT_EQ(fileIcons(), (Icons{{QStringLiteral("a"), png(1)}}));
}

TEST_F(RecentActivityFaviconStoreTest, WithoutAFileTheStoreStaysInMemory)
{
    writeFile(*RecentActivityFaviconStore::encode({{QStringLiteral("a"), png(1)}}));
    {
        RecentActivityFaviconStore store(scheduler, QString());
        EXPECT_FALSE(store.persists());
        EXPECT_TRUE(store.isLoaded());
        EXPECT_FALSE(store.icon(QStringLiteral("a")));
        store.set(png(2), QStringLiteral("b"));
        EXPECT_EQ(store.icon(QStringLiteral("b")), png(2));
        EXPECT_FALSE(store.hasPendingSave());
        EXPECT_EQ(scheduler.pendingCount(), 0);
    }
    EXPECT_EQ(fileIcons(), (Icons{{QStringLiteral("a"), png(1)}}));
}

TEST_F(RecentActivityFaviconStoreTest, AFailedSaveKeepsTheIconsInMemory)
{
    // The data folder's place is taken by a plain file.
    writeFile(QByteArray("x"));
    path = QDir(path).filePath(QStringLiteral("RecentActivityFavicons.plist"));
    auto store = open();
    store->set(png(1), QStringLiteral("a"));
    advance(RecentActivityFaviconStore::saveDelay, *store);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(store->icon(QStringLiteral("a")), png(1));
}

} // namespace recent_activity_favicon_store_tests
