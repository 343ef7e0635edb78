#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkSymbolView.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

const QString kStroked = QStringLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"currentColor\" stroke-width=\"2\"><path d=\"M2 12h20\" /><circle cx=\"12\" cy=\"12\" r=\"8\" /></svg>");

QuaymarkIconCatalogue fixture()
{
    return QuaymarkIconCatalogue({
        {"settings", kStroked},
        {"search", kStroked},
        {"square-pen", kStroked},
        {"x", kStroked},
        {"broken", QStringLiteral("<svg this is not svg")},
        {"magnifyingglass", kStroked}, // a table that also carries a desktop name
    });
}

int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

TEST(QuaymarkIconCatalogueTest, AliasesShareOneCacheEntryPerSize)
{
    const auto catalogue = fixture();
    const auto a = catalogue.image("gearshape", 16);
    const auto b = catalogue.image("gearshape.fill", 16);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(catalogue.isCached("settings:16.0"));
    EXPECT_EQ(catalogue.cachedCount(), 1);
    EXPECT_EQ(a->cacheKey(), b->cacheKey()); // the very same image

    ASSERT_TRUE(catalogue.image("xmark", 13));
    ASSERT_TRUE(catalogue.image("xmark", 16));
    EXPECT_TRUE(catalogue.isCached("x:13.0"));
    EXPECT_TRUE(catalogue.isCached("x:16.0"));
    ASSERT_TRUE(catalogue.image("xmark", 13.5, 2.0));
    EXPECT_TRUE(catalogue.isCached("x:13.5@2.0x"));
}

TEST(QuaymarkIconCatalogueTest, LookupFallsBackToTheNameThenToNothing)
{
    const auto catalogue = fixture();
    // An icon-set name without an alias is looked up directly.
    EXPECT_TRUE(catalogue.image("square-pen", 16));
    EXPECT_TRUE(catalogue.isCached("square-pen:16.0"));
    // Unknown everywhere: nothing, and nothing cached.
    EXPECT_FALSE(catalogue.image("no.such.symbol", 16));
    EXPECT_EQ(catalogue.cachedCount(), 1);
    // An SVG that does not render gives nothing and is tried again next time.
    EXPECT_FALSE(catalogue.image("broken", 16));
    EXPECT_FALSE(catalogue.isCached("broken:16.0"));
    // Bad sizes give nothing.
    EXPECT_FALSE(catalogue.image("search", 0));
    EXPECT_FALSE(catalogue.image("search", -3));
}

TEST(QuaymarkIconCatalogueTest, ResolvedNameMissingFallsBackToTheGivenNameUnderTheResolvedKey)
{
    // "magnifyingglass" aliases to "search"; a table without "search" but with the desktop name
    // itself draws that, cached under the resolved name.
    QuaymarkIconCatalogue catalogue({{"magnifyingglass", kStroked}});
    ASSERT_TRUE(catalogue.image("magnifyingglass", 16));
    EXPECT_TRUE(catalogue.isCached("search:16.0"));

    QuaymarkIconCatalogue empty;
    EXPECT_FALSE(empty.image("magnifyingglass", 16));
    EXPECT_FALSE(empty.image("gearshape", 16));
}

TEST(QuaymarkIconCatalogueTest, RendersThinBlackStrokesOfThePointSize)
{
    EXPECT_EQ(QuaymarkIconCatalogue::rewrittenSvg(kStroked).count("stroke=\"#000\""), 1);
    EXPECT_EQ(QuaymarkIconCatalogue::rewrittenSvg(kStroked).count("stroke-width=\"1.6\""), 1);
    EXPECT_EQ(QuaymarkIconCatalogue::rewrittenSvg(kStroked).count("currentColor"), 0);
    // Only the exact texts are rewritten.
    EXPECT_EQ(QuaymarkIconCatalogue::rewrittenSvg("stroke-width=\"2.5\" stroke=\"CurrentColor\""),
              QByteArray("stroke-width=\"2.5\" stroke=\"CurrentColor\""));

    const auto catalogue = fixture();
    const auto image = catalogue.image("magnifyingglass", 16, 2.0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(32, 32));
    EXPECT_EQ(image->deviceIndependentSize(), QSizeF(16, 16));
    EXPECT_GT(opaquePixels(*image), 20);
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x) {
            if (qAlpha(image->pixel(x, y)) > 0) {
                ASSERT_EQ(qRed(image->pixel(x, y)) + qGreen(image->pixel(x, y)) + qBlue(image->pixel(x, y)), 0);
            }
        }
    }
}

TEST(QuaymarkIconCatalogueTest, TintedImagesKeepTheShapeInTheColour)
{
    const auto catalogue = fixture();
    const QColor orange(255, 128, 0);
    const auto plain = catalogue.image("search", 48);
    const auto tinted = catalogue.tintedImage("search", 48, orange);
    ASSERT_TRUE(plain && tinted);
    EXPECT_EQ(opaquePixels(*plain), opaquePixels(*tinted));
    bool sawFullAlpha = false;
    for (int y = 0; y < tinted->height(); ++y)
        for (int x = 0; x < tinted->width(); ++x) {
            const QColor c = tinted->pixelColor(x, y);
            if (c.alpha() == 255) {
                sawFullAlpha = true;
                EXPECT_EQ(c.rgb(), orange.rgb());
            }
        }
    EXPECT_TRUE(sawFullAlpha);
    EXPECT_FALSE(catalogue.tintedImage("no.such.symbol", 16, orange));
    // Tinted images are not cached; only the template is.
    EXPECT_EQ(catalogue.cachedCount(), 1);
}

