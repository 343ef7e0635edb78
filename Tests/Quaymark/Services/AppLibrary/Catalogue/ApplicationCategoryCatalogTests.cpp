// Application categories: the normalisation of a declared type, the 21 known ids and the table
// from freedesktop categories.
#include "Services/AppLibrary/Catalogue/ApplicationCategoryCatalog.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

TEST(ApplicationCategoryCatalog, DeclaredTypesNormaliseToKnownIdsOrTheFallback)
{
    struct Case {
        std::optional<QString> declared;
        QString id;
    };
    const Case cases[] = {
        {QStringLiteral("public.app-category.developer-tools"), QStringLiteral("developer-tools")},
        {QStringLiteral("  PUBLIC.APP-CATEGORY.GAMES\n"), QStringLiteral("games")},
        {QStringLiteral("public.app-category.healthcare-fitness"), QStringLiteral("healthcare-fitness")},
        {QStringLiteral("Productivity"), QStringLiteral("productivity")},
        {QStringLiteral("public.app-category.puzzle-games"), QStringLiteral("other")},
        {QStringLiteral("public.app-category."), QStringLiteral("other")},
        {QStringLiteral("public.app-category"), QStringLiteral("other")},
        {QStringLiteral("   "), QStringLiteral("other")},
        {QString(), QStringLiteral("other")},
        {std::nullopt, QStringLiteral("other")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplicationCategoryCatalog::category(c.declared).id, c.id) << qPrintable(c.declared.value_or(QStringLiteral("<none>")));
    EXPECT_EQ(ApplicationCategoryCatalog::normalizedID(QStringLiteral("public.app-category.puzzle-games")), QStringLiteral("puzzle-games"));
    EXPECT_EQ(ApplicationCategoryCatalog::normalizedID(QStringLiteral("public.app-category.")), std::nullopt);
}

TEST(ApplicationCategoryCatalog, TitlesComeFromTheTextKeysIncludingTheFourThatDoNotFollowTheirIds)
{
    ASSERT_EQ(ApplicationCategoryCatalog::knownIDs().size(), 21);
    EXPECT_FALSE(ApplicationCategoryCatalog::titlesByID().contains(QStringLiteral("other")));
    const std::pair<const char*, const char*> irregular[] = {
        {"developer-tools", "application.category.developerTools"},
        {"graphics-design", "application.category.graphicsDesign"},
        {"healthcare-fitness", "application.category.healthFitness"},
        {"social-networking", "application.category.social"},
    };
    // The table's own text for the key: a key typed wrong would give the marker here.
    for (const auto& [id, key] : irregular)
        EXPECT_EQ(ApplicationCategoryCatalog::titlesByID().value(QString::fromLatin1(id)),
                  QuaymarkL10n::string(QString::fromLatin1(key), QStringLiteral("<missing>")))
            << id;
    EXPECT_EQ(ApplicationCategoryCatalog::fallback().title,
              QuaymarkL10n::string(QStringLiteral("application.category.other"), QStringLiteral("<missing>")));
    if (QuaymarkL10n::table().language() == QuaymarkLanguage::english) {
        EXPECT_EQ(ApplicationCategoryCatalog::category(QStringLiteral("public.app-category.developer-tools")).title,
                  QStringLiteral("Developer Tools"));
        EXPECT_EQ(ApplicationCategoryCatalog::category(QStringLiteral("public.app-category.healthcare-fitness")).title,
                  QStringLiteral("Health & Fitness"));
    }
    EXPECT_NE(LaunchpadAppCategory({QStringLiteral("games"), QStringLiteral("Games")}),
              LaunchpadAppCategory({QStringLiteral("games"), QStringLiteral("Spiele")}));
}

TEST(ApplicationCategoryCatalog, DesktopCategoriesMapThroughOneTableWhoseFirstMatchingRowDecides)
{
    struct Case {
        QStringList categories;
        QString id;
    };
    const Case cases[] = {
        {{QStringLiteral("Development"), QStringLiteral("IDE")}, QStringLiteral("developer-tools")},
        {{QStringLiteral("AudioVideo"), QStringLiteral("Audio"), QStringLiteral("Player"), QStringLiteral("Music")}, QStringLiteral("music")},
        {{QStringLiteral("AudioVideo"), QStringLiteral("Player")}, QStringLiteral("video")},
        {{QStringLiteral("Graphics"), QStringLiteral("Photography")}, QStringLiteral("photography")},
        {{QStringLiteral("Game"), QStringLiteral("ArcadeGame")}, QStringLiteral("games")},
        {{QStringLiteral("Network"), QStringLiteral("InstantMessaging")}, QStringLiteral("social-networking")},
        {{QStringLiteral("Office"), QStringLiteral("Finance")}, QStringLiteral("finance")},
        {{QStringLiteral("Utility"), QStringLiteral("Calculator")}, QStringLiteral("utilities")},
        {{QStringLiteral("development")}, QStringLiteral("other")}, // categories are case-sensitive
        {{QStringLiteral("X-Unknown")}, QStringLiteral("other")},
        {{}, QStringLiteral("other")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplicationCategoryCatalog::categoryForDesktopCategories(c.categories).id, c.id)
            << qPrintable(c.categories.join(u';'));
    // Every row leads to a known id.
    for (const auto& [desktopCategory, id] : ApplicationCategoryCatalog::desktopCategoryTable())
        EXPECT_TRUE(ApplicationCategoryCatalog::knownIDs().contains(id)) << qPrintable(desktopCategory);
}

} // namespace
} // namespace quaymark
