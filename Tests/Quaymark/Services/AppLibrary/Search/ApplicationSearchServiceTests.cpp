#include "Services/AppLibrary/Search/ApplicationSearchService.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchText.hpp"

#include <gtest/gtest.h>

#include <QLocale>

#include <optional>

using namespace quaymark;
using namespace quaymark::ApplicationSearchService;

namespace {

struct SearchApp {
    QString name;
    QString desktopID; // bundle identifier and file name of the entry
    QStringList searchNames;
};

LaunchpadAppInfo searchApp(const SearchApp& fields)
{
    LaunchpadAppInfo app;
    const QString id = fields.desktopID.isEmpty() ? fields.name.toLower().remove(QLatin1Char(' ')) : fields.desktopID;
    app.id = QStringLiteral("bundle:") + id;
    app.name = fields.name;
    app.bundleIdentifier = id;
    app.appURL = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/") + id + QStringLiteral(".desktop"));
    app.searchNames = fields.searchNames;
    return app;
}

QList<LaunchpadAppInfo> searchApps(std::initializer_list<SearchApp> rows)
{
    QList<LaunchpadAppInfo> apps;
    for (const SearchApp& fields : rows)
        apps.append(searchApp(fields));
    return apps;
}

QStringList namesOf(const QList<Match>& matches)
{
    QStringList names;
    for (const Match& match : matches)
        names.append(match.app.name);
    return names;
}

class EnglishLocale : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

using ApplicationSearch = EnglishLocale;

struct ScoreCase {
    const char* name;
    QList<LaunchpadAppInfo> apps;
    QMap<QString, QString> aliases; // by application name
    QString query;
    QStringList ranked; // names, best first
    std::optional<double> firstScore;
};

} // namespace

