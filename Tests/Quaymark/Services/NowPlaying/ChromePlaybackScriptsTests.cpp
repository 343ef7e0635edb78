#include "Services/NowPlaying/ChromePlaybackAdapter.hpp"
#include "Services/NowPlaying/ChromePlaybackScripts.hpp"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace quaymark;

namespace chrome_playback_scripts_tests {

// The value of a JavaScript string literal (the encoder writes JSON string syntax).
std::optional<QString> literalValue(const QString& literal)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson((QLatin1Char('[') + literal + QLatin1Char(']')).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1
        || !document.array().at(0).isString())
        return std::nullopt;
    return document.array().at(0).toString();
}

// The literal assigned by "const <name> = <literal>;" where it starts a line of the script; the
// literal must end that same line.
std::optional<QString> assigned(const QString& script, const QString& name)
{
    const QString head = QStringLiteral("const ") + name + QStringLiteral(" = ");
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        if (!line.startsWith(head) || !line.endsWith(QLatin1Char(';')))
            continue;
        return literalValue(line.mid(head.size(), line.size() - head.size() - 1));
    }
    return std::nullopt;
}

const QStringList hostileValues{
    QStringLiteral("Google Chrome"),
    QStringLiteral("Evil \"Browser\""),
    QStringLiteral("back\\slash\\"),
    QStringLiteral("two\nlines\r\nand a return\r"),
    QStringLiteral("</script><script>alert(1)</script>"),
    QStringLiteral("\"; Application('Finder').delete(); \""),
    QStringLiteral("line\u2028separator\u2029paragraph"),
    QStringLiteral("tab\tand \u0001 control"),
};

class ChromePlaybackScriptsHostileValues : public ::testing::TestWithParam<QString> {};

TEST_P(ChromePlaybackScriptsHostileValues, ListingNamesTheSameBrowserAndKeepsItsBody)
{
    const QString value = GetParam();
    const QString script = ChromePlaybackScripts::candidateListing(value);
    EXPECT_EQ(assigned(script, QStringLiteral("browserName")), value);
    // The value adds no line: the body reads the same whatever the name.
    const QString plain = ChromePlaybackScripts::candidateListing(QStringLiteral("x"));
    EXPECT_EQ(script.count(QLatin1Char('\n')), plain.count(QLatin1Char('\n')));
    EXPECT_TRUE(script.endsWith(QStringLiteral("JSON.stringify(listCandidates());")));
}

TEST_P(ChromePlaybackScriptsHostileValues, TabReadingCarriesEveryValueAsItsOwnLiteral)
{
    const QString value = GetParam();
    const ChromePlaybackCandidate candidate{value, value + QStringLiteral("-window"), QStringLiteral("tab:") + value, 7, 1};
    const QString script = ChromePlaybackScripts::tabReading(candidate);
    EXPECT_EQ(assigned(script, QStringLiteral("browserName")), candidate.browserName);
    EXPECT_EQ(assigned(script, QStringLiteral("targetWindowID")), candidate.windowID);
    EXPECT_EQ(assigned(script, QStringLiteral("targetTabID")), candidate.tabID);
    EXPECT_EQ(assigned(script, QStringLiteral("mediaScript")), ChromePlaybackScripts::mediaScript());
    EXPECT_TRUE(script.contains(QStringLiteral("\nconst cachedTabIndex = 7;\n")));
    const QString plain = ChromePlaybackScripts::tabReading({QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("2"), 7, 1});
    EXPECT_EQ(script.count(QLatin1Char('\n')), plain.count(QLatin1Char('\n')));
    EXPECT_TRUE(script.endsWith(QStringLiteral("JSON.stringify(readTab());")));
}

INSTANTIATE_TEST_SUITE_P(Values, ChromePlaybackScriptsHostileValues, ::testing::ValuesIn(hostileValues),
                         [](const ::testing::TestParamInfo<QString>& info) { return "value" + std::to_string(info.index); });

TEST(ChromePlaybackScripts, ListingStartsWithTheNameAndSkipsPrivateWindows)
{
    const QString script = ChromePlaybackScripts::candidateListing(QStringLiteral("Microsoft Edge"));
    EXPECT_TRUE(script.startsWith(QStringLiteral("const browserName = \"Microsoft Edge\";\n")));
    EXPECT_TRUE(script.contains(QStringLiteral("if (!chrome.running()) return [];")));
    EXPECT_TRUE(script.contains(QStringLiteral("if (mode === \"incognito\") continue;")));
    // One request per property for the whole window.
    for (const char* bulk : {"tabs.id()", "tabs.title()", "tabs.url()"})
        EXPECT_EQ(script.count(QLatin1String(bulk)), 1) << bulk;
}

TEST(ChromePlaybackScripts, ReadingStartsWithItsFourDeclarationsInOrder)
{
    const QString script = ChromePlaybackScripts::tabReading({QStringLiteral("Google Chrome"), QStringLiteral("12"), QStringLiteral("345"), 3, 0});
    EXPECT_TRUE(script.startsWith(QStringLiteral("const browserName = \"Google Chrome\";\nconst targetWindowID = \"12\";\n"
                                                 "const targetTabID = \"345\";\nconst cachedTabIndex = 3;\n")));
}

} // namespace chrome_playback_scripts_tests
