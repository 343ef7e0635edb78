// The icon disk cache: its key text and names, hits and misses after a change, atomic writes that
// replace the older file of an icon, and pruning of icons no entry names and past the bounds.
#include "Services/AppLibrary/Icons/ApplicationIconDiskCache.hpp"
#include "Services/AppLibrary/Icons/ApplicationIconFileLoader.hpp"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace quaymark {
namespace {

using Key = ApplicationIconDiskCache::Key;

QImage diskCacheIcon(QColor color)
{
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

QStringList cacheFileNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QStringList sortedNames(QStringList names)
{
    names.sort();
    return names;
}

void setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

TEST(ApplicationIconDiskCacheTest, SecondsAreWrittenShortestWithAFraction)
{
    const QList<std::pair<double, const char*>> cases{
        {0, "0.0"}, {1700000000, "1700000000.0"}, {1.5, "1.5"}, {0.1, "0.1"},
        {1700000000.25, "1700000000.25"}, {1734567890.123456, "1734567890.123456"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(ApplicationIconDiskCache::secondsText(seconds), text) << seconds;
}

TEST(ApplicationIconDiskCacheTest, TheNameDigestsTheIconPathAndItsTime)
{
    const Key key{"/icons/editor.png", 2};
    EXPECT_EQ(ApplicationIconDiskCache::digestText(key), "/icons/editor.png|2.0");
    const QString name = ApplicationIconDiskCache::fileName(key);
    const QByteArray full = QCryptographicHash::hash("/icons/editor.png|2.0", QCryptographicHash::Sha256).toHex();
    const QByteArray prefix = QCryptographicHash::hash("/icons/editor.png", QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(name, QString::fromLatin1(prefix.left(16) + "-" + full.left(32) + ".png"));
    EXPECT_TRUE(ApplicationIconDiskCache::isCacheFileName(name));

    Key iconChanged = key;
    iconChanged.iconModified = 3;
    Key otherSpelling = key;
    otherSpelling.iconPath = "/icons/./editor.png";
    const Key generic{"", 0};
    const QSet<QString> names{name, ApplicationIconDiskCache::fileName(iconChanged), ApplicationIconDiskCache::fileName(otherSpelling),
                              ApplicationIconDiskCache::fileName(generic)};
    EXPECT_EQ(names.size(), 4);
    EXPECT_TRUE(ApplicationIconDiskCache::fileName(iconChanged).startsWith(name.left(16)));

    for (const char* other : {"notes.txt", "0123456789abcdef-0123456789abcdef0123456789abcdef.jpg",
                              "0123456789ABCDEF-0123456789abcdef0123456789abcdef.png", "0123456789abcdef0123456789abcdef.png",
                              "0123456789abcdefa0123456789abcdef0123456789abcdef.png"})
        EXPECT_FALSE(ApplicationIconDiskCache::isCacheFileName(other)) << other;
}

TEST(ApplicationIconDiskCacheTest, AWrittenIconIsReadBackAndTheIconsOlderFileGoes)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const ApplicationIconDiskCache cache(root.filePath("cache/AppIcons"));
    const Key first{"/icons/a.png", 20};
    EXPECT_TRUE(cache.read(first).isNull());
    ASSERT_TRUE(cache.write(first, diskCacheIcon(Qt::red)));
    const QImage read = cache.read(first);
    ASSERT_EQ(read.size(), QSize(128, 128));
    EXPECT_EQ(QColor(read.pixel(5, 5)), QColor(Qt::red));

    const Key other{"", 0};
    ASSERT_TRUE(cache.write(other, diskCacheIcon(Qt::green)));
    Key changed = first;
    changed.iconModified = 21;
    EXPECT_TRUE(cache.read(changed).isNull()) << "a newer icon file misses";
    ASSERT_TRUE(cache.write(changed, diskCacheIcon(Qt::blue)));
    EXPECT_EQ(cacheFileNames(cache.folder()),
              sortedNames({ApplicationIconDiskCache::fileName(changed), ApplicationIconDiskCache::fileName(other)}));
    EXPECT_TRUE(cache.read(first).isNull());
}

TEST(ApplicationIconDiskCacheTest, ACorruptOrOversizedFileIsAMiss)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const ApplicationIconDiskCache cache(root.path());
    const Key key{"", 0};
    QFile file(*cache.filePath(key));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG\r\n\x1a\nbroken");
    file.close();
    EXPECT_TRUE(cache.read(key).isNull());
    ASSERT_TRUE(diskCacheIcon(Qt::red).scaled(1024, 1024).save(*cache.filePath(key), "png"));
    EXPECT_TRUE(cache.read(key).isNull()) << "larger than any icon of ours";
}

TEST(ApplicationIconDiskCacheTest, WithoutAFolderNothingIsReadOrWritten)
{
    const ApplicationIconDiskCache cache{QString()};
    const Key key{"/icons/a.png", 1};
    EXPECT_FALSE(cache.filePath(key));
    EXPECT_FALSE(cache.write(key, diskCacheIcon(Qt::red)));
    EXPECT_TRUE(cache.read(key).isNull());
    EXPECT_EQ(cache.prune(QStringList()).files, 0);
}

TEST(ApplicationIconDiskCacheTest, PruningRemovesIconsNoEntryNamesAndLeavesOtherFiles)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const ApplicationIconDiskCache cache(root.path());
    ASSERT_TRUE(cache.write({"/icons/kept.png", 1}, diskCacheIcon(Qt::red)));
    ASSERT_TRUE(cache.write({"/icons/gone.png", 1}, diskCacheIcon(Qt::red)));
    QFile foreign(root.filePath("notes.txt"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.close();

    EXPECT_EQ(cache.prune(std::nullopt).removed, 0) << "without the catalogue only the bounds apply";
    const auto result = cache.prune(QStringList{"/icons/kept.png"});
    EXPECT_EQ(result.removed, 1);
    EXPECT_EQ(result.files, 1);
    EXPECT_EQ(cacheFileNames(root.path()), sortedNames({ApplicationIconDiskCache::fileName({"/icons/kept.png", 1}), "notes.txt"}));
}

// Files named as the cache names them, each older than the next.
void writeCacheFiles(const QString& folder, int count, qint64 bytes)
{
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int index = 0; index < count; ++index) {
        const QString path = folder + u'/' + ApplicationIconDiskCache::fileName({QStringLiteral("/icons/%1.png").arg(index), 1});
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(bytes));
        file.close();
        setModified(path, start.addSecs(index));
    }
}

TEST(ApplicationIconDiskCacheTest, PruningKeepsTheMostFilesAndRemovesTheOldestPastThem)
{
    for (const int count : {ApplicationIconDiskCache::kMaximumFiles, ApplicationIconDiskCache::kMaximumFiles + 1}) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        writeCacheFiles(root.path(), count, 1);
        const auto result = ApplicationIconDiskCache(root.path()).prune(std::nullopt);
        EXPECT_EQ(result.files, ApplicationIconDiskCache::kMaximumFiles) << count;
        EXPECT_EQ(result.removed, count - ApplicationIconDiskCache::kMaximumFiles) << count;
        EXPECT_EQ(QFile::exists(root.filePath(ApplicationIconDiskCache::fileName({"/icons/0.png", 1}))),
                  count == ApplicationIconDiskCache::kMaximumFiles)
            << "the oldest goes first";
    }
}

TEST(ApplicationIconDiskCacheTest, PruningKeepsTheMostBytesAndRemovesTheOldestPastThem)
{
    for (const qint64 extra : {qint64(0), qint64(1)}) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        // Two files of half the bound each, then the newest of `extra` bytes (sparse files).
        writeCacheFiles(root.path(), 2, ApplicationIconDiskCache::kMaximumBytes / 2);
        const QString newest = root.filePath(ApplicationIconDiskCache::fileName({"/icons/new.png", 1}));
        QFile file(newest);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(extra));
        file.close();
        const auto result = ApplicationIconDiskCache(root.path()).prune(std::nullopt);
        EXPECT_LE(result.bytes, ApplicationIconDiskCache::kMaximumBytes);
        EXPECT_EQ(result.removed, int(extra)) << extra;
        EXPECT_EQ(QFile::exists(root.filePath(ApplicationIconDiskCache::fileName({"/icons/0.png", 1}))), extra == 0);
    }
}

