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
    QList<Entry> entries;
    for (qsizetype e = 0; e < index.size(); ++e) {
        const Entry& entry = entries.emplace_back(index.entry(e));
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

// The keys of an application as the rules give them, text by text: the alias, the name, the
// alternate names with repeated keys dropped, the bundle identifier and the bundle file name.
Entry plainEntry(const LaunchpadAppInfo& app, const QMap<QString, QString>& aliases)
{
    Entry entry;
    entry.app = app;
    if (const QString alias = aliases.value(app.id).trimmed(); !alias.isEmpty())
        entry.aliasKeys = SearchKey::keys(alias, SearchKey::Kind::alias, 0);
    entry.nameKeys = SearchKey::keys(app.name, SearchKey::Kind::displayName, 0);
    for (const QString& searchName : app.searchNames)
        if (const QString trimmed = searchName.trimmed(); !trimmed.isEmpty())
            for (const SearchKey& key : SearchKey::keys(trimmed, SearchKey::Kind::displayName, 0))
                if (!entry.alternateNameKeys.contains(key))
                    entry.alternateNameKeys.append(key);
    QString fileName = app.appURL.path();
    while (fileName.endsWith(QLatin1Char('/')))
        fileName.chop(1);
    fileName = fileName.section(QLatin1Char('/'), -1);
    if (const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.')); dot > 0)
        fileName.truncate(dot);
    for (const QString& text : {app.bundleIdentifier.value_or(QString()).trimmed(), fileName.trimmed()})
        if (!text.isEmpty())
            entry.longAuxiliaryKeys.append(SearchKey::keys(text, SearchKey::Kind::auxiliary, 0));
    return entry;
}

std::string describedKeys(const QList<SearchKey>& keys)
{
    QStringList described;
    for (const SearchKey& key : keys)
        described.append(QStringLiteral("%1 [%2] %3 +%4 kind %5 mask %6")
                             .arg(key.text, key.tokens.join(QLatin1Char(',')), key.initials)
                             .arg(key.penalty)
                             .arg(int(key.kind))
                             .arg(key.characterMask, 0, 16));
    return described.join(QStringLiteral(" | ")).toStdString();
}

// Texts at the edges of the plain-ASCII path: white space around and inside, case, digits,
// separators, repeats that differ only in case or white space, and texts beside them that leave it.
GeneratedCatalogue edgeCatalogue()
{
    struct Row {
        QString name;
        QString identifier;
        QStringList searchNames;
        QString alias;
    };
    const Row rows[] = {
        {QStringLiteral("  Code\tStudio  "), QStringLiteral(" org.example.Code "),
         {QStringLiteral("Web Browser"), QStringLiteral("web browser"), QStringLiteral(" WEB   BROWSER "), QStringLiteral("FooBar"),
          QStringLiteral("foobar"), QStringLiteral("   "), QString()},
         QStringLiteral("  fav  Work ")},
        {QStringLiteral("XCode2024 iPhone"), QStringLiteral("org.example.XCode2024"), {QStringLiteral("iPhoneBackup")}, QString()},
        {QString::fromUtf8("长乐 Music"), QStringLiteral("org.example.music"), {QString::fromUtf8("长乐"), QString::fromUtf8("Crème Brûlée")}, QString::fromUtf8("音乐")},
        {QStringLiteral("Istanbul IRIS"), QStringLiteral("org.example.IRIS"), {QStringLiteral("I i")}, QStringLiteral("I")},
        {QStringLiteral("a-b_c.d 9x"), QStringLiteral("a.b"), {QStringLiteral("ABC123def"), QStringLiteral("abc123def")}, QString()},
        {QString::fromUtf8("ÉCRAN écran"), QStringLiteral(".hidden"), {QString::fromUtf8("Écran"), QStringLiteral("ecran")}, QString()},
    };
    GeneratedCatalogue made;
    for (const Row& row : rows) {
        LaunchpadAppInfo app;
        app.id = QStringLiteral("bundle:") + row.identifier;
        app.name = row.name;
        app.bundleIdentifier = row.identifier;
        app.appURL = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/") + row.identifier.trimmed() + QStringLiteral(".desktop"));
        app.searchNames = row.searchNames;
        if (!row.alias.isEmpty())
            made.aliases.insert(app.id, row.alias);
        made.apps.append(app);
    }
    return made;
}

} // namespace

TEST(ApplicationSearchDifferential, EveryEntryHoldsTheKeysOfItsOwnTexts)
{
    const QLocale previous;
    std::mt19937 random(20261221);
    const GeneratedCatalogue generated = generatedCatalogue(random);
    const GeneratedCatalogue edges = edgeCatalogue();
    // Turkish folds the capital I apart from plain ASCII: its texts take the general path.
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Turkish, QLocale::Turkey)}) {
        QLocale::setDefault(locale);
        for (const GeneratedCatalogue* catalogue : {&edges, &generated}) {
            const Index index = makeIndex(catalogue->apps, catalogue->aliases);
            ASSERT_EQ(index.size(), catalogue->apps.size());
            for (qsizetype i = 0; i < index.size(); ++i) {
                const Entry found = index.entry(i);
                const Entry expected = plainEntry(catalogue->apps.at(i), catalogue->aliases);
                const std::string where = locale.name().toStdString() + " " + catalogue->apps.at(i).name.toStdString();
                ASSERT_EQ(found.app, expected.app) << where;
                ASSERT_EQ(describedKeys(found.aliasKeys), describedKeys(expected.aliasKeys)) << where;
                ASSERT_EQ(describedKeys(found.nameKeys), describedKeys(expected.nameKeys)) << where;
                ASSERT_EQ(describedKeys(found.alternateNameKeys), describedKeys(expected.alternateNameKeys)) << where;
                ASSERT_EQ(describedKeys(found.longAuxiliaryKeys), describedKeys(expected.longAuxiliaryKeys)) << where;
                ASSERT_TRUE(found.aliasKeys == expected.aliasKeys && found.nameKeys == expected.nameKeys
                            && found.alternateNameKeys == expected.alternateNameKeys
                            && found.longAuxiliaryKeys == expected.longAuxiliaryKeys)
                    << where;
            }
        }
    }
    QLocale::setDefault(previous);
}

TEST(ApplicationSearchDifferential, TheIndexRanksAndScoresEveryQueryAsTheRuleTableReadsPlainly)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::mt19937 random(20261220);
    const GeneratedCatalogue catalogue = generatedCatalogue(random);
    const Index index = makeIndex(catalogue.apps, catalogue.aliases);
    ASSERT_EQ(index.size(), catalogue.apps.size());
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
