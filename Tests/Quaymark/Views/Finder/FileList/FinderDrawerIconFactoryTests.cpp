// The drawer's file icons: one drawing per key, folders in their label colour, a badge on links,
// and a cache bounded by count.
#include "Views/Finder/FileList/FinderDrawerIconFactory.hpp"

#include <QPainter>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

FinderDrawerFileItem iconItem(const QString& path, bool folder = false, int label = 0, bool alias = false)
{
    FinderDrawerFileItem item;
    item.url = QUrl::fromLocalFile(path);
    item.iconURL = item.url;
    item.id = path;
    item.isDirectory = folder;
    item.labelNumber = label;
    item.isAlias = alias;
    return item;
}

// The colour of the icon's opaque pixels, averaged.
QColor opaqueAverage(const QImage& image)
{
    qint64 red = 0, green = 0, blue = 0, count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor color = image.pixelColor(x, y);
            if (color.alpha() < 250)
                continue;
            red += color.red();
            green += color.green();
            blue += color.blue();
            ++count;
        }
    if (count == 0)
        return {};
    return QColor(int(red / count), int(green / count), int(blue / count));
}

int transparentCount(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) == 0;
    return count;
}

TEST(FinderDrawerIconFactoryTest, ItemsWithTheSameKeyShareOneDrawing)
{
    FinderDrawerIconFactory icons;
    const FinderDrawerFileItem folder = iconItem("/home/u/Projects", true, 4);
    const QImage first = icons.icon(folder, 72);
    EXPECT_EQ(first.size(), QSize(72, 72));
    FinderDrawerFileItem same = folder;
    same.name = QStringLiteral("renamed in the list only");
    (void)icons.icon(same, 72);
    EXPECT_EQ(icons.drawnCount(), 1);

    struct Change {
        const char* name;
        FinderDrawerFileItem item;
    };
    const Change changes[] = {{"label", iconItem("/home/u/Projects", true, 5)},
                              {"alias flag", iconItem("/home/u/Projects", true, 4, true)},
                              {"directory flag", iconItem("/home/u/Projects", false, 4)},
                              {"path", iconItem("/home/u/Other", true, 4)}};
    int drawn = 1;
    for (const Change& change : changes) {
        (void)icons.icon(change.item, 72);
        EXPECT_EQ(icons.drawnCount(), ++drawn) << change.name;
    }
    (void)icons.icon(folder, 36);
    EXPECT_EQ(icons.drawnCount(), ++drawn) << "another size";
    EXPECT_EQ(FinderDrawerIconFactory::key(folder, 72), "/home/u/Projects|/home/u/Projects|true|false|4|72");
}

TEST(FinderDrawerIconFactoryTest, FoldersTakeTheirLabelColourOnlyOnTheirOpaquePixels)
{
    FinderDrawerIconFactory icons;
    const QImage plain = icons.icon(iconItem("/f", true, 0), 72);
    struct Case {
        int label;
        bool folder;
        bool tinted;
    };
    const Case cases[] = {{0, true, false}, {8, true, false}, {6, true, true}, {6, false, false}, {2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "label " << c.label << (c.folder ? " folder" : " file"));
        const QImage image = icons.icon(iconItem(c.folder ? "/f" : "/f.txt", c.folder, c.label), 72);
        if (!c.tinted) {
            if (c.folder) {
                EXPECT_EQ(image, plain);
            }
            continue;
        }
        const QColor label = *FinderDrawerIconFactory::labelColor(c.label);
        const QColor average = opaqueAverage(image);
        // 85 % of the label colour over the icon: within 15 % of the label colour.
        EXPECT_NEAR(average.red(), label.red(), 40);
        EXPECT_NEAR(average.green(), label.green(), 40);
        EXPECT_NEAR(average.blue(), label.blue(), 40);
        EXPECT_EQ(transparentCount(image), transparentCount(plain)) << "transparent pixels stay transparent";
    }
}

TEST(FinderDrawerIconFactoryTest, LabelNumbersMapToTheSevenColours)
{
    EXPECT_EQ(FinderDrawerIconFactory::labelColor(6), QColor(0xFF, 0x3B, 0x30));
    EXPECT_EQ(FinderDrawerIconFactory::labelColor(2), QColor(0x34, 0xC7, 0x59));
    int coloured = 0;
    for (int label = -1; label <= 9; ++label)
        coloured += FinderDrawerIconFactory::labelColor(label).has_value();
    EXPECT_EQ(coloured, 7);
}

TEST(FinderDrawerIconFactoryTest, LinksCarryAWhiteBadgeAtTheLowerLeadingCorner)
{
    FinderDrawerIconFactory icons;
    const QImage link = icons.icon(iconItem("/docs/report.pdf", false, 0, true), 72);
    const QImage file = icons.icon(iconItem("/docs/report.pdf"), 72);
    // The disc is 24 pixels across (72 x 0.34); its rim is white, the arrow drawn inside it.
    const QColor rim = link.pixelColor(12, 72 - 2);
    EXPECT_GT(rim.alpha(), 230);
    EXPECT_GT(rim.red(), 230);
    EXPECT_GT(rim.green(), 230);
    EXPECT_NE(link, file);
    EXPECT_EQ(link.pixelColor(60, 10), file.pixelColor(60, 10)) << "the rest of the icon is untouched";

    QImage small(10, 10, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    QPainter painter(&small);
    FinderDrawerIconFactory::drawAliasBadge(painter, QRectF(0, 0, 10, 10));
    painter.end();
    EXPECT_GT(qAlpha(small.pixel(5, 5)), 200) << "a small badge is 10 pixels at least";
}

TEST(FinderDrawerIconFactoryTest, TheCacheIsBoundedByCount)
{
    FinderDrawerIconFactory icons;
    const int items = FinderDrawerIconFactory::kCacheLimit + 25;
    for (int i = 0; i < items; ++i)
        (void)icons.icon(iconItem(QStringLiteral("/many/%1.txt").arg(i)), 18);
    EXPECT_EQ(icons.cachedCount(), FinderDrawerIconFactory::kCacheLimit);
    (void)icons.icon(iconItem(QStringLiteral("/many/%1.txt").arg(items - 1)), 18);
    EXPECT_EQ(icons.drawnCount(), items) << "the newest stays";
    (void)icons.icon(iconItem(QStringLiteral("/many/0.txt")), 18);
    EXPECT_EQ(icons.drawnCount(), items + 1) << "the oldest went";
}

} // namespace
