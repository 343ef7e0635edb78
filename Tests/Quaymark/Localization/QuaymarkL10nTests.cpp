#include "Localization/QuaymarkL10n.hpp"
#include "Localization/QuaymarkResources.hpp"
#include "SourceTextKeys.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace quaymark;
using quaymark::testing::IndirectTextLookup;
using quaymark::testing::SourceTextKey;
using quaymark::testing::TextKeyIndirection;

namespace {

struct LanguageCase {
    QStringList preferred;
    QuaymarkLanguage expected;
};

TEST(QuaymarkLanguageTest, FirstMatchingPreferredLanguageDecides)
{
    const LanguageCase cases[] = {
        {{"zh_CN"}, QuaymarkLanguage::simplifiedChinese},
        {{"zh-Hant", "en"}, QuaymarkLanguage::english},
        {{"fr", "zh-Hans-CN"}, QuaymarkLanguage::simplifiedChinese},
        {{"fr", "de"}, QuaymarkLanguage::english},
        {{}, QuaymarkLanguage::english},
        {{"en-GB", "zh-Hans"}, QuaymarkLanguage::english},
        {{"ZH-HANS"}, QuaymarkLanguage::simplifiedChinese},
        {{"zh", "zh-TW", "zh-Hant-HK", "zh-hansx"}, QuaymarkLanguage::english},
        {{"zh-cn-x"}, QuaymarkLanguage::simplifiedChinese},
        {{"english", "zh-CN"}, QuaymarkLanguage::simplifiedChinese},
        {{"C"}, QuaymarkLanguage::english},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuaymarkLanguages::choose(c.preferred), c.expected) << c.preferred.join(u',').toStdString();
}

TEST(QuaymarkLanguageTest, IdentifiersRoundTrip)
{
    EXPECT_EQ(QuaymarkLanguages::identifier(QuaymarkLanguage::english), "en");
    EXPECT_EQ(QuaymarkLanguages::identifier(QuaymarkLanguage::simplifiedChinese), "zh-Hans");
    EXPECT_EQ(QuaymarkLanguages::fromIdentifier("zh-Hans"), QuaymarkLanguage::simplifiedChinese);
    EXPECT_EQ(QuaymarkLanguages::fromIdentifier("zh"), std::nullopt);
}

QuaymarkL10nTable table(QuaymarkLanguage language, std::initializer_list<std::pair<const char*, const char*>> entries)
{
    QHash<QString, QString> map;
    for (const auto& [key, value] : entries)
        map.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return QuaymarkL10nTable(language, map);
}

TEST(QuaymarkL10nTableTest, MissingKeyYieldsTheCallersDefaultNotTheEnglishTable)
{
    const auto english = table(QuaymarkLanguage::english, {{"greeting", "Hello from the table"}});
    const auto chinese = table(QuaymarkLanguage::simplifiedChinese, {{"other", "其他"}});
    EXPECT_EQ(english.string("greeting", "Hello"), "Hello from the table");
    EXPECT_EQ(chinese.string("greeting", "Hello"), "Hello");
    EXPECT_EQ(chinese.string("other", "Other"), QString::fromUtf8("其他"));
}

TEST(QuaymarkL10nTableTest, FormatsNumbersInTheLanguagesLocale)
{
    const auto english = table(QuaymarkLanguage::english, {});
    const auto chinese = table(QuaymarkLanguage::simplifiedChinese, {{"count", "共 %d 项"}});
    const QuaymarkFormatArgument args[] = {1200};
    EXPECT_EQ(english.format("count", "%d items", args), "1,200 items");
    EXPECT_EQ(chinese.format("count", "%d items", args), QString::fromUtf8("共 1,200 项"));
    const QuaymarkFormatArgument fraction[] = {1234.5};
    EXPECT_EQ(english.format("size", "%.1f MB", fraction), "1,234.5 MB");
    // A locale with a decimal comma shows the locale really is applied.
    EXPECT_EQ(QuaymarkL10n::formatString("%.1f", QLocale(QLocale::German), fraction), "1.234,5");
}

struct FormatCase {
    const char* format;
    std::vector<QuaymarkFormatArgument> arguments;
    const char* expected;
};

TEST(QuaymarkL10nFormatTest, PlaceholderForms)
{
    const QLocale en = QuaymarkLanguages::locale(QuaymarkLanguage::english);
    const FormatCase cases[] = {
        {"Notification count: %@", {QString("99+")}, "Notification count: 99+"},
        {"%@ and %@", {"a", "b"}, "a and b"},
        {"%2$@ before %1$@", {"first", "second"}, "second before first"},
        {"%1$@ %1$@", {"x"}, "x x"},
        {"%d%%", {42}, "42%"},
        {"%ld / %lld / %lu", {qint64(-3), qint64(4), quint64(5)}, "-3 / 4 / 5"},
        {"%02d:%02d", {3, 7}, "03:07"},
        {"%5d|%-5d|", {12, 12}, "   12|12   |"},
        {"%+d", {5}, "+5"},
        {"%x %X %#x", {255, 255, 255}, "ff FF 0xff"},
        {"%s", {"plain"}, "plain"},
        {"%@ items", {1200}, "1,200 items"},
        {"%.2f", {2.0 / 3.0}, "0.67"},
        {"missing %@ and %d", {"one"}, "missing one and %d"},
        {"unknown %k stays", {}, "unknown %k stays"},
        {"trailing %", {}, "trailing %"},
        {"no placeholders", {1, 2}, "no placeholders"},
        {"%@", {true}, "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuaymarkL10n::formatString(QString::fromUtf8(c.format), en, c.arguments), QString::fromUtf8(c.expected))
            << c.format;
}

TEST(QuaymarkL10nTableTest, ReadRejectsMalformedTables)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    EXPECT_FALSE(QuaymarkL10nTable::read(write("array.json", "[1,2]")).has_value());
    EXPECT_FALSE(QuaymarkL10nTable::read(write("broken.json", "{\"a\": ")).has_value());
    EXPECT_FALSE(QuaymarkL10nTable::read(write("number.json", "{\"a\": 1}")).has_value());
    EXPECT_FALSE(QuaymarkL10nTable::read(dir.filePath("absent.json")).has_value());
    const auto good = QuaymarkL10nTable::read(write("good.json", "{\"a.b\": \"text\"}"));
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->value("a.b"), "text");
}

TEST(QuaymarkL10nTableTest, LoadFindsTheLanguageFolderAndFallsBackToEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("Localization"));
    QFile file(dir.filePath("Localization/zh-hans.json")); // lower-case name is accepted
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"k\": \"值\"}");
    file.close();
    const auto chinese = QuaymarkL10nTable::load(QuaymarkLanguage::simplifiedChinese, dir.path());
    EXPECT_EQ(chinese.string("k", "value"), QString::fromUtf8("值"));
    const auto english = QuaymarkL10nTable::load(QuaymarkLanguage::english, dir.path());
    EXPECT_TRUE(english.entries().isEmpty());
    EXPECT_EQ(english.string("k", "value"), "value");
}