TEST_F(ApplicationSearch, ScoresTheRulesOfTheTable)
{
    const ScoreCase cases[] = {
        {"an exact alias scores 0, before the exact name", searchApps({{QStringLiteral("Web")}, {QStringLiteral("Browser")}}),
         {{QStringLiteral("Browser"), QStringLiteral("web")}}, QStringLiteral("Web"),
         {QStringLiteral("Browser"), QStringLiteral("Web")}, 0.0},
        {"an alias token", searchApps({{QStringLiteral("WeChat")}}), {{QStringLiteral("WeChat"), QStringLiteral("wx friends chat")}},
         QStringLiteral("wx"), {QStringLiteral("WeChat")}, 0.005},
        {"an exact display name", searchApps({{QStringLiteral("Firefox")}}), {}, QStringLiteral("firefox"),
         {QStringLiteral("Firefox")}, 0.04},
        {"an exact alternate name", searchApps({{QStringLiteral("Files"), {}, {QStringLiteral("Nautilus")}}}), {},
         QStringLiteral("nautilus"), {QStringLiteral("Files")}, 0.05},
        {"a name prefix", searchApps({{QStringLiteral("Firefox")}}), {}, QStringLiteral("fire"), {QStringLiteral("Firefox")}, 0.05},
        {"a token prefix", searchApps({{QStringLiteral("Visual Studio Code")}}), {}, QStringLiteral("stu"),
         {QStringLiteral("Visual Studio Code")}, 0.055},
        {"equal initials", searchApps({{QStringLiteral("Visual Studio Code")}}), {}, QStringLiteral("vsc"),
         {QStringLiteral("Visual Studio Code")}, 0.06},
        {"an initials prefix", searchApps({{QStringLiteral("Visual Studio Code")}}), {}, QStringLiteral("vs"),
         {QStringLiteral("Visual Studio Code")}, 0.065},
        {"initials inside", searchApps({{QStringLiteral("Visual Studio Code")}}), {}, QStringLiteral("sc"),
         {QStringLiteral("Visual Studio Code")}, 0.07},
        {"a subsequence of the initials", searchApps({{QStringLiteral("Visual Studio Code")}}), {}, QStringLiteral("vc"),
         {QStringLiteral("Visual Studio Code")}, 0.073},
        {"a subsequence of a name token", searchApps({{QStringLiteral("Firefox")}, {QStringLiteral("Browser")}}),
         {{QStringLiteral("Browser"), QStringLiteral("Firefox")}}, QStringLiteral("fx"), {QStringLiteral("Firefox")}, 0.075},
        {"a substring of a longer query", searchApps({{QStringLiteral("Thunderbird")}}), {}, QStringLiteral("derbi"),
         {QStringLiteral("Thunderbird")}, 0.08},
        {"three characters never reach the bundle identifier", searchApps({{QStringLiteral("Editor"), QStringLiteral("org.kde.kate")}}),
         {}, QStringLiteral("kat"), {}, std::nullopt},
        {"four characters do", searchApps({{QStringLiteral("Editor"), QStringLiteral("org.kde.kate")}}), {}, QStringLiteral("kate"),
         {QStringLiteral("Editor")}, 0.185},
        {"a digit turns the initials subsequence off", searchApps({{QStringLiteral("Vim Super Code 2")}}), {},
         QStringLiteral("vc2"), {}, std::nullopt},
        {"the initials subsequence never reaches the bundle identifier",
         searchApps({{QStringLiteral("Zed"), QStringLiteral("org.example.alpha.beta.gamma")}}), {}, QStringLiteral("oabg"), {},
         std::nullopt},
        {"but does reach a name of the same words",
         searchApps({{QStringLiteral("Org Example Alpha Beta Gamma"), QStringLiteral("zed")}}), {}, QStringLiteral("oabg"),
         {QStringLiteral("Org Example Alpha Beta Gamma")}, 0.073},
        {"pinyin initials of the name", searchApps({{QStringLiteral("长乐")}}), {}, QStringLiteral("zl"), {QStringLiteral("长乐")}, 0.07},
        {"the other reading of a polyphonic character", searchApps({{QStringLiteral("长乐")}}), {}, QStringLiteral("cy"),
         {QStringLiteral("长乐")}, 0.07},
        {"pinyin of the name, one space short", searchApps({{QStringLiteral("微信")}}), {}, QStringLiteral("weixin"),
         {QStringLiteral("微信")}, 0.04 + 0.025 + 0.08 + 1.0 / 6.0},
        {"a pinyin syllable", searchApps({{QStringLiteral("微信")}}), {}, QStringLiteral("xin"), {QStringLiteral("微信")}, 0.07},
        {"a Chinese alternate name", searchApps({{QStringLiteral("WeChat"), {}, {QStringLiteral("微信")}}}), {},
         QStringLiteral("微信"), {QStringLiteral("WeChat")}, 0.05},
        {"ties by name in numeric order", searchApps({{QStringLiteral("App 10")}, {QStringLiteral("App 2")}}), {},
         QStringLiteral("app"), {QStringLiteral("App 2"), QStringLiteral("App 10")}, 0.045},
    };
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, QString> aliases;
        for (const LaunchpadAppInfo& app : c.apps)
            if (c.aliases.contains(app.name))
                aliases.insert(app.id, c.aliases.value(app.name));
        const QList<Match> matches = makeIndex(c.apps, aliases).rankedMatches(c.query);
        EXPECT_EQ(namesOf(matches), c.ranked);
        if (c.firstScore && !matches.isEmpty()) {
            EXPECT_NEAR(matches.front().score, *c.firstScore, 1e-9);
        }
    }
}