TEST(QuaymarkIconCatalogueTest, PixmapAlwaysHasThePointSize)
{
    const auto catalogue = fixture();
    const QPixmap known = catalogue.pixmap("search", 20, Qt::black);
    const QPixmap unknown = catalogue.pixmap("no.such.symbol", 20, Qt::black);
    EXPECT_EQ(known.size(), QSize(20, 20));
    EXPECT_EQ(unknown.size(), QSize(20, 20));
    EXPECT_GT(opaquePixels(unknown.toImage()), 0); // the faint placeholder square
    EXPECT_LT(opaquePixels(unknown.toImage()), 20 * 20 / 2);
}

TEST(QuaymarkIconCatalogueTest, CacheIsBounded)
{
    QHash<QString, QString> table;
    for (int i = 0; i < QuaymarkIconCatalogue::kImageCacheLimit + 40; ++i)
        table.insert(QStringLiteral("icon-%1").arg(i), kStroked);
    QuaymarkIconCatalogue catalogue(table);
    for (int i = 0; i < QuaymarkIconCatalogue::kImageCacheLimit + 40; ++i) {
        ASSERT_TRUE(catalogue.image(QStringLiteral("icon-%1").arg(i), 8));
    }
    EXPECT_EQ(catalogue.cachedCount(), QuaymarkIconCatalogue::kImageCacheLimit);
    // An evicted icon renders again on request.
    EXPECT_TRUE(catalogue.image("icon-0", 8));
}

TEST(QuaymarkIconCatalogueTest, CacheKeysWriteTheShortestDecimal)
{
    EXPECT_EQ(QuaymarkIconCatalogue::cacheKey("search", 16), "search:16.0");
    EXPECT_EQ(QuaymarkIconCatalogue::cacheKey("search", 13.5), "search:13.5");
    EXPECT_EQ(QuaymarkIconCatalogue::cacheKey("search", 0.1), "search:0.1");
    EXPECT_EQ(QuaymarkIconCatalogue::cacheKey("search", 16, 2), "search:16.0@2.0x");
}

// Icons are drawn from the table's file as from the same definitions held.
TEST(QuaymarkIconCatalogueTest, DrawsFromItsTablesFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("icons.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("settings"), kStroked},
                                             {QStringLiteral("broken"), QStringLiteral("<svg this is not svg")}})
                       .toJson());
    }
    const QuaymarkIconCatalogue fromFile(JsonStringTable::fromFile(path));
    const QuaymarkIconCatalogue held({{"settings", kStroked}});
    const auto drawn = fromFile.image("gearshape", 16);
    const auto expected = held.image("gearshape", 16);
    ASSERT_TRUE(drawn && expected);
    EXPECT_EQ(*drawn, *expected);
    EXPECT_EQ(fromFile.iconCount(), 2);
    // A text of the file that does not render is no icon.
    EXPECT_FALSE(fromFile.image("broken", 16));
}

TEST(QuaymarkIconsShippedTableTest, HoldsEveryAliasTargetAndRendersIt)
{
    const auto& catalogue = QuaymarkIcons::catalogue();
    ASSERT_GT(catalogue.iconCount(), 0) << "LucideIcons.json is missing: run scripts/bootstrap and rebuild";
    QStringList missing;
    for (const QString& icon : QuaymarkIconCatalogue::aliases())
        if (!catalogue.hasIcon(icon))
            missing << icon;
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u',').toStdString();
    EXPECT_TRUE(catalogue.hasIcon("square-pen"));
    EXPECT_EQ(QuaymarkIconCatalogue::aliases().size(), 250);
    for (const char* name : {"magnifyingglass", "gearshape", "xmark", "app", "lock.fill", "trash", "folder"}) {
        const auto image = QuaymarkIcons::image(name, 16);
        ASSERT_TRUE(image) << name;
        EXPECT_GT(opaquePixels(*image), 10) << name;
    }
    EXPECT_FALSE(QuaymarkIcons::chatGPTNewChatImage().isNull());
    EXPECT_EQ(QuaymarkIcons::chatGPTNewChatImage().deviceIndependentSize(), QSizeF(16, 16));
}

TEST(QuaymarkSymbolViewTest, DrawsInItsColourAtItsSize)
{
    QuaymarkSymbolView view("magnifyingglass", 18);
    EXPECT_EQ(view.sizeHint(), QSize(18, 18));
    view.resize(view.sizeHint());
    view.setColor(QuaymarkThemeColor::plain(QColor(0, 200, 0)));
    QImage canvas(18, 18, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    view.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    bool green = false;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x)
            green |= canvas.pixelColor(x, y).alpha() == 255 && canvas.pixelColor(x, y).green() == 200;
    EXPECT_TRUE(green);
    EXPECT_EQ(view.effectiveColor(), QColor(0, 200, 0));
    view.setColor(std::nullopt);
    EXPECT_EQ(view.effectiveColor(), view.palette().color(QPalette::WindowText));
}

} // namespace