// The placeholders of a text, in order, with their positions: "%@", "%2$d", ...
QStringList placeholders(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("%(?:\\d+\\$)?[-+ 0#']*\\d*(?:\\.\\d+)?(?:hh|h|ll|l|q|z|j|t|L)?[@diuxXofFeEgGsc]"));
    QStringList found;
    auto it = pattern.globalMatch(QString(text).replace(QStringLiteral("%%"), QString()));
    while (it.hasNext())
        found << it.next().captured();
    return found;
}

TEST(QuaymarkL10nShippedTablesTest, BothLanguagesHaveTheSameKeysAndPlaceholders)
{
    const QString resources = QuaymarkResources::directory();
    ASSERT_FALSE(resources.isEmpty());
    const QString enPath = QuaymarkResources::localizationTable(QuaymarkLanguage::english, resources);
    const QString zhPath = QuaymarkResources::localizationTable(QuaymarkLanguage::simplifiedChinese, resources);
    ASSERT_FALSE(enPath.isEmpty());
    ASSERT_FALSE(zhPath.isEmpty());
    const auto en = QuaymarkL10nTable::read(enPath);
    const auto zh = QuaymarkL10nTable::read(zhPath);
    ASSERT_TRUE(en.has_value()) << en.error().toStdString();
    ASSERT_TRUE(zh.has_value()) << zh.error().toStdString();
    for (auto it = en->constBegin(); it != en->constEnd(); ++it) {
        ASSERT_TRUE(zh->contains(it.key())) << "zh-Hans lacks " << it.key().toStdString();
        EXPECT_FALSE(zh->value(it.key()).isEmpty()) << it.key().toStdString();
        EXPECT_EQ(placeholders(it.value()), placeholders(zh->value(it.key()))) << it.key().toStdString();
    }
    for (auto it = zh->constBegin(); it != zh->constEnd(); ++it)
        EXPECT_TRUE(en->contains(it.key())) << "en lacks " << it.key().toStdString();
}

// ---- Keys the sources ask for -------------------------------------------------------------------

std::string describe(const SourceTextKey& key)
{
    return key.file.toStdString() + ":" + std::to_string(key.line) + " " + key.key.toStdString();
}

