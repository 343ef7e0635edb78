#include "Services/Conversations/AIConversationData.hpp"

#include "Support/ScopedEnvironmentVariable.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quaymark::aiconversations {
namespace {

TEST(AIConversationData, SplitsAtEveryLineBreak)
{
    const QByteArray text = QByteArray("a\nb\rc\r\nd\ve\ff") + "\xC2\x85" + "g" + "\xE2\x80\xA8" + "h" + "\xE2\x80\xA9"
                            + "i\n\nj\n";
    QList<QByteArray> lines;
    for (QByteArrayView line : splitLines(text))
        lines.append(line.toByteArray());
    EXPECT_EQ(lines, (QList<QByteArray>{"a", "b", "c", "d", "e", "f", "g", "h", "i", "", "j"}));
    // A lone lead byte or other multi-byte characters are not breaks.
    EXPECT_EQ(splitLines("x\xC2" "y\xE2\x80\xA7z").size(), 1);
    EXPECT_TRUE(splitLines("").isEmpty());
}

TEST(AIConversationData, JsonObjectLinesSkipWhatIsNotOneObject)
{
    const QList<QJsonObject> objects = jsonObjectLines("{\"a\":1}\n\n[1]\n{broken\r\n\"text\"\r{\"b\":2}\u2028");
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(objects[0].value(QStringLiteral("a")).toInt(), 1);
    EXPECT_EQ(objects[1].value(QStringLiteral("b")).toInt(), 2);
}

TEST(AIConversationData, ParsesScalarsAndTellsIntegersFromDoubles)
{
    ASSERT_TRUE(parseJsonValue("42").has_value());
    EXPECT_EQ(jsonInteger(*parseJsonValue("42")), 42);
    EXPECT_EQ(jsonInteger(*parseJsonValue("9007199254740993")), 9007199254740993LL);
    EXPECT_FALSE(jsonInteger(*parseJsonValue("4.5")).has_value());
    EXPECT_FALSE(jsonInteger(*parseJsonValue("\"7\"")).has_value());
    EXPECT_EQ(parseJsonValue("\"text\"")->toString(), QStringLiteral("text"));
    EXPECT_TRUE(parseJsonValue("{\"a\":1}")->isObject());
    EXPECT_FALSE(parseJsonValue("1 2").has_value());
    EXPECT_FALSE(parseJsonValue("").has_value());
    EXPECT_FALSE(parseJsonValue("{").has_value());
}

TEST(AIConversationData, ParsesInternetDateTimes)
{
    const struct {
        const char* text;
        qint64 msecs; // -1: refused
    } cases[] = {
        {"2025-03-04T10:20:30Z", 1741083630000},
        {"2025-03-04T10:20:30.5Z", 1741083630500},
        {"2025-03-04T10:20:30.123456Z", 1741083630123},
        {"2025-03-04T12:20:30.000+02:00", 1741083630000},
        {"2025-03-04T05:20:30-05:00", 1741083630000},
        {"2025-03-04 10:20:30Z", -1},
        {"2025-02-30T10:20:30Z", -1},
        {"2025-03-04T10:20:30", -1},
        {"yesterday", -1},
    };
    for (const auto& c : cases) {
        const auto date = parseInternetDateTime(QString::fromLatin1(c.text));
        if (c.msecs < 0)
            EXPECT_FALSE(date.has_value()) << c.text;
        else {
            ASSERT_TRUE(date.has_value()) << c.text;
            EXPECT_EQ(date->toMSecsSinceEpoch(), c.msecs) << c.text;
        }
    }
}

// The Linux build's folder only, even where a Mac-style "Library/Application Support" exists; the
// user's own home follows $XDG_CONFIG_HOME, a home of the program's or a test's its own ".config".
TEST(AIConversationData, TheApplicationFolderIsTheLinuxBuildsInTheConfigurationHome)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString home = QDir(root.path()).filePath(QStringLiteral("home"));
    const QString other = QDir(root.path()).filePath(QStringLiteral("other"));
    const QString config = QDir(root.path()).filePath(QStringLiteral("elsewhere/config"));
    for (const QString& folder : {home, other})
        ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("Library/Application Support/Claude")));
    const quaymark::testing::ScopedEnvironmentVariable ownHome("HOME", QFile::encodeName(home));
    const quaymark::testing::ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME");
    const struct {
        const char* what;
        QString home;
        std::optional<QByteArray> configHome;
        QString expected;
    } cases[] = {
        {"own home, no XDG_CONFIG_HOME", home, std::nullopt, home + QStringLiteral("/.config/Claude")},
        {"own home, XDG_CONFIG_HOME set", home, QFile::encodeName(config), config + QStringLiteral("/Claude")},
        {"own home, relative XDG_CONFIG_HOME ignored", home, QByteArray("relative/config"), home + QStringLiteral("/.config/Claude")},
        {"another home keeps its own .config", other, QFile::encodeName(config), other + QStringLiteral("/.config/Claude")},
    };
    for (const auto& c : cases) {
        configHome.set(c.configHome);
        EXPECT_EQ(applicationSupportFolder(c.home, QStringLiteral("Claude")), c.expected) << c.what;
    }
}

} // namespace
} // namespace quaymark::aiconversations