TEST_F(ApplicationSearch, ApproximateMatchesNeedFourPlainLetters)
{
    const Index index = makeIndex(searchApps({{QStringLiteral("Thunderbird")}, {QStringLiteral("Terminal")}}), {});
    const QList<Match> typo = index.rankedMatches(QStringLiteral("thundrbird"));
    ASSERT_EQ(namesOf(typo), QStringList{QStringLiteral("Thunderbird")});
    EXPECT_NEAR(typo.front().score, 0.04 + 0.08 + 0.1, 1e-9);
    EXPECT_GE(typo.front().score, 0.12);
    EXPECT_LE(typo.front().score, 0.55);
    // One wrong letter in four is within the threshold; in three letters there is no matcher.
    const QList<Match> wrongLetter = index.rankedMatches(QStringLiteral("tgun"));
    ASSERT_EQ(namesOf(wrongLetter), QStringList{QStringLiteral("Thunderbird")});
    EXPECT_NEAR(wrongLetter.front().score, 0.04 + 0.08 + 0.25, 1e-9);
    EXPECT_TRUE(index.rankedMatches(QStringLiteral("tgu")).isEmpty());
    // A digit turns the matcher off.
    EXPECT_TRUE(index.rankedMatches(QStringLiteral("thundrbird2")).isEmpty());
    // Approximate matches never come from the bundle identifier or file name.
    const Index byIdentifier = makeIndex(searchApps({{QStringLiteral("Mail"), QStringLiteral("org.mozilla.thunderbird")}}), {});
    EXPECT_TRUE(byIdentifier.rankedMatches(QStringLiteral("thundrbird")).isEmpty());
    EXPECT_EQ(byIdentifier.rankedMatches(QStringLiteral("thunderbird")).size(), 1);
    // Entries sharing an alternate name both match it approximately, with the same score.
    const Index shared = makeIndex(searchApps({{QStringLiteral("Gedit"), {}, {QStringLiteral("Text Editor")}},
                                               {QStringLiteral("Kate"), {}, {QStringLiteral("Text Editor")}}}),
                                   {});
    const QList<Match> both = shared.rankedMatches(QStringLiteral("texteditr"));
    ASSERT_EQ(namesOf(both), (QStringList{QStringLiteral("Gedit"), QStringLiteral("Kate")}));
    EXPECT_EQ(both.at(0).score, both.at(1).score);
    EXPECT_GT(both.at(0).score, 0.13);
}

TEST_F(ApplicationSearch, EmptyQueriesListEverythingInIndexOrderAndEmptyIndexesNothing)
{
    const QList<LaunchpadAppInfo> apps = searchApps({{QStringLiteral("Zeta")}, {QStringLiteral("Alpha")}});
    const Index index = makeIndex(apps, {});
    EXPECT_EQ(index.search(QString()), apps);
    EXPECT_EQ(index.search(QStringLiteral(" \n\t ")), apps);
    EXPECT_TRUE(Index::empty().search(QStringLiteral("a")).isEmpty());
    EXPECT_TRUE(Index::empty().search(QString()).isEmpty());
    EXPECT_TRUE(makeIndex({}, {}).search(QStringLiteral("zeta")).isEmpty());
    EXPECT_EQ(index.search(QStringLiteral("ZETA")), QList<LaunchpadAppInfo>{apps.front()});
}

TEST_F(ApplicationSearch, BuildsKeysFromAliasesNamesAndIdentifiers)
{
    LaunchpadAppInfo app = searchApp({QStringLiteral("Firefox"), QStringLiteral("org.mozilla.firefox"),
                                      {QStringLiteral(" Web Browser "), QStringLiteral(""), QStringLiteral("web browser")}});
    const QMap<QString, QString> aliases{{app.id, QStringLiteral("  ")}};
    const Index index = makeIndex({app}, aliases);
    ASSERT_EQ(index.size(), 1);
    const Entry entry = index.entry(0);
    EXPECT_TRUE(entry.aliasKeys.isEmpty()); // white space only
    // A Latin name has no transliteration or pinyin keys.
    ASSERT_EQ(entry.nameKeys.size(), 1);
    EXPECT_EQ(entry.nameKeys.front().text, QStringLiteral("firefox"));
    // The same alternate name twice gives one key.
    ASSERT_EQ(entry.alternateNameKeys.size(), 1);
    EXPECT_EQ(entry.alternateNameKeys.front().tokens, (QStringList{QStringLiteral("web"), QStringLiteral("browser")}));
    EXPECT_EQ(entry.alternateNameKeys.front().initials, QStringLiteral("wb"));
    // Identifier and file name, kept both although equal.
    ASSERT_EQ(entry.longAuxiliaryKeys.size(), 2);
    EXPECT_EQ(entry.longAuxiliaryKeys.at(0), entry.longAuxiliaryKeys.at(1));
    EXPECT_EQ(entry.longAuxiliaryKeys.at(0).kind, SearchKey::Kind::auxiliary);
}