TEST(SourceTextKeysTest, FindsLiteralKeysAndTheirDefaultsInEveryCallForm)
{
    const QString source = QString::fromUtf8(R"cpp(
QString a() { return QuaymarkL10n::string("plain.key", "Plain"); }
QString b() { return QuaymarkL10n::format(QStringLiteral("wrapped.key"), QStringLiteral("%d items"), n); }
QString c()
{
    return QuaymarkL10n::string(
        "split.key",
        "First half, "
        "second half");
}
QString d() { return QuaymarkL10n::string("computed.default", prefix + "x"); }
QString e() { return QuaymarkL10n::text(u"escaped.key", "Say \"hi\" \\ now"); }
QString f() { return QuaymarkL10n::string("slashes.key", "see http://example.org/a // not a comment"); }
// QuaymarkL10n::string("dead.line", "x");
/* QuaymarkL10n::string("dead.block", "y"); */
QString g() { return QuaymarkL10n::formatString(fmt, locale, args); }
QString h() { return QuaymarkL10n::string(messageKey, fallback); }
QString i() { return QuaymarkL10n::format(localizationKey(), englishDefault(), qlonglong(v)); }
int j = 1'000'000; QString k() { return QuaymarkL10n::string("after.separator", "S"); }
)cpp");
    const auto scan = quaymark::testing::scanDirectLookups(source, "Example.cpp");

    struct Expected {
        const char* key;
        std::optional<QString> englishDefault;
        int line;
    };
    const Expected expected[] = {
        {"plain.key", QString("Plain"), 2},
        {"wrapped.key", QString("%d items"), 3},
        {"split.key", QString("First half, second half"), 7},
        {"computed.default", std::nullopt, 11},
        {"escaped.key", QString("Say \"hi\" \\ now"), 12},
        {"slashes.key", QString("see http://example.org/a // not a comment"), 13},
        {"after.separator", QString("S"), 19},
    };
    ASSERT_EQ(scan.keys.size(), qsizetype(std::size(expected)));
    for (qsizetype n = 0; n < scan.keys.size(); ++n) {
        EXPECT_EQ(scan.keys[n].key, expected[n].key);
        EXPECT_EQ(scan.keys[n].englishDefault, expected[n].englishDefault) << expected[n].key;
        EXPECT_EQ(scan.keys[n].line, expected[n].line) << expected[n].key;
        EXPECT_EQ(scan.keys[n].file, "Example.cpp");
    }
    ASSERT_EQ(scan.indirectLookups.size(), 2);
    EXPECT_EQ(scan.indirectLookups[0].argument, "messageKey");
    EXPECT_EQ(scan.indirectLookups[0].line, 17);
    EXPECT_EQ(scan.indirectLookups[1].argument, "localizationKey()");
}

TEST(SourceTextKeysTest, FollowsHelpersAndKeyTables)
{
    const QString source = QString::fromUtf8(R"cpp(
QString text(const char* key, const char* defaultValue)
{
    return QuaymarkL10n::string(QLatin1String(key), QString::fromUtf8(defaultValue));
}
QString Error::localizationKey() const
{
    switch (kind) {
    case Kind::first: return QStringLiteral("table.first");
    case Kind::second: { return QStringLiteral("table.second"); }
    }
    return {};
}
QString Error::englishDefault() const { return QStringLiteral("not.a.key.table"); }
void show() { alert(text("helper.key", "Helper"), text(dynamicKey, "Ignored")); }
)cpp");
    const auto helper = quaymark::testing::scanIndirection(
        source, "E.cpp", {"E.cpp", "QLatin1String(key)", TextKeyIndirection::Kind::helperCall, "text"});
    ASSERT_EQ(helper.size(), 1);
    EXPECT_EQ(helper[0].key, "helper.key");
    EXPECT_EQ(helper[0].englishDefault, QString("Helper"));
    EXPECT_EQ(helper[0].line, 15);

    const auto table = quaymark::testing::scanIndirection(
        source, "E.cpp", {"E.cpp", "localizationKey()", TextKeyIndirection::Kind::keyTable, "localizationKey"});
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table[0].key, "table.first");
    EXPECT_EQ(table[1].key, "table.second");
    EXPECT_EQ(table[1].line, 10);
}

// Lookups whose key is not written at the call, and where their keys are written instead. A key
// that is put together at run time (a prefix plus a raw value) cannot be found by reading the
// sources: such a lookup needs its keys listed here by hand, or written out as a table.
const TextKeyIndirection indirections[] = {
    {"Services/QuaymarkUpdateService.cpp", "QLatin1String(key)", TextKeyIndirection::Kind::helperCall, "text"},
    {"Services/QuaymarkUpdateService.cpp", "messageKey", TextKeyIndirection::Kind::helperCall, "showImmediateAlert"},
    {"Persistence/QuaymarkConfigurationError.cpp", "localizationKey()", TextKeyIndirection::Kind::keyTable,
     "localizationKey"},
    {"Services/Finder/FinderDrawerMetadataRows.cpp", "QString::fromLatin1(key)", TextKeyIndirection::Kind::helperCall, "titledRow"},
    {"Services/Finder/FinderDrawerMetadataService.cpp", "QString::fromLatin1(key)", TextKeyIndirection::Kind::helperCall, "textRow"},
    {"Services/AppUninstall/Scan/AppUninstallBundleIDFolderMatches.cpp", "QLatin1String(row.reason.key)",
     TextKeyIndirection::Kind::helperCall, "reasonText"},
    {"Services/AppUninstall/Scan/AppUninstallKnownAppRules.cpp", "QLatin1String(leftover.reason.key)",
     TextKeyIndirection::Kind::helperCall, "reasonText"},
    {"Services/AppUninstall/Scan/AppUninstallSmallNameMatches.cpp", "QLatin1String(key)", TextKeyIndirection::Kind::helperCall,
     "smallNameReason"},
};