TEST(ApplicationIconDiskCacheTest, ALinkOrAFileTooLargeForAnIconIsAMissEvenWhenItsPictureReads)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const ApplicationIconDiskCache cache(root.path());
    const QString picture = root.filePath("elsewhere.png");
    ASSERT_TRUE(diskCacheIcon(Qt::red).save(picture, "png"));
    struct Case {
        const char* name;
        Key key;
        std::function<bool(const QString& path)> place;
    };
    const Case cases[] = {
        {"a link to a readable picture", {"/icons/linked.png", 1}, [&](const QString& path) { return QFile::link(picture, path); }},
        {"a readable picture past the byte bound", {"/icons/padded.png", 1},
         [&](const QString& path) {
             if (!QFile::copy(picture, path))
                 return false;
             QFile file(path);
             if (!file.open(QIODevice::Append))
                 return false;
             return file.write(QByteArray(int(ApplicationIconDiskCache::kMaximumFileBytes), '\0')) > 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> path = cache.filePath(c.key);
        ASSERT_TRUE(path.has_value());
        ASSERT_TRUE(c.place(*path));
        ASSERT_FALSE(QImage(*path).isNull()) << "the picture itself reads";
        EXPECT_TRUE(cache.read(c.key).isNull());
    }
}

TEST(ApplicationIconDiskCacheTest, TheIconPrefixDigestsThePathAsWritten)
{
    for (const char* path : {"/icons/editor.png", "/Icons/Editor.PNG", "/usr/share/icons/hicolor/48x48/apps/Ed Itor.png"}) {
        const QString prefix = QString::fromLatin1(QCryptographicHash::hash(QByteArray(path), QCryptographicHash::Sha256).toHex().left(16));
        EXPECT_EQ(ApplicationIconDiskCache::iconPrefix(QString::fromUtf8(path)), prefix) << path;
        EXPECT_TRUE(ApplicationIconDiskCache::fileName({QString::fromUtf8(path), 1}).startsWith(prefix + u'-')) << path;
    }
}

// Application icons from a table, counting the drawings.
class CountingApplicationIcons final : public platform::ApplicationIcons {
public:
    QHash<QString, QString> iconFiles; // entry path -> icon file
    mutable std::atomic<int> renders{0};
    mutable std::atomic<int> generics{0};

    std::optional<QString> iconFile(const QString& applicationPath, int, int) const override
    {
        const auto found = iconFiles.constFind(applicationPath);
        return found == iconFiles.cend() ? std::nullopt : std::optional<QString>(*found);
    }
    QImage render(const QString&, int pixelSize) const override
    {
        ++renders;
        QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        return image;
    }
    QImage genericIcon(int pixelSize) const override
    {
        ++generics;
        QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::gray);
        return image;
    }
};

