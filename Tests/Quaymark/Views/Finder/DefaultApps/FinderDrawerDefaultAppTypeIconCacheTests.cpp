#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppTypeIconCache.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using Cache = FinderDrawerDefaultAppTypeIconCache;
using Source = Cache::Icon::Source;

FinderDrawerDefaultAppType brandType(const char* id, const char* brand, QStringList extensions)
{
    return {QString::fromUtf8(id), QString::fromUtf8(id), FinderDrawerDefaultAppTypeIcon::brand(QString::fromUtf8(brand)), std::move(extensions), std::nullopt};
}

bool hasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

class TypeIconCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("Iconify/brand-icons"));
        write(R"({"icons":{"square":{"body":"<rect x='0' y='0' width='24' height='24' fill='#000'/>"},"broken":{"body":"<notsvg"}}})");
    }
    void write(const QByteArray& json)
    {
        QFile file(dir.filePath(QStringLiteral("Iconify/brand-icons/icons.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }
    QTemporaryDir dir;
};

TEST_F(TypeIconCacheTest, BrandGlyphsDrawElseTheFileTypeIconStandsIn)
{
    Cache cache(dir.path(), 1.0);
    struct Case {
        FinderDrawerDefaultAppType type;
        Source source;
    };
    for (const Case& c : {Case{brandType("a", "square", {"md"}), Source::brand}, Case{brandType("b", "missing", {"md"}), Source::fileType},
                          Case{brandType("c", "broken", {}), Source::fileType}}) {
        const Cache::Icon& icon = cache.icon(c.type);
        EXPECT_EQ(icon.source, c.source) << c.type.id.toStdString();
        EXPECT_EQ(icon.image.size(), QSize(18, 18)) << c.type.id.toStdString();
    }
    // The 24-point view box of an entry without sizes fills the whole 18-point image.
    const QImage square = cache.icon(brandType("a", "square", {})).image;
    EXPECT_TRUE(hasInk(square));
    EXPECT_GT(qAlpha(square.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(square.pixel(17, 17)), 0);
    EXPECT_TRUE(cache.icon(brandType("a", "square", {})).isTemplate);
}

TEST_F(TypeIconCacheTest, EachTypeIsMadeOnceAndTheSetReadOnce)
{
    Cache cache(dir.path(), 1.0);
    const FinderDrawerDefaultAppType type = brandType("a", "square", {"md"});
    const Cache::Icon* first = &cache.icon(type);
    const qint64 key = first->image.cacheKey();
    // The resource changes under the cache: nothing it handed out or decided changes.
    write(R"({"icons":{}})");
    EXPECT_EQ(cache.icon(type).image.cacheKey(), key);
    EXPECT_EQ(cache.icon(brandType("z", "square", {})).source, Source::brand) << "the set was read once";
    EXPECT_EQ(cache.count(), 2);
}

TEST_F(TypeIconCacheTest, AMissingSetLeavesEveryBrandToTheFileTypeIcon)
{
    Cache cache(QDir(dir.path()).filePath(QStringLiteral("nowhere")), 1.0);
    EXPECT_EQ(cache.brandIconSet(), nullptr);
    EXPECT_EQ(cache.icon(brandType("a", "square", {"md"})).source, Source::fileType);
}

} // namespace
} // namespace quaymark