TEST(QuaymarkL10nShippedTablesTest, EveryKeyTheSourcesAskForIsInBothTables)
{
    const QString sourceDirectory = QStringLiteral(QUAYMARK_SOURCE_DIR);
    ASSERT_TRUE(QDir(sourceDirectory).exists()) << sourceDirectory.toStdString();
    const QString resources = QuaymarkResources::directory();
    const auto en = QuaymarkL10nTable::read(QuaymarkResources::localizationTable(QuaymarkLanguage::english, resources));
    const auto zh =
        QuaymarkL10nTable::read(QuaymarkResources::localizationTable(QuaymarkLanguage::simplifiedChinese, resources));
    ASSERT_TRUE(en.has_value()) << en.error().toStdString();
    ASSERT_TRUE(zh.has_value()) << zh.error().toStdString();

    QList<SourceTextKey> keys;
    QList<IndirectTextLookup> indirect;
    QHash<QString, QString> sources; // relative path to text
    QDirIterator files(sourceDirectory, {"*.cpp", "*.hpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString relative = QDir(sourceDirectory).relativeFilePath(path);
        const QString text = QString::fromUtf8(file.readAll());
        sources.insert(relative, text);
        const auto scan = quaymark::testing::scanDirectLookups(text, relative);
        keys += scan.keys;
        indirect += scan.indirectLookups;
    }
    ASSERT_FALSE(keys.isEmpty());

    // Every lookup the scan cannot read must be followed to where its keys are written.
    QSet<int> usedIndirections;
    for (const IndirectTextLookup& lookup : indirect) {
        bool followed = false;
        for (int n = 0; n < int(std::size(indirections)); ++n) {
            if (lookup.file.endsWith(indirections[n].fileSuffix) && lookup.argument == indirections[n].argument) {
                followed = true;
                usedIndirections.insert(n);
            }
        }
        EXPECT_TRUE(followed) << lookup.file.toStdString() << ":" << lookup.line << " looks up the key "
                              << lookup.argument.toStdString() << ", which the scan cannot follow";
    }
    for (int n = 0; n < int(std::size(indirections)); ++n) {
        const TextKeyIndirection& indirection = indirections[n];
        EXPECT_TRUE(usedIndirections.contains(n))
            << "no lookup of " << indirection.argument.toStdString() << " in " << indirection.fileSuffix.toStdString();
        for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
            if (!it.key().endsWith(indirection.fileSuffix))
                continue;
            const auto found = quaymark::testing::scanIndirection(it.value(), it.key(), indirection);
            EXPECT_FALSE(found.isEmpty()) << indirection.name.toStdString() << " in " << it.key().toStdString()
                                          << " yields no key";
            keys += found;
        }
    }

    for (const SourceTextKey& key : keys) {
        EXPECT_TRUE(en->contains(key.key)) << "en lacks " << describe(key);
        EXPECT_TRUE(zh->contains(key.key)) << "zh-Hans lacks " << describe(key);
        // The English entry is the English default written beside the key.
        if (key.englishDefault && en->contains(key.key)) {
            EXPECT_EQ(en->value(key.key).toStdString(), key.englishDefault->toStdString()) << describe(key);
        }
    }
}

TEST(QuaymarkL10nTest, ProcessLookupUsesTheCurrentLanguage)
{
    const auto language = QuaymarkLanguages::current();
    EXPECT_EQ(QuaymarkLanguages::current(), language);
    EXPECT_EQ(QuaymarkL10n::table().language(), language);
    const QString system = QuaymarkL10n::string("theme.system", "System");
    EXPECT_EQ(system, language == QuaymarkLanguage::english ? QString("System") : QString::fromUtf8("跟随系统"));
    EXPECT_EQ(QuaymarkL10n::string("no.such.key.anywhere", "Fallback"), "Fallback");
    EXPECT_EQ(QuaymarkL10n::format("no.such.key", "%@ of %d", QString("3"), 10), "3 of 10");
}

} // namespace