TEST(ApplicationIconFileLoaderTest, EntriesOfOneIconShareOnePictureAndFileUntilTheIconChanges)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString editor = root.filePath("editor.desktop");
    const QString viewer = root.filePath("viewer.desktop");
    const QString icon = root.filePath("shared.png");
    for (const QString& path : {editor, viewer, icon}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto icons = std::make_shared<CountingApplicationIcons>();
    icons->iconFiles.insert(editor, icon);
    icons->iconFiles.insert(viewer, icon);
    const QString folder = root.filePath("AppIcons");
    ApplicationIconFileLoader loader(icons, ApplicationIconDiskCache(folder));
    const LaunchpadIconTarget editorTarget{"bundle:editor", QUrl::fromLocalFile(editor)};
    const LaunchpadIconTarget viewerTarget{"bundle:viewer", QUrl::fromLocalFile(viewer)};

    const ApplicationIconLoadResult first = loader.load(editorTarget);
    EXPECT_FALSE(first.fromDiskCache);
    EXPECT_EQ(first.icon.size(), QSize(128, 128));
    EXPECT_EQ(first.icon.deviceIndependentSize(), QSizeF(64, 64));
    const ApplicationIconLoadResult second = loader.load(viewerTarget);
    EXPECT_TRUE(second.fromDiskCache);
    EXPECT_EQ(second.icon.cacheKey(), first.icon.cacheKey()) << "one picture in memory for both entries";
    EXPECT_EQ(QColor(second.icon.pixel(10, 10)), QColor(Qt::magenta));
    EXPECT_EQ(cacheFileNames(folder).size(), 1);
    EXPECT_EQ(icons->renders.load(), 1);

    // A program started later finds the file; an entry changed without its icon still finds it.
    setModified(editor, QDateTime::currentDateTimeUtc().addSecs(100));
    ApplicationIconFileLoader later(icons, ApplicationIconDiskCache(folder));
    const ApplicationIconLoadResult fromDisk = later.load(editorTarget);
    EXPECT_TRUE(fromDisk.fromDiskCache);
    EXPECT_EQ(fromDisk.icon.deviceIndependentSize(), QSizeF(64, 64));
    EXPECT_EQ(later.load(viewerTarget).icon.cacheKey(), fromDisk.icon.cacheKey());
    EXPECT_EQ(icons->renders.load(), 1);

    setModified(icon, QDateTime::currentDateTimeUtc().addSecs(200));
    EXPECT_FALSE(later.load(editorTarget).fromDiskCache) << "a changed icon file is drawn again";
    EXPECT_TRUE(later.load(viewerTarget).fromDiskCache);
    EXPECT_EQ(icons->renders.load(), 2);
    EXPECT_EQ(cacheFileNames(folder).size(), 1) << "the older file of the icon went";

    // Told only what came and went: an icon another installed entry names stays.
    later.retainOnly({editorTarget.appURL, viewerTarget.appURL});
    later.retainChanges({}, {viewerTarget.appURL});
    EXPECT_EQ(cacheFileNames(folder).size(), 1) << "the editor still names the icon";
    EXPECT_TRUE(later.load(viewerTarget).fromDiskCache);
    later.retainChanges({viewerTarget.appURL}, {editorTarget.appURL});
    EXPECT_EQ(cacheFileNames(folder).size(), 1) << "the viewer names the icon again";
    later.retainChanges({}, {viewerTarget.appURL});
    EXPECT_TRUE(cacheFileNames(folder).isEmpty()) << "the last entry that named the icon went";
    EXPECT_FALSE(later.load(editorTarget).fromDiskCache) << "the picture kept in memory went with its file";
    EXPECT_EQ(icons->renders.load(), 3);

    later.retainOnly({editorTarget.appURL});
    EXPECT_EQ(cacheFileNames(folder).size(), 1) << "an icon an installed entry names stays";
    later.retainOnly({QUrl::fromLocalFile(root.filePath("other.desktop"))});
    EXPECT_TRUE(cacheFileNames(folder).isEmpty()) << "an icon no installed entry names loses its file";
}

