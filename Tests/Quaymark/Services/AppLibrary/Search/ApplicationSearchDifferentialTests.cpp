// The index's fast search against a plain reading of the rule table over the same keys: on a
// generated catalogue of 5,000 applications and random queries, every ranking and score agrees.
#include "Foundation/BitapMatcher.hpp"
#include "Foundation/UnicodeText.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchService.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchText.hpp"

#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <limits>
#include <optional>
#include <random>

using namespace quaymark;
using namespace quaymark::ApplicationSearchService;

namespace {

namespace Text = ApplicationSearchText;

// The rule table read as written: every key of every list, rule after rule, and the matcher
// over the key's text.
std::optional<double> plainRuleOffset(const SearchKey& key, const QString& q, qsizetype n, bool plainLatin,
                                      BitapMatcher* matcher, bool approximateAllowed)
{
    if (key.text == q)
        return 0;
    if (key.tokens.contains(q))
        return 0.005;
    if (key.text.startsWith(q))
        return 0.01;
    for (const QString& token : key.tokens)
        if (token.startsWith(q))
            return 0.015;
    if (key.initials == q)
        return 0.02;
    if (key.initials.startsWith(q))
        return 0.025;
    if (key.initials.contains(q))
        return 0.03;
    if (plainLatin && key.kind != SearchKey::Kind::auxiliary && Text::isSubsequence(q, key.initials))
        return 0.033;
    if (n > 3) {
        if (key.text.contains(q))
            return 0.04;
        if (approximateAllowed && matcher && key.kind != SearchKey::Kind::auxiliary)
            if (const std::optional<double> score = matcher->search(key.text))
                return 0.08 + *score;
        return std::nullopt;
    }
    if (key.kind == SearchKey::Kind::displayName && plainLatin)
        for (const QString& token : key.tokens)
            if (!token.isEmpty() && token.front() == q.front() && Text::isSubsequence(q, token))
                return 0.035;
    return std::nullopt;
}

QList<std::pair<QString, double>> plainRanking(const Index& index, const QString& rawQuery)
{
    const QString q = Text::normalized(rawQuery);
    if (q.isEmpty())
        return {}; // rankedMatches scores nothing for an empty query
    const qsizetype n = Text::characterCount(q);
    const bool plainLatin = Text::isPlainLatin(q);
    BitapMatcher::Options options;
    options.location = 0;
    options.distance = 100;
    options.threshold = 0.4;
    options.maximumPatternLength = 64;
    options.caseSensitive = false;
    std::optional<BitapMatcher> matcher;
    if (n >= 4 && plainLatin) {
        matcher.emplace(options);
        matcher->prepare(q);
    }
    struct Scored {
        double score;
        qsizetype entry;
    };
    QList<Scored> scored;
    const QList<Entry>& entries = index.entries();
    for (qsizetype e = 0; e < entries.size(); ++e) {
        const Entry& entry = entries.at(e);
        const std::pair<const QList<SearchKey>*, double> lists[] = {
            {&entry.aliasKeys, 0.0}, {&entry.nameKeys, 0.04}, {&entry.alternateNameKeys, 0.05}, {&entry.longAuxiliaryKeys, 0.18}};
        double best = std::numeric_limits<double>::infinity();
        for (int list = 0; list < 4; ++list) {
            if (list == 3 && n <= 3)
                continue;
            for (const SearchKey& key : *lists[list].first)
                if (const auto offset = plainRuleOffset(key, q, n, plainLatin, matcher ? &*matcher : nullptr, list != 3))
                    best = std::min(best, lists[list].second + key.penalty + *offset);
        }
        if (best != std::numeric_limits<double>::infinity())
            scored.append({best, e});
    }
    std::stable_sort(scored.begin(), scored.end(), [&](const Scored& a, const Scored& b) {
        if (a.score != b.score)
            return a.score < b.score;
        return NameCollation::compare(entries.at(a.entry).app.name, entries.at(b.entry).app.name) < 0;
    });
    QList<std::pair<QString, double>> ranking;
    for (const Scored& s : scored)
        ranking.append({entries.at(s.entry).app.id, s.score});
    return ranking;
}

// 5,000 applications of words, numbers, Chinese names, shared alternate names and aliases.
struct GeneratedCatalogue {
    QList<LaunchpadAppInfo> apps;
    QMap<QString, QString> aliases;
};

GeneratedCatalogue generatedCatalogue(std::mt19937& random)
{
    const QStringList words{QStringLiteral("Visual"), QStringLiteral("Studio"), QStringLiteral("Code"),     QStringLiteral("Photo"),
                            QStringLiteral("Editor"), QStringLiteral("Mail"),   QStringLiteral("Thunderbird"), QStringLiteral("Player"),
                            QStringLiteral("iPhone"), QStringLiteral("XCode"),  QStringLiteral("Crème"),    QStringLiteral("Maps"),
                            QStringLiteral("Écran"),  QStringLiteral("Notes"),  QStringLiteral("Browser"),  QStringLiteral("Pro")};
    const QStringList chinese{QStringLiteral("微信"), QStringLiteral("长乐"), QStringLiteral("重庆"), QStringLiteral("银行"),
                              QStringLiteral("网易云音乐"), QStringLiteral("中国")};
    const auto pick = [&](const QStringList& from) { return from.at(qsizetype(random() % quint32(from.size()))); };
    GeneratedCatalogue made;
    for (int i = 0; i < 5000; ++i) {
        LaunchpadAppInfo app;
        const QString id = QStringLiteral("org.example.%1%2").arg(pick(words).toLower()).arg(i);
        app.id = QStringLiteral("bundle:") + id;
        app.bundleIdentifier = id;
        app.appURL = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/") + id + QStringLiteral(".desktop"));
        switch (random() % 4) {
        case 0: app.name = pick(chinese) + pick(words); break;
        case 1: app.name = pick(words) + pick(words) + QString::number(random() % 3000); break;
        default: app.name = pick(words) + QLatin1Char(' ') + pick(words) + (random() % 2 ? QStringLiteral(" ") + pick(words) : QString());
        }
        app.searchNames = {pick(words) + QStringLiteral(" Tool"), pick(chinese)};
        if (random() % 3 == 0)
            app.searchNames.append(app.searchNames.front()); // a repeat the index drops
        if (random() % 40 == 0)
            made.aliases.insert(app.id, QStringLiteral("fav ") + pick(words));
        made.apps.append(app);
    }
    return made;
}

QString randomQuery(std::mt19937& random, const GeneratedCatalogue& catalogue)
{
    const LaunchpadAppInfo& app = catalogue.apps.at(qsizetype(random() % quint32(catalogue.apps.size())));
    QString source = app.name;
    if (random() % 5 == 0 && !app.searchNames.isEmpty())
        source = app.searchNames.front();
    const qsizetype start = qsizetype(random() % quint32(std::max<qsizetype>(1, source.size() / 2)));
    QString query = source.mid(start, 1 + qsizetype(random() % 9));
    switch (random() % 5) {
    case 0: // a letter dropped: a typo for the matcher
        if (query.size() > 4)
            query.remove(qsizetype(random() % quint32(query.size())), 1);
        break;
    case 1: // a letter changed
        if (!query.isEmpty())
            query[qsizetype(random() % quint32(query.size()))] = QChar(u'a' + char16_t(random() % 26));
        break;
    case 2: query = query.toUpper(); break;
    default: break;
    }
    return query;
}

} // namespace