TEST_F(ApplicationSearch, ChineseNamesGetTransliterationAndPinyinInitialKeys)
{
    const QList<SearchKey> keys = SearchKey::keys(QStringLiteral("长乐"), SearchKey::Kind::displayName, 0);
    QStringList pinyinKeys;
    for (const SearchKey& key : keys) {
        if (key.penalty == 0.03) {
            pinyinKeys.append(key.text);
            EXPECT_EQ(key.tokens, QStringList{key.text});
            EXPECT_EQ(key.initials, key.text);
        }
    }
    EXPECT_EQ(pinyinKeys, (QStringList{QStringLiteral("cl"), QStringLiteral("cy"), QStringLiteral("zl"), QStringLiteral("zy")}));
    ASSERT_GE(keys.size(), 2);
    EXPECT_EQ(keys.at(0).text, QStringLiteral("长乐"));
    EXPECT_EQ(keys.at(1).penalty, 0.025);
    EXPECT_EQ(keys.at(1).tokens.size(), 2);
    // Auxiliary texts get neither.
    EXPECT_EQ(SearchKey::keys(QStringLiteral("长乐"), SearchKey::Kind::auxiliary, 0).size(), 1);
}

TEST_F(ApplicationSearch, PolyphonicCharactersMatchEveryReading)
{
    const Index index = makeIndex(searchApps({{QStringLiteral("银行助手")}, {QStringLiteral("重庆地图")}, {QStringLiteral("音乐")}}), {});
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("yhzs"), QStringLiteral("银行助手")}, {QStringLiteral("yxzs"), QStringLiteral("银行助手")},
        {QStringLiteral("cqdt"), QStringLiteral("重庆地图")}, {QStringLiteral("zqdt"), QStringLiteral("重庆地图")},
        {QStringLiteral("yy"), QStringLiteral("音乐")},       {QStringLiteral("yl"), QStringLiteral("音乐")},
    };
    for (const auto& [query, name] : cases) {
        const QList<Match> matches = index.rankedMatches(query);
        ASSERT_FALSE(matches.isEmpty()) << query.toStdString();
        EXPECT_EQ(matches.front().app.name, name) << query.toStdString();
        EXPECT_NEAR(matches.front().score, 0.07, 1e-9) << query.toStdString();
    }
}

TEST_F(ApplicationSearch, TypedInitialsPutTheirApplicationFirst)
{
    const Index index = makeIndex(searchApps({{QStringLiteral("GNU Image Manipulation Program")},
                                              {QStringLiteral("Gimp Helper")},
                                              {QStringLiteral("Image Viewer")},
                                              {QStringLiteral("Gnome Maps")}}),
                                  {});
    const QList<LaunchpadAppInfo> found = index.search(QStringLiteral("gimp"));
    ASSERT_GE(found.size(), 2);
    // "Gimp Helper" matches by a token (0.045), the program by its initials (0.06).
    EXPECT_EQ(found.at(0).name, QStringLiteral("Gimp Helper"));
    EXPECT_EQ(found.at(1).name, QStringLiteral("GNU Image Manipulation Program"));
    EXPECT_EQ(index.search(QStringLiteral("gim")).front().name, QStringLiteral("Gimp Helper"));
    EXPECT_EQ(index.search(QStringLiteral("gm")).front().name, QStringLiteral("Gnome Maps"));
}
