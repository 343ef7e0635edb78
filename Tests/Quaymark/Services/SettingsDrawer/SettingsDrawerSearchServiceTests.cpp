// The settings drawer's search: the words, initials and pinyin initials of titles, the score of each
// kind of match, the auxiliary texts for longer queries and the fuzzy last resort.
#include "Services/SettingsDrawer/SettingsDrawerSearchService.hpp"

#include "Foundation/BitapMatcher.hpp"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

#include <optional>
#include <random>

namespace quaymark {
namespace {

using SettingsDrawerSearchService::Document;
using SettingsDrawerSearchService::Index;
using SettingsDrawerSearchService::Match;
using SettingsDrawerSearchService::SearchKey;
namespace SearchText = SettingsDrawerSearchService::SearchText;

Document tile(const QString& id, const QString& title, std::optional<QString> settingsID = {},
              std::optional<QString> prefPaneName = {})
{
    return Document{id, title, std::move(settingsID), std::move(prefPaneName)};
}

// The best score of the one document for the query; none when it does not match.
std::optional<double> scoreOf(const Document& document, const QString& query)
{
    const QList<Match> matches = Index({document}).matches(query);
    if (matches.isEmpty())
        return std::nullopt;
    return matches.front().score;
}

QStringList ids(const QList<Document>& documents)
{
    QStringList result;
    for (const Document& document : documents)
        result.append(document.id);
    return result;
}

// A tile of each title answers its query with exactly the score.
struct ScoreRow {
    const char* step;
    QString title;
    QString query;
    double score;
};
template <std::size_t N>
void expectScores(const ScoreRow (&rows)[N])
{
    for (const ScoreRow& row : rows) {
        SCOPED_TRACE(row.step);
        const std::optional<double> score = scoreOf(tile(QStringLiteral("x"), row.title), row.query);
        ASSERT_TRUE(score);
        EXPECT_DOUBLE_EQ(*score, row.score);
    }
}

TEST(SettingsDrawerSearchTextTest, TokensSplitAtSeparatorsCamelCaseDigitsAndChineseCharacters)
{
    struct Row {
        QString text;
        QStringList tokens;
        QString initials;
    };
    const Row rows[] = {
        {QStringLiteral("Wi-Fi"), {"wi", "fi"}, "wf"},
        {QStringLiteral("iCloud"), {"i", "cloud"}, "ic"},
        {QStringLiteral("AirPlay2"), {"air", "play", "2"}, "ap2"},
        {QStringLiteral("URLs"), {"urls"}, "u"},
        {QStringLiteral("Night Shift"), {"night", "shift"}, "ns"},
        {QStringLiteral("Crème Brûlée"), {"creme", "brulee"}, "cb"},
        {QStringLiteral("10GB"), {"10", "gb"}, "1g"},
        {QString::fromUtf8("蓝牙"), {QString::fromUtf8("蓝"), QString::fromUtf8("牙")}, QString::fromUtf8("蓝牙")},
        {QString::fromUtf8("Mac键盘"), {"mac", QString::fromUtf8("键"), QString::fromUtf8("盘")}, QString::fromUtf8("m键盘")},
        {QStringLiteral("  --  "), {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        const QStringList tokens = SearchText::tokens(row.text);
        EXPECT_EQ(tokens, row.tokens);
        EXPECT_EQ(SearchText::initials(tokens), row.initials);
    }
}

// The shorter way for ASCII gives the tokens of the clusters and the full folding: every printable
// ASCII character and CR LF, in random texts short and long, and titles of the catalogue's shape.
TEST(SettingsDrawerSearchTextTest, AsciiTokensAreThoseOfTheGeneralWay)
{
    QString alphabet;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        alphabet += QChar(c);
    alphabet += QStringLiteral("\r\n\tAaZz09");
    std::mt19937 random(11);
    QStringList texts{QStringLiteral("Wi-Fi"), QStringLiteral("AirPlay2 & Handoff"), QStringLiteral("com.apple.Bluetooth-Settings.extension"),
                      QStringLiteral("iCloudDrive10GB"), QStringLiteral("ABCDef"), QStringLiteral("a1b2C3"), QStringLiteral("\r\n"), QString()};
    for (int i = 0; i < 5000; ++i) {
        QString text;
        const int length = int(random() % (i % 10 == 0 ? 200 : 24));
        for (int k = 0; k < length; ++k)
            text += alphabet[qsizetype(random() % quint32(alphabet.size()))];
        texts << text;
    }
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(SearchText::tokens(text), SearchText::tokensOfClusters(text));
    }
}

// The join of plain ASCII words is its own normal form, and its tokens are the words of one kind
// merged: as the general way cuts and folds it, for random texts; other words have none.
TEST(SettingsDrawerSearchTextTest, JoinedAsciiTokensAreThoseOfTheGeneralWay)
{
    QString alphabet;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        alphabet += QChar(c);
    std::mt19937 random(17);
    QStringList texts{QStringLiteral("Wi-Fi Night Shift"), QStringLiteral("com.example.settings.Pane12-Settings.extension"),
                      QStringLiteral("10 20GB 3"), QStringLiteral("a1b2C3"), QStringLiteral("tile.4999"), QStringLiteral("x")};
    for (int i = 0; i < 3000; ++i) {
        QString text;
        const int length = int(random() % 40);
        for (int k = 0; k < length; ++k)
            text += alphabet[qsizetype(random() % quint32(alphabet.size()))];
        texts << text;
    }
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QStringList tokens = SearchText::tokens(text);
        const QString joined = tokens.join(QString());
        const std::optional<QStringList> merged = SearchText::joinedTokens(tokens, joined);
        ASSERT_TRUE(merged.has_value());
        EXPECT_EQ(*merged, SearchText::tokens(joined));
        EXPECT_EQ(SearchText::normalForm(joined), joined);
    }
    for (const QStringList& tokens : {QStringList{QString::fromUtf8("crème"), "brulee"}, QStringList{"mac", QString::fromUtf8("键")},
                                      QStringList{"Upper"}, QStringList{"a1"}, QStringList{""}}) {
        SCOPED_TRACE(tokens.join(',').toStdString());
        EXPECT_FALSE(SearchText::joinedTokens(tokens, tokens.join(QString())).has_value());
    }
}

TEST(SettingsDrawerSearchTextTest, PinyinInitialsTakeEveryReadingOfThePolyphonicCharacters)
{
    struct Row {
        QString text;
        QStringList candidates;
    };
    const Row rows[] = {
        // One reading each, through the transform.
        {QString::fromUtf8("蓝牙"), {"ly"}},
        // 行 is read x and h; 长 c and z; 调 d and t.
        {QString::fromUtf8("银行"), {"yh", "yx"}},
        {QString::fromUtf8("长调"), {"cd", "ct", "zd", "zt"}},
        // Latin letters are skipped; no Chinese, no candidates.
        {QString::fromUtf8("Wi-Fi 乐"), {"l", "y"}},
        {QStringLiteral("Bluetooth"), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(SearchText::pinyinInitialCandidates(row.text), row.candidates);
    }
    EXPECT_EQ(SearchText::commonPolyphonicInitials().size(), 15);

    // Six characters of two readings each would make 64 strings: 32 are kept, each one initial per character.
    const QStringList capped = SearchText::pinyinInitialCandidates(QString::fromUtf8("长重藏朝传调"));
    ASSERT_EQ(capped.size(), SearchText::kMaximumPinyinCandidates);
    for (const QString& candidate : capped) {
        EXPECT_EQ(candidate.size(), 6) << candidate.toStdString();
    }
}

TEST(SettingsDrawerSearchTest, EachKindOfMatchHasItsScore)
{
    BitapMatcher matcher(BitapMatcher::Options{0, 100, 0.4, 64, false});
    matcher.prepare(QStringLiteral("bluetoth"));
    const std::optional<double> fuzzy = matcher.search(QStringLiteral("bluetooth"));
    ASSERT_TRUE(fuzzy);
    matcher.prepare(QStringLiteral("bluetoqth"));
    const std::optional<double> fuzzyWithStranger = matcher.search(QStringLiteral("bluetooth"));
    ASSERT_TRUE(fuzzyWithStranger);

    const ScoreRow rows[] = {
        {"1 the whole title", QStringLiteral("Bluetooth"), QStringLiteral("bluetooth"), 0},
        {"2 a whole word", QStringLiteral("Wi-Fi"), QStringLiteral("fi"), 0.005},
        {"3 the title's start", QStringLiteral("Bluetooth"), QStringLiteral("blue"), 0.01},
        {"4 a word's start", QStringLiteral("Night Shift"), QStringLiteral("shi"), 0.015},
        {"5 the initials", QStringLiteral("Night Shift"), QStringLiteral("ns"), 0.02},
        {"6 the initials' start", QStringLiteral("Do Not Disturb"), QStringLiteral("dn"), 0.025},
        {"7 within the initials", QStringLiteral("Do Not Disturb"), QStringLiteral("nd"), 0.03},
        {"8 spread over the initials", QStringLiteral("Do Not Disturb"), QStringLiteral("dd"), 0.033},
        {"9 spread over a word from its start", QStringLiteral("Bluetooth"), QStringLiteral("blt"), 0.035},
        {"10 within the title", QStringLiteral("Bluetooth"), QStringLiteral("tooth"), 0.04},
        {"11 close to the title", QStringLiteral("Bluetooth"), QStringLiteral("bluetoth"), 0.08 + *fuzzy},
        {"11 close, with a letter the title lacks", QStringLiteral("Bluetooth"), QStringLiteral("bluetoqth"), 0.08 + *fuzzyWithStranger},
        // The compact key (words joined) costs 0.01 more than the plain one.
        {"compact key", QStringLiteral("Wi-Fi"), QStringLiteral("wifi"), 0.01},
    };
    expectScores(rows);
}

// ASCII titles of each shape the index cuts without the general text functions: blanks around and
// between words, camel case and digits, words of one kind merged in the compact key, no word.
TEST(SettingsDrawerSearchTest, AsciiTitlesOfEveryShapeKeepTheirScores)
{
    const ScoreRow rows[] = {
        {"blanks around a title trimmed", QStringLiteral("  Night\tShift \n"), QStringLiteral("night\tshift"), 0},
        {"blanks around and between words, the words joined", QStringLiteral("  Night\tShift \n"), QStringLiteral("nightshift"), 0.01},
        {"a word cut at camel case", QStringLiteral("iPhone12Pro"), QStringLiteral("pro"), 0.005},
        {"a run of digits is a word", QStringLiteral("iPhone12Pro"), QStringLiteral("12"), 0.005},
        {"upper-case initials", QStringLiteral("USB Port"), QStringLiteral("up"), 0.02},
        {"initials over letters and digits", QStringLiteral("Wi-Fi 6E"), QStringLiteral("6e"), 0.03},
        // Its compact key's words are "wifi", "6" and "e": the query is one of them.
        {"letters merged in the compact key", QStringLiteral("Wi-Fi 6E"), QStringLiteral("wifi"), 0.015},
        {"a title of no word", QStringLiteral("---"), QStringLiteral("---"), 0},
    };
    expectScores(rows);
}

// Queries of four characters or more reach each test before the fuzzy matcher too, whether or not
// the title's text holds the query's neighbouring pairs (the initials' tests do without them).
TEST(SettingsDrawerSearchTest, LongerQueriesReachEveryTestBeforeTheFuzzyMatcher)
{
    const ScoreRow rows[] = {
        {"2 a whole word", QStringLiteral("Night Shift"), QStringLiteral("shift"), 0.005},
        {"4 a word's start", QStringLiteral("Night Shift"), QStringLiteral("shif"), 0.015},
        {"5 the initials", QStringLiteral("Do Not Disturb Me"), QStringLiteral("dndm"), 0.02},
        {"6 the initials' start", QStringLiteral("Do Not Disturb Me Now"), QStringLiteral("dndm"), 0.025},
        {"7 within the initials", QStringLiteral("Do Not Disturb Me Now"), QStringLiteral("ndmn"), 0.03},
        {"8 spread over the initials", QStringLiteral("Do Not Disturb Me Now"), QStringLiteral("ddmn"), 0.033},
        {"10 within the title, across words", QStringLiteral("Dark Mode"), QStringLiteral("rk mo"), 0.04},
        {"10 within the compact key", QStringLiteral("Dark Mode"), QStringLiteral("rkmo"), 0.05},
    };
    expectScores(rows);
    // A pane name holding the query answers it behind the titles (0.18 + 0.04).
    const std::optional<double> pane = scoreOf(tile(QStringLiteral("x"), QStringLiteral("Sound"), std::nullopt,
                                                    QStringLiteral("KeyboardPref")), QStringLiteral("boardp"));
    ASSERT_TRUE(pane);
    EXPECT_DOUBLE_EQ(*pane, 0.22);
}

TEST(SettingsDrawerSearchTest, QueriesThatDoNotMatch)
{
    struct Row {
        const char* why;
        QString title;
        QString query;
    };
    const Row rows[] = {
        {"a word's letters in order, but not from its start", QStringLiteral("Bluetooth"), QStringLiteral("lbt")},
        {"a space makes the query other than plain Latin", QStringLiteral("Bluetooth"), QStringLiteral("b t")},
        {"a digit keeps the fuzzy matcher away", QStringLiteral("Bluetooth"), QStringLiteral("bluetoth2")},
        {"beyond the fuzzy threshold", QStringLiteral("Bluetooth"), QStringLiteral("bxuxtxoxh")},
        {"a short query never reaches within the title", QStringLiteral("Bluetooth"), QStringLiteral("oot")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_FALSE(scoreOf(tile(QStringLiteral("x"), row.title), row.query));
    }
}

TEST(SettingsDrawerSearchTest, CaseSpacesAndAccentsDoNotChangeTheScore)
{
    const Document wifi = tile(QStringLiteral("wifi"), QStringLiteral("Wi-Fi"));
    for (const QString& query : {QStringLiteral("WIFI"), QStringLiteral(" wifi "), QStringLiteral("wifi\n")}) {
        SCOPED_TRACE(query.toStdString());
        EXPECT_EQ(scoreOf(wifi, query), std::optional<double>(0.01));
    }
    const Document accented = tile(QStringLiteral("cafe"), QString::fromUtf8("Café Crème"));
    const Document plain = tile(QStringLiteral("cafe"), QStringLiteral("Cafe Creme"));
    for (const QString& query : {QStringLiteral("cafe"), QString::fromUtf8("CAFÉ"), QStringLiteral("cc"), QStringLiteral("creme")}) {
        SCOPED_TRACE(query.toStdString());
        ASSERT_TRUE(scoreOf(plain, query));
        EXPECT_EQ(scoreOf(accented, query), scoreOf(plain, query));
    }
}

TEST(SettingsDrawerSearchTest, IdentifiersAndPaneNamesAnswerOnlyLongerQueriesAndAlwaysBehindTitles)
{
    const Document keyboard = tile(QStringLiteral("keyboard-settings"), QStringLiteral("Typing"),
                                   QStringLiteral("com.example.Keyboard-Settings.extension"), QStringLiteral("  Keys  "));
    // Four characters and more: a word of the identifier, at 0.18 behind the same match on a title.
    EXPECT_EQ(scoreOf(keyboard, QStringLiteral("keyboard")), std::optional<double>(0.18 + 0.005));
    EXPECT_EQ(scoreOf(keyboard, QStringLiteral("keys")), std::optional<double>(0.18 + 0.0)) << "the trimmed pane name";
    EXPECT_EQ(scoreOf(keyboard, QStringLiteral("example")), std::optional<double>(0.18 + 0.005));
    // Shorter queries see the title only.
    EXPECT_FALSE(scoreOf(keyboard, QStringLiteral("key")));
    EXPECT_FALSE(scoreOf(keyboard, QStringLiteral("com")));
    EXPECT_EQ(scoreOf(keyboard, QStringLiteral("typ")), std::optional<double>(0.01));
}

TEST(SettingsDrawerSearchTest, ChineseTitlesAnswerPinyinInitialsAndTheirOwnCharacters)
{
    struct Row {
        const char* why;
        QString title;
        QString query;
        double score;
    };
    const Row rows[] = {
        {"the pinyin initials", QString::fromUtf8("蓝牙"), QStringLiteral("ly"), 0.03},
        {"the first initial: the romanised title begins with it", QString::fromUtf8("蓝牙"), QStringLiteral("l"), 0.035},
        {"the romanised title itself", QString::fromUtf8("蓝牙"), QStringLiteral("lan ya"), 0.025},
        {"a polyphonic character by one reading", QString::fromUtf8("银行"), QStringLiteral("yh"), 0.03},
        {"and by the other", QString::fromUtf8("银行"), QStringLiteral("yx"), 0.03},
        {"one character is a whole word", QString::fromUtf8("显示器与亮度"), QString::fromUtf8("显"), 0.005},
        {"a run from the middle, through the initials", QString::fromUtf8("显示器与亮度"), QString::fromUtf8("亮度"), 0.03},
        {"the whole title", QString::fromUtf8("显示器与亮度"), QString::fromUtf8("显示器与亮度"), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const std::optional<double> score = scoreOf(tile(QStringLiteral("x"), row.title), row.query);
        ASSERT_TRUE(score);
        EXPECT_DOUBLE_EQ(*score, row.score);
    }
}

TEST(SettingsDrawerSearchTest, ResultsComeBestFirstWithTiesInCatalogueOrder)
{
    const Index index({tile(QStringLiteral("displays"), QStringLiteral("Displays")),
                       tile(QStringLiteral("dnd"), QStringLiteral("Do Not Disturb")),
                       tile(QStringLiteral("dark"), QStringLiteral("Dark Mode")),
                       tile(QStringLiteral("dock"), QStringLiteral("Dock")),
                       tile(QStringLiteral("sound"), QStringLiteral("Sound"))});
    // "d": every title but Sound begins with it (0.01), in catalogue order.
    EXPECT_EQ(ids(index.search(QStringLiteral("d"))), (QStringList{"displays", "dnd", "dark", "dock"}));
    // "do": a whole word of "Do Not Disturb" (0.005), the start of Dock (0.01), spread over the
    // joined "darkmode" (0.045); Displays has no o.
    EXPECT_EQ(ids(index.search(QStringLiteral("do"))), (QStringList{"dnd", "dock", "dark"}));
    // "dock": the whole title first, then the fuzzy near-misses.
    const QStringList dock = ids(index.search(QStringLiteral("dock")));
    ASSERT_FALSE(dock.isEmpty());
    EXPECT_EQ(dock.front(), QStringLiteral("dock"));
    // Empty queries list everything in catalogue order.
    for (const QString& query : {QString(), QStringLiteral("   "), QStringLiteral("\n")}) {
        EXPECT_EQ(ids(index.search(query)), (QStringList{"displays", "dnd", "dark", "dock", "sound"}));
    }
    EXPECT_TRUE(Index({}).search(QStringLiteral("x")).isEmpty());
}

TEST(SettingsDrawerSearchTest, KeysOfATitleHaveNoDuplicates)
{
    // A one-word ASCII title joins to itself: one key only.
    const QList<SearchKey> bluetooth = SearchKey::keys(QStringLiteral("Bluetooth"), SearchKey::Kind::title, 0);
    ASSERT_EQ(bluetooth.size(), 1);
    EXPECT_EQ(bluetooth.front().text, QStringLiteral("bluetooth"));
    // Wi-Fi: plain and compact.
    const QList<SearchKey> wifi = SearchKey::keys(QStringLiteral("Wi-Fi"), SearchKey::Kind::title, 0);
    ASSERT_EQ(wifi.size(), 2);
    EXPECT_EQ(wifi[1].text, QStringLiteral("wifi"));
    EXPECT_EQ(wifi[1].tokens, QStringList{"wifi"});
    EXPECT_EQ(wifi[1].initials, QStringLiteral("w"));
    EXPECT_DOUBLE_EQ(wifi[1].penalty, 0.01);
    // Auxiliary texts get no romanised or pinyin keys.
    const QList<SearchKey> auxiliary = SearchKey::keys(QString::fromUtf8("蓝牙"), SearchKey::Kind::auxiliary, 0);
    EXPECT_EQ(auxiliary.size(), 1);
    for (const QList<SearchKey>& keys : {bluetooth, wifi, SearchKey::keys(QString::fromUtf8("银行"), SearchKey::Kind::title, 0)})
        for (qsizetype i = 0; i < keys.size(); ++i)
            for (qsizetype j = i + 1; j < keys.size(); ++j) {
                EXPECT_FALSE(keys[i] == keys[j]);
            }
}

// The index skips keys it can prove the fuzzy matcher rejects; it must never skip one the matcher
// accepts. Titles of random words and queries of one to three edits of a word: every title the
// matcher finds within the threshold is among the results.
TEST(SettingsDrawerSearchTest, SkippedKeysAreOnlyThoseTheFuzzyMatcherRejects)
{
    const QStringList words{QStringLiteral("bluetooth"), QStringLiteral("keyboard"), QStringLiteral("display"),
                            QStringLiteral("trackpad"), QStringLiteral("battery"), QStringLiteral("privacy"),
                            QStringLiteral("sound"), QStringLiteral("screen"), QStringLiteral("network")};
    std::mt19937 random(7);
    const auto pick = [&](const QStringList& list) { return list.at(qsizetype(random() % quint32(list.size()))); };
    QList<Document> documents;
    for (int i = 0; i < 300; ++i)
        documents.append(tile(QStringLiteral("t%1").arg(i), pick(words) + QLatin1Char(' ') + pick(words)));
    const Index index(documents);
    BitapMatcher matcher(BitapMatcher::Options{0, 100, 0.4, 64, false});
    const QString letters = QStringLiteral("abcdeknorstuy");
    for (int q = 0; q < 120; ++q) {
        QString query = pick(words);
        const int edits = 1 + int(random() % 3);
        for (int e = 0; e < edits; ++e) {
            const qsizetype at = qsizetype(random() % quint32(query.size()));
            switch (random() % 3) {
            case 0: query[at] = letters.at(qsizetype(random() % quint32(letters.size()))); break;
            case 1: if (query.size() > 4) query.remove(at, 1); break;
            default: query.insert(at, letters.at(qsizetype(random() % quint32(letters.size())))); break;
            }
        }
        QSet<QString> found;
        for (const Match& match : index.matches(query))
            found.insert(match.document.id);
        matcher.prepare(query);
        for (const Document& document : documents)
            if (matcher.search(SearchText::normalForm(document.title))) {
                EXPECT_TRUE(found.contains(document.id)) << query.toStdString() << " / " << document.title.toStdString();
            }
    }
}

// Within a tile, keys whose fuzzy score cannot beat the tile's best so far are not searched; the
// key that gives the best score must never be among them. Multi-word titles (a plain and a
// compact key each) and queries of one or two edits: each tile's score is at most the best the
// fuzzy matcher gives any of its title keys, with the key's penalty and the fuzzy offset.
TEST(SettingsDrawerSearchTest, NoTileLosesItsBestKeyToTheFuzzyBound)
{
    const QStringList words{QStringLiteral("bluetooth"), QStringLiteral("keyboard"), QStringLiteral("display"),
                            QStringLiteral("trackpad"), QStringLiteral("battery"), QStringLiteral("dark"),
                            QStringLiteral("sound"), QStringLiteral("screen"), QStringLiteral("mode")};
    std::mt19937 random(19);
    const auto pick = [&](const QStringList& list) { return list.at(qsizetype(random() % quint32(list.size()))); };
    QList<Document> documents;
    for (int i = 0; i < 200; ++i)
        documents.append(tile(QStringLiteral("t%1").arg(i), pick(words) + QLatin1Char(' ') + pick(words)
                                                                + (i % 2 ? QLatin1Char(' ') + pick(words) : QString())));
    const Index index(documents);
    BitapMatcher matcher(BitapMatcher::Options{0, 100, 0.4, 64, false});
    const QString letters = QStringLiteral("abdekmnorsty");
    int bounded = 0;
    for (int q = 0; q < 80; ++q) {
        QString query = pick(words);
        for (int e = 0, edits = 1 + int(random() % 2); e < edits; ++e) {
            const qsizetype at = qsizetype(random() % quint32(query.size()));
            if (random() % 2)
                query[at] = letters.at(qsizetype(random() % quint32(letters.size())));
            else
                query.insert(at, letters.at(qsizetype(random() % quint32(letters.size()))));
        }
        QHash<QString, double> scores;
        for (const Match& match : index.matches(query))
            scores.insert(match.document.id, match.score);
        matcher.prepare(SearchText::normalForm(query));
        for (const Document& document : documents) {
            std::optional<double> best;
            for (const SearchKey& key : SearchKey::keys(document.title, SearchKey::Kind::title, 0))
                if (const std::optional<double> fuzzy = matcher.search(key.text))
                    best = std::min(best.value_or(1e9), key.penalty + (0.08 + *fuzzy));
            if (!best)
                continue;
            ++bounded;
            ASSERT_TRUE(scores.contains(document.id)) << query.toStdString() << " / " << document.title.toStdString();
            EXPECT_LE(scores.value(document.id), *best + 1e-12) << query.toStdString() << " / " << document.title.toStdString();
        }
    }
    EXPECT_GT(bounded, 200); // the queries reach many tiles through the fuzzy matcher
}

} // namespace
} // namespace quaymark