TEST(ApplicationSearchDifferential, TheIndexRanksAndScoresEveryQueryAsTheRuleTableReadsPlainly)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::mt19937 random(20261220);
    const GeneratedCatalogue catalogue = generatedCatalogue(random);
    const Index index = makeIndex(catalogue.apps, catalogue.aliases);
    ASSERT_EQ(index.entries().size(), catalogue.apps.size());
    QStringList queries{QStringLiteral("v"), QStringLiteral("vs"), QStringLiteral("vsc"), QStringLiteral("visu"),
                        QStringLiteral("editr"), QStringLiteral("thundrbird"), QStringLiteral("cl"), QStringLiteral("zy"),
                        QStringLiteral("微信"), QStringLiteral("creme"), QStringLiteral("ecran"), QStringLiteral("fav"),
                        QStringLiteral("phone"), QStringLiteral("ip"), QStringLiteral("org.example"), QStringLiteral("code12")};
    for (int i = 0; i < 150; ++i)
        queries.append(randomQuery(random, catalogue));
    int nonEmpty = 0;
    for (const QString& query : std::as_const(queries)) {
        const QList<std::pair<QString, double>> expected = plainRanking(index, query);
        const QList<Match> found = index.rankedMatches(query);
        ASSERT_EQ(found.size(), expected.size()) << query.toStdString();
        for (qsizetype i = 0; i < found.size(); ++i) {
            ASSERT_EQ(found.at(i).app.id, expected.at(i).first) << query.toStdString() << " at " << i;
            ASSERT_EQ(found.at(i).score, expected.at(i).second) << query.toStdString() << " at " << i;
        }
        nonEmpty += found.isEmpty() ? 0 : 1;
    }
    // The queries reach every kind of rule: most find something.
    EXPECT_GT(nonEmpty, queries.size() * 2 / 3);
    QLocale::setDefault(previous);
}

TEST(ApplicationSearchDifferential, PlainAsciiTextSplitsAsTheGeneralPathSplitsIt)
{
    // A trailing separated "é" sends the same text down the general path and adds one token.
    const QString pieces = QStringLiteral("aZ09 .-_;XCodeiPhone2024photoshopBACKup");
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        QString text;
        for (int n = int(random() % 24); n > 0; --n)
            text.append(pieces.at(qsizetype(random() % quint32(pieces.size()))));
        const QStringList ascii = Text::tokens(text);
        QStringList general = Text::tokens(text + QStringLiteral(" \u00e9"));
        ASSERT_FALSE(general.isEmpty());
        ASSERT_EQ(general.takeLast(), QStringLiteral("e"));
        ASSERT_EQ(ascii, general) << text.toStdString();
        ASSERT_EQ(Text::initials(ascii), Text::initials(general));
    }
}
