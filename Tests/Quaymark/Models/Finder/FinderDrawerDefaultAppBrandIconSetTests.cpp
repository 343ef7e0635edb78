#include "Models/Finder/FinderDrawerDefaultAppBrandIconSet.hpp"
#include "Services/Finder/FinderDrawerDefaultAppService.hpp"

#include <QDir>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using Set = FinderDrawerDefaultAppBrandIconSet;

TEST(BrandIconSet, DecodesTheIconifyFormAndRefusesWhatBreaksIt)
{
    struct Case {
        const char* name;
        QByteArray json;
        bool decodes;
        qsizetype icons;
    };
    const QList<Case> cases{
        {"plain", R"({"width":16,"height":16,"icons":{"a":{"body":"<path d='M0 0'/>"},"b":{"body":"","width":20}}})", true, 2},
        {"extra keys ignored", R"({"prefix":"x","info":{},"icons":{"a":{"body":"<g/>","hidden":true}}})", true, 1},
        {"empty icons", R"({"icons":{}})", true, 0},
        {"no icons", R"({"width":24})", false, 0},
        {"icons not an object", R"({"icons":[]})", false, 0},
        {"an entry without a body spoils the set", R"({"icons":{"a":{"body":"<g/>"},"b":{"width":3}}})", false, 0},
        {"a body that is no text", R"({"icons":{"a":{"body":7}}})", false, 0},
        {"not JSON", "icons", false, 0},
        {"an array", "[]", false, 0},
        {"too large", QByteArray(Set::maximumFileBytes + 1, ' '), false, 0},
    };
    for (const Case& c : cases) {
        const auto set = Set::decode(c.json);
        EXPECT_EQ(set.has_value(), c.decodes) << c.name;
        if (set) {
            EXPECT_EQ(set->icons.size(), c.icons) << c.name;
        }
    }
}

// Each bound holds at its value and refuses one past it.
TEST(BrandIconSet, BoundsHoldAtTheirValueAndOnePast)
{
    const auto withIcons = [](qsizetype count) {
        QByteArray json = R"({"icons":{)";
        for (qsizetype i = 0; i < count; ++i)
            json += (i ? "," : "") + QByteArray(R"("i)") + QByteArray::number(i) + R"(":{"body":"<g/>"})";
        return json + "}}";
    };
    const auto withBody = [](qsizetype bytes) { return R"({"icons":{"i":{"body":")" + QByteArray(bytes, 'g') + R"("}}})"; };
    const QByteArray small = R"({"icons":{"i":{"body":"<g/>"}}})";
    const auto ofSize = [&](qsizetype bytes) { return small + QByteArray(bytes - small.size(), ' '); };
    struct Case {
        const char* name;
        QByteArray json;
        bool decodes;
    };
    const Case cases[] = {
        {"largest file", ofSize(Set::maximumFileBytes), true},
        {"file one byte too large", ofSize(Set::maximumFileBytes + 1), false},
        {"most icons", withIcons(Set::maximumIcons), true},
        {"one icon too many", withIcons(Set::maximumIcons + 1), false},
        {"longest body", withBody(Set::maximumBodyBytes), true},
        {"body one byte too long", withBody(Set::maximumBodyBytes + 1), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Set::decode(c.json).has_value(), c.decodes) << c.name;

    for (const int extra : {0, 1}) {
        const QByteArray side = QByteArray::number(Set::maximumViewBoxSide + extra);
        const auto set = Set::decode(R"({"width":)" + side + R"(,"icons":{"i":{"body":"<g/>","height":)" + side + "}}}");
        ASSERT_TRUE(set.has_value());
        const int expected = extra ? Set::defaultViewBoxSide : Set::maximumViewBoxSide;
        EXPECT_EQ(set->viewBox(set->icons.value(QStringLiteral("i"))), QSize(expected, expected)) << "extra " << extra;
    }
}

TEST(BrandIconSet, ViewBoxesComeFromTheEntryThenTheSetThen24)
{
    struct Case {
        const char* json;
        QSize box;
    };
    for (const Case& c : {Case{R"({"icons":{"i":{"body":"<g/>"}}})", {24, 24}},
                          Case{R"({"width":16,"height":12,"icons":{"i":{"body":"<g/>"}}})", {16, 12}},
                          Case{R"({"width":16,"height":12,"icons":{"i":{"body":"<g/>","width":32}}})", {32, 12}},
                          Case{R"({"width":-5,"height":1e9,"icons":{"i":{"body":"<g/>","height":2.5}}})", {24, 24}}}) {
        const auto set = Set::decode(c.json);
        ASSERT_TRUE(set) << c.json;
        EXPECT_EQ(set->viewBox(set->icons.value(QStringLiteral("i"))), c.box) << c.json;
    }
}

TEST(BrandIconSet, TheDocumentWrapsTheBodyInARootOfItsViewBox)
{
    const auto set = Set::decode(R"({"icons":{"i":{"body":"<path d='M1 1'/>%1","width":10,"height":20}}})");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->document(QStringLiteral("i")),
              QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"20\" viewBox=\"0 0 10 20\"><path d='M1 1'/>%1</svg>"));
    EXPECT_FALSE(set->document(QStringLiteral("missing")));
}

TEST(BrandIconSet, LoadsFromTheBrandFolderElseTheTopOfTheResources)
{
    QTemporaryDir dir;
    const auto write = [&](const QString& relative, const QByteArray& bytes) {
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(relative)).path());
        QFile file(dir.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    EXPECT_FALSE(Set::load(dir.path()));
    write(QStringLiteral("icons.json"), R"({"icons":{"top":{"body":"<g/>"}}})");
    ASSERT_TRUE(Set::load(dir.path()));
    EXPECT_TRUE(Set::load(dir.path())->icons.contains(QStringLiteral("top")));
    write(QStringLiteral("Iconify/brand-icons/icons.json"), R"({"icons":{"brand":{"body":"<g/>"}}})");
    EXPECT_TRUE(Set::load(dir.path())->icons.contains(QStringLiteral("brand")));
}

TEST(BrandIconSet, TheShippedSetHasEveryBrandTheTypesName)
{
    const auto set = Set::load(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR));
    ASSERT_TRUE(set) << "Resources/Iconify/brand-icons/icons.json";
    int brands = 0;
    for (const FinderDrawerDefaultAppType& type : FinderDrawerDefaultAppService::commonTypes()) {
        if (type.icon.kind != FinderDrawerDefaultAppTypeIcon::Kind::brandIcon)
            continue;
        ++brands;
        EXPECT_TRUE(set->icons.contains(type.icon.name)) << type.icon.name.toStdString();
    }
    EXPECT_GT(brands, 0);
}

} // namespace
} // namespace quaymark
