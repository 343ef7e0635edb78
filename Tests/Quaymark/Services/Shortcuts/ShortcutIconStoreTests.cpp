// The shortcut icon store in a temporary folder: imports that fail keep the earlier icon, the
// import limits, migration that keeps the default icon, trimming, default and configured images
// by target and style, the cache bounds, and look-ups answered from worker lanes.
#include "Services/Shortcuts/ShortcutIconStore.hpp"
#include "Support/Style/QuaymarkIcons.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

using namespace quaymark;

namespace {

// A picture of `size` with an opaque block at `block`, transparent elsewhere.
QImage pictureWithBlock(QSize size, QRect block, QColor color = Qt::red)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(block, color);
    return image;
}

QColor centreColour(const QImage& image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The desktop's answers: each file path gets a picture with a block of its own colour, and the
// schemes it knows have a handler entry. Records what it was asked and on which thread.
class FakeTargets final : public ShortcutTargetIcons {
public:
    QImage iconForFile(const QString& path, int pixelSize) const override
    {
        const QMutexLocker lock(&mutex);
        askedPaths.append(path);
        threads.insert(QThread::currentThread());
        const QColor colour = colours.value(path, Qt::blue);
        return pictureWithBlock(QSize(pixelSize, pixelSize), QRect(pixelSize / 4, pixelSize / 4, pixelSize / 2, pixelSize / 4), colour);
    }
    std::optional<QString> applicationForScheme(const QString& scheme) const override
    {
        const QMutexLocker lock(&mutex);
        askedSchemes.append(scheme);
        if (!handlers.contains(scheme))
            return std::nullopt;
        return handlers.value(scheme);
    }

    QHash<QString, QColor> colours;
    QHash<QString, QString> handlers;
    mutable QMutex mutex;
    mutable QStringList askedPaths;
    mutable QStringList askedSchemes;
    mutable QSet<QThread*> threads;
};

class ShortcutIcons : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        targets = std::make_shared<FakeTargets>();
        store = std::make_unique<ShortcutIconStore>(root.filePath("config/ShortcutIcons"), targets);
    }
    QString picture(const QString& name, QColor colour = Qt::red, QSize size = QSize(4, 4), const char* format = "PNG")
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = root.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    QByteArray bytesOf(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Every entry of the icon folder, hidden ones too.
    QStringList folderEntries() const
    {
        return QDir(store->iconDirectory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QString slot(const char* suffix) const { return store->iconDirectory() + "/" + idText + suffix; }
    ShortcutItem shortcut(const QString& value) const
    {
        ShortcutItem item;
        item.id = id;
        item.title = QStringLiteral("Item");
        item.value = value;
        return item;
    }

    QTemporaryDir root;
    std::shared_ptr<FakeTargets> targets;
    std::unique_ptr<ShortcutIconStore> store;
    const QUuid id{QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A")};
    const QString idText = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A");
};

TEST_F(ShortcutIcons, AFailedImportKeepsTheEarlierIconAndLeavesNoTemporaryBehind)
{
    const auto first = store->importIcon(picture("first.jpg", Qt::red, QSize(4, 4), "JPEG"), id, true);
    ASSERT_EQ(first, slot("-custom.jpg"));
    const QByteArray earlier = bytesOf(*first);

    // The new icon's place is taken by a folder: the rename onto it fails.
    ASSERT_TRUE(QDir().mkpath(slot("-custom.png")));
    EXPECT_EQ(store->importIcon(picture("second.png", Qt::green), id, true), std::nullopt);
    EXPECT_EQ(bytesOf(*first), earlier) << "the earlier icon is still there, unchanged";
    EXPECT_EQ(folderEntries(), (QStringList{idText + "-custom.jpg", idText + "-custom.png"})) << "no temporary left";

    // Replacing an icon of the same name happens in one step: the file is whole afterwards.
    QDir().rmdir(slot("-custom.png"));
    const QString replacement = picture("again.jpg", Qt::green, QSize(8, 8), "JPEG");
    EXPECT_EQ(store->importIcon(replacement, id, true), slot("-custom.jpg"));
    EXPECT_EQ(bytesOf(slot("-custom.jpg")), bytesOf(replacement));
    EXPECT_EQ(folderEntries(), QStringList{idText + "-custom.jpg"});
}

TEST_F(ShortcutIcons, ImportsAreRefusedPastTheirLimits)
{
    const ShortcutIconImportCheck::Limits limits = ShortcutIconImportCheck::kImportLimits;
    const QString kept = *store->importIcon(picture("kept.png"), id, true);

    // A valid picture padded past the byte limit (decoders ignore what follows the picture).
    const QString padded = picture("padded.png");
    {
        QFile file(padded);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray(limits.maximumFileBytes, '\0'));
    }
    const QString wide = picture("wide.png", Qt::red, QSize(limits.maximumPixelSide + 1, 1));
    const QString tall = picture("tall.png", Qt::red, QSize(1, limits.maximumPixelSide + 1));
    QFile text(root.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    // A PNG whose header promises a picture its data does not hold.
    QByteArray truncated = bytesOf(picture("whole.png", Qt::red, QSize(64, 64)));
    truncated.truncate(truncated.size() / 2);
    QFile cut(root.filePath("cut.png"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(truncated);
    cut.close();

    for (const QString& path : {padded, wide, tall, root.filePath("notes.png"), root.filePath("cut.png"), QStringLiteral("/dev/zero"),
                                root.path(), root.filePath("missing.png"), QStringLiteral("https://example.com/icon.png")})
        EXPECT_EQ(store->importIcon(path, id, true), std::nullopt) << qPrintable(path);
    EXPECT_EQ(folderEntries(), QStringList{idText + "-custom.png"});
    EXPECT_TRUE(QFile::exists(kept));

    // At the limit itself a picture is taken.
    EXPECT_TRUE(store->importIcon(picture("edge.png", Qt::red, QSize(limits.maximumPixelSide, 1)), id, false));
}

TEST_F(ShortcutIcons, MigrationPutsAPickedImageInItsOwnPlaceAndKeepsTheDefaultIcon)
{
    // A web shortcut whose page icon was stored as its default, with a picked image outside.
    const QString managedDefault = *store->importIcon(picture("page.png", Qt::blue), id, false);
    ShortcutItem picked = shortcut("https://a.example");
    picked.iconImagePath = picture("Downloads/logo.png", Qt::red);
    picked.defaultIconImagePath = managedDefault;

    // Another field names a file of the picked place: it is not removed either.
    const QUuid otherID = QUuid::createUuid();
    const QString otherText = otherID.toString(QUuid::WithoutBraces).toUpper();
    const QString namedElsewhere = *store->importIcon(picture("odd.jpg", Qt::green, QSize(4, 4), "JPEG"), otherID, true);
    ShortcutItem odd = shortcut("https://b.example");
    odd.id = otherID;
    odd.iconImagePath = picture("Downloads/new.png", Qt::yellow);
    odd.defaultIconImagePath = namedElsewhere;

    AppSettings settings;
    settings.shortcuts = {picked, odd};
    const AppSettings migrated = store->migrateExternalIconPaths(settings);

    EXPECT_EQ(migrated.shortcuts[0].iconImagePath, slot("-custom.png"));
    EXPECT_EQ(migrated.shortcuts[0].defaultIconImagePath, managedDefault);
    EXPECT_TRUE(QFile::exists(managedDefault)) << "the default icon the shortcut still names is kept";
    EXPECT_EQ(store->image(managedDefault).transform(centreColour), QColor(Qt::blue));
    EXPECT_EQ(store->image(*migrated.shortcuts[0].iconImagePath).transform(centreColour), QColor(Qt::red));

    EXPECT_EQ(migrated.shortcuts[1].iconImagePath, store->iconDirectory() + "/" + otherText + "-custom.png");
    EXPECT_EQ(migrated.shortcuts[1].defaultIconImagePath, namedElsewhere);
    EXPECT_TRUE(QFile::exists(namedElsewhere)) << "a file another field names is never removed";
}

TEST_F(ShortcutIcons, TrimmingFillsTheSquareWithTheVisiblePart)
{
    struct Case {
        const char* name;
        QImage image;
        int threshold;
        QRectF bounds;
    };
    QImage faint(512, 512, QImage::Format_ARGB32);
    faint.fill(QColor(0, 0, 0, 200));
    QImage clear(512, 512, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QImage twoBlocks = pictureWithBlock(QSize(512, 512), QRect(10, 20, 5, 5));
    QPainter(&twoBlocks).fillRect(QRect(300, 400, 20, 10), Qt::red);
    const Case cases[] = {
        {"fully transparent", clear, 8, QRectF(0, 0, 1, 1)},
        {"nothing above the threshold", faint, 230, QRectF(0, 0, 1, 1)},
        {"a 100 x 50 area", pictureWithBlock(QSize(512, 512), QRect(40, 300, 100, 50)), 8,
         QRectF(40 / 512.0, 300 / 512.0, 100 / 512.0, 50 / 512.0)},
        {"two areas apart", twoBlocks, 8, QRectF(10 / 512.0, 20 / 512.0, 310 / 512.0, 390 / 512.0)},
        // Drawn stretched, its smoothed edges stay under the opaque threshold.
        {"a 256 x 256 picture", pictureWithBlock(QSize(256, 256), QRect(64, 0, 64, 128)), ShortcutDragAppearance::kOpaqueAlphaThreshold,
         QRectF(0.25, 0, 0.25, 0.5)},
    };
    for (const Case& c : cases) {
        const ShortcutDragAppearance appearance = ShortcutIconStore::dragAppearance(c.image, 512, c.threshold);
        // A picture drawn stretched may gain or lose a pixel at its smoothed edges.
        const double pixel = c.image.width() == 512 ? 0.0 : 1.0 / 512;
        EXPECT_NEAR(appearance.visibleBounds.x(), c.bounds.x(), pixel) << c.name;
        EXPECT_NEAR(appearance.visibleBounds.y(), c.bounds.y(), pixel) << c.name;
        EXPECT_NEAR(appearance.visibleBounds.width(), c.bounds.width(), 2 * pixel) << c.name;
        EXPECT_NEAR(appearance.visibleBounds.height(), c.bounds.height(), 2 * pixel) << c.name;
        if (c.bounds == QRectF(0, 0, 1, 1)) {
            EXPECT_EQ(appearance.image, c.image) << c.name << ": passed through unchanged";
        }
    }
    // The 100 x 50 area fills the full width and is centred vertically: 256 px tall in the middle.
    const QImage trimmed =
        ShortcutIconStore::dragAppearance(pictureWithBlock(QSize(512, 512), QRect(40, 300, 100, 50)), 512, 8).image;
    EXPECT_EQ(trimmed.size(), QSize(512, 512));
    for (const QPoint point : {QPoint(2, 256), QPoint(509, 256), QPoint(256, 130), QPoint(256, 381)})
        EXPECT_EQ(trimmed.pixelColor(point), QColor(Qt::red)) << point.x() << "," << point.y();
    for (const QPoint point : {QPoint(256, 120), QPoint(256, 392)})
        EXPECT_EQ(trimmed.pixelColor(point).alpha(), 0) << point.x() << "," << point.y();
}

TEST_F(ShortcutIcons, IconFilesLoadOnceTheyExistAndAfreshOnceReplaced)
{
    const QString path = root.filePath("later.png");
    EXPECT_EQ(store->image(path), std::nullopt);
    EXPECT_EQ(store->image(path), std::nullopt) << "a failure is not remembered";
    picture("later.png", Qt::red);
    EXPECT_EQ(store->image(path).transform(centreColour), QColor(Qt::red));

    const QString stored = *store->importIcon(picture("one.png", Qt::red), id, true);
    EXPECT_EQ(store->image(stored).transform(centreColour), QColor(Qt::red));
    store->importIcon(picture("two.png", Qt::green), id, true);
    EXPECT_EQ(store->image(stored).transform(centreColour), QColor(Qt::green)) << "the import dropped the old picture";

    // A large picture is decoded at a bounded size.
    const QImage large = *store->image(picture("large.png", Qt::red, QSize(2000, 1000)));
    EXPECT_EQ(large.size(), QSize(ShortcutIconImages::kDecodedIconSide, ShortcutIconImages::kDecodedIconSide / 2));
}

TEST_F(ShortcutIcons, TheDefaultImageFollowsTheTargetText)
{
    const QString documents = QDir::homePath() + "/Documents";
    targets->colours.insert(documents, Qt::magenta);
    targets->colours.insert("/apps/mail.desktop", Qt::cyan);
    targets->handlers.insert("mailto", "/apps/mail.desktop");
    const std::optional<QImage> globeGlyph = QuaymarkIcons::image("globe", ShortcutIconImages::kGlyphPoints);
    const std::optional<QImage> linkGlyph = QuaymarkIcons::image("link", ShortcutIconImages::kGlyphPoints);
    ASSERT_TRUE(globeGlyph && linkGlyph);
    const QImage globe = *globeGlyph;
    const QImage link = *linkGlyph;

    struct Case {
        const char* target;
        std::optional<QImage> expected; // a glyph, or none for the icons checked by colour
        QColor colour;
    };
    const Case cases[] = {
        {"  ~/Documents ", std::nullopt, Qt::magenta},
        {"mailto:someone@example.com", std::nullopt, Qt::cyan},
        {"example.com", globe, {}},
        {"https://example.com/page", globe, {}},
        {"news:comp.lang", link, {}}, // no handler for the scheme
        {"word", link, {}},
    };
    for (const Case& c : cases) {
        const std::optional<QImage> image = store->defaultImage(c.target);
        ASSERT_TRUE(image) << c.target;
        if (c.expected) {
            EXPECT_EQ(*image, *c.expected) << c.target;
        } else {
            EXPECT_EQ(image->deviceIndependentSize(), QSizeF(128, 128)) << c.target;
            EXPECT_EQ(centreColour(*image), c.colour) << c.target;
        }
    }
    EXPECT_EQ(store->defaultImage(" \n "), std::nullopt);
    EXPECT_EQ(targets->askedSchemes, (QStringList{"mailto", "news"})) << "web addresses ask for no handler";

    // A second ask is answered from memory.
    const qsizetype asked = targets->askedPaths.size();
    store->defaultImage("~/Documents");
    EXPECT_EQ(targets->askedPaths.size(), asked);
}

TEST_F(ShortcutIcons, TheCachesKeepTheirBounds)
{
    ShortcutIconImages images(targets);
    for (int index = 0; index <= ShortcutIconImages::kTargetImageEntries; ++index)
        images.defaultImage(QStringLiteral("target-%1.example").arg(index));
    EXPECT_FALSE(images.hasDefaultImage("target-0.example")) << "the oldest target went";
    EXPECT_TRUE(images.hasDefaultImage(QStringLiteral("target-%1.example").arg(ShortcutIconImages::kTargetImageEntries)));

    // Decoded icon files are held within their byte bound (about 1 MiB each at 512 × 512).
    const qint64 perFile = 512 * 512 * 4;
    const int files = static_cast<int>(ShortcutIconImages::kLoadedIconFileBytes / perFile) + 2;
    QImage big(512, 512, QImage::Format_ARGB32);
    big.fill(Qt::red);
    ASSERT_TRUE(big.save(root.filePath("big.png")));
    for (int index = 0; index < files; ++index) {
        const QString path = root.filePath(QStringLiteral("big-%1.png").arg(index));
        QFile::copy(root.filePath("big.png"), path);
        ASSERT_TRUE(images.image(path));
    }
    EXPECT_FALSE(images.hasImage(root.filePath("big-0.png")));
    EXPECT_TRUE(images.hasImage(root.filePath(QStringLiteral("big-%1.png").arg(files - 1))));
}

TEST_F(ShortcutIcons, ApplicationIconsAreTrimmedAndSizedAsAsked)
{
    const QImage small = store->appIcon("/apps/editor.desktop", 32);
    const QImage large = store->appIcon("/apps/editor.desktop", 128);
    EXPECT_EQ(small.deviceIndependentSize(), QSizeF(32, 32));
    EXPECT_EQ(large.deviceIndependentSize(), QSizeF(128, 128));
    EXPECT_EQ(targets->askedPaths, QStringList{"/apps/editor.desktop"}) << "normalised once per path";
    // The fake's block (half by a quarter of the square) now fills the width.
    EXPECT_EQ(large.pixelColor(2, large.height() / 2), QColor(Qt::blue));
    EXPECT_EQ(large.pixelColor(large.width() / 2, 2).alpha(), 0);
}

TEST_F(ShortcutIcons, TheConfiguredImageFollowsTheIconStyle)
{
    const QString red = picture("red.png", Qt::red);
    const QString green = picture("green.png", Qt::green);
    targets->colours.insert("/apps/viewer.desktop", Qt::cyan);
    store->setTextIconRenderer([](const ShortcutTextIcon& icon) {
        return std::optional(pictureWithBlock(QSize(8, 8), QRect(0, 0, 8, 8), QColor(QStringLiteral("#") + icon.color)));
    });

    auto item = [&](std::optional<ShortcutIconStyle> style, std::optional<QString> icon, std::optional<QString> defaultIcon,
                    std::optional<ShortcutTextIcon> text = std::nullopt) {
        ShortcutItem shortcut = this->shortcut("/apps/viewer.desktop");
        shortcut.iconStyle = style;
        shortcut.iconImagePath = icon;
        shortcut.defaultIconImagePath = defaultIcon;
        shortcut.textIcon = text;
        return shortcut;
    };
    struct Case {
        const char* name;
        ShortcutItem shortcut;
        std::optional<QColor> colour; // none: no image, the caller draws its fallback
    };
    const QString missing = root.filePath("gone.png");
    const Case cases[] = {
        {"custom", item(ShortcutIconStyle::custom, red, green), QColor(Qt::red)},
        {"custom without its file has no fallback", item(ShortcutIconStyle::custom, missing, green), std::nullopt},
        {"no style with an icon path is custom", item(std::nullopt, red, std::nullopt), QColor(Qt::red)},
        {"automatic with a supplied default", item(ShortcutIconStyle::automatic, red, green), QColor(Qt::green)},
        {"automatic with a gone default takes the target's", item(ShortcutIconStyle::automatic, red, missing), QColor(Qt::cyan)},
        {"text", item(ShortcutIconStyle::text, red, green, ShortcutTextIcon{"AB", "3274DF"}), QColor(0x32, 0x74, 0xdf)},
        {"text without a text icon", item(ShortcutIconStyle::text, red, green), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QImage> image = store->configuredImage(c.shortcut);
        ASSERT_EQ(image.has_value(), c.colour.has_value()) << c.name;
        if (image) {
            EXPECT_EQ(centreColour(*image), *c.colour) << c.name;
        }
    }
}

TEST_F(ShortcutIcons, LookUpsAnswerFromMemoryAndLoadTheRestOffTheMainThread)
{
    QList<ShortcutItem> shortcuts;
    for (int index = 0; index < 60; ++index)
        shortcuts.append(shortcut(QStringLiteral("/apps/app-%1.desktop").arg(index)));
    shortcuts.append(shortcut("news:comp.lang")); // the link glyph
    QSignalSpy loaded(store.get(), &ShortcutIconStore::imagesLoaded);

    for (const ShortcutItem& item : shortcuts)
        EXPECT_FALSE(store->lookUpConfiguredImage(item).known);
    EXPECT_TRUE(targets->askedPaths.isEmpty()) << "nothing is read on the asking thread";
    auto allKnown = [&] {
        return std::all_of(shortcuts.begin(), shortcuts.end(), [&](const ShortcutItem& item) { return store->lookUpConfiguredImage(item).known; });
    };
    for (int turn = 0; turn < 100 && !allKnown(); ++turn)
        loaded.wait(200);
    ASSERT_TRUE(allKnown());
    for (const ShortcutItem& item : shortcuts)
        EXPECT_TRUE(store->lookUpConfiguredImage(item).image) << qPrintable(item.value);
    EXPECT_EQ(targets->askedPaths.size(), 60) << "each target read once";
    EXPECT_FALSE(targets->threads.contains(QThread::currentThread()));

    // A missing custom file is known as "no image" (the caller's fallback) without asking again.
    ShortcutItem custom = shortcut("/apps/app-0.desktop");
    custom.iconImagePath = slot("-custom.png");
    EXPECT_FALSE(store->lookUpConfiguredImage(custom).known);
    ASSERT_TRUE(loaded.wait(20000));
    const ShortcutIconStore::Lookup none = store->lookUpConfiguredImage(custom);
    EXPECT_TRUE(none.known);
    EXPECT_FALSE(none.image);

    // An import makes it load afresh and announces that.
    loaded.clear();
    ASSERT_TRUE(store->importIcon(picture("picked.png", Qt::green), id, true));
    EXPECT_EQ(loaded.size(), 1);
    EXPECT_FALSE(store->lookUpConfiguredImage(custom).known);
    ASSERT_TRUE(loaded.wait(20000));
    const ShortcutIconStore::Lookup picked = store->lookUpConfiguredImage(custom);
    ASSERT_TRUE(picked.known && picked.image);
    EXPECT_EQ(centreColour(*picked.image), QColor(Qt::green));

    // Text icons are drawn at once; blank targets have no default image.
    ShortcutItem text = shortcut("x");
    text.iconStyle = ShortcutIconStyle::text;
    EXPECT_TRUE(store->lookUpConfiguredImage(text).known);
    EXPECT_TRUE(store->lookUpDefaultImage("  ").known);
}

} // namespace