TEST(ApplicationIconFileLoaderTest, WithoutADiskCacheAnEntryWithoutIconGetsTheGenericOneDrawnOnce)
{
    auto icons = std::make_shared<CountingApplicationIcons>();
    ApplicationIconFileLoader loader(icons, ApplicationIconDiskCache(QString()));
    const LaunchpadIconTarget target{"bundle:plain", QUrl::fromLocalFile("/nowhere/plain.desktop")};
    const LaunchpadIconTarget other{"bundle:other", QUrl::fromLocalFile("/nowhere/other.desktop")};
    const ApplicationIconLoadResult first = loader.load(target);
    EXPECT_FALSE(first.fromDiskCache);
    EXPECT_EQ(QColor(first.icon.pixel(64, 64)), QColor(Qt::gray));
    const ApplicationIconLoadResult second = loader.load(other);
    EXPECT_EQ(second.icon.cacheKey(), first.icon.cacheKey());
    EXPECT_EQ(icons->renders.load(), 0);
    EXPECT_EQ(icons->generics.load(), 1);
}

TEST(ApplicationIconFileLoaderTest, EveryFewHundredWritesTheFilesOfIconsNoInstalledEntryNamesGo)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    auto icons = std::make_shared<CountingApplicationIcons>();
    const int writes = ApplicationIconFileLoader::kWritesBetweenBoundChecks;
    QList<LaunchpadIconTarget> targets;
    for (int index = 0; index <= writes; ++index) {
        const QString entry = root.filePath(QStringLiteral("e%1.desktop").arg(index));
        icons->iconFiles.insert(entry, root.filePath(QStringLiteral("i%1.png").arg(index)));
        targets.append({QStringLiteral("bundle:e%1").arg(index), QUrl::fromLocalFile(entry)});
    }
    const QString folder = root.filePath("AppIcons");
    ApplicationIconFileLoader loader(icons, ApplicationIconDiskCache(folder));
    loader.retainOnly({targets.first().appURL}); // the catalogue: the first entry alone
    for (int index = 1; index < writes; ++index)
        ASSERT_FALSE(loader.load(targets[index]).fromDiskCache);
    EXPECT_EQ(cacheFileNames(folder).size(), writes - 1) << "written, not yet checked";
    loader.load(targets[writes]);
    EXPECT_TRUE(cacheFileNames(folder).isEmpty()) << "the check removes the icons no installed entry names";
}

} // namespace
} // namespace quaymark
