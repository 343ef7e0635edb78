// GNOME Shell's favourites: the GVariant text gsettings prints, and the tool itself on a private
// keyfile backend with a schema of our own, a missing tool, a tool that hangs and one that fails.
#include "Freedesktop/Settings/GVariantStringArrayText.hpp"
#include "Freedesktop/Applications/GsettingsPinnedApplications.hpp"

#include "Foundation/ProcessRunner.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quaymark::platform {
namespace {

namespace text = gvariant_string_array_text;

TEST(GVariantStringArrayTextTest, ReadsWhatGsettingsPrintsAndRefusesTheRest)
{
    struct Row {
        const char* name;
        QByteArray text;
        std::optional<QStringList> expected;
    };
    const Row rows[] = {
        {"list", "['org.gnome.Nautilus.desktop', 'firefox.desktop']\n", QStringList{"org.gnome.Nautilus.desktop", "firefox.desktop"}},
        {"empty with its type", "@as []\n", QStringList{}},
        {"empty", "[]", QStringList{}},
        {"double quotes around a quote", "['a.desktop', \"it's.desktop\"]", QStringList{"a.desktop", "it's.desktop"}},
        {"escapes", R"(['a\\b', 'c\'d', 'e\u00e9', 'f\U0001F600', 'tab\t'])",
         QStringList{"a\\b", "c'd", QStringLiteral("e\u00e9"), QString::fromUtf8("f\xF0\x9F\x98\x80"), "tab\t"}},
        {"UTF-8 as is", "['中文.desktop']", QStringList{QStringLiteral("中文.desktop")}},
        {"blanks", "  [ 'a' ,'b'  ]  \n", QStringList{"a", "b"}},
        {"nothing", "", std::nullopt},
        {"truncated", "['a.desktop', 'b.desk", std::nullopt},
        {"no closing bracket", "['a.desktop'", std::nullopt},
        {"trailing comma", "['a',]", std::nullopt},
        {"missing comma", "['a' 'b']", std::nullopt},
        {"unquoted", "[a.desktop]", std::nullopt},
        {"another type", "@ai [1, 2]", std::nullopt},
        {"a number", "[1]", std::nullopt},
        {"nested", "[['a']]", std::nullopt},
        {"text after the list", "['a'] ['b']", std::nullopt},
        {"unknown escape", R"(['a\q'])", std::nullopt},
        {"short unicode escape", R"(['\u12'])", std::nullopt},
        {"surrogate escape", R"(['\ud800'])", std::nullopt},
        {"nul escape", R"(['\u0000'])", std::nullopt},
        {"a backslash at the end", "['a\\", std::nullopt},
        {"a bare string", "'a.desktop'", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(text::parse(row.text), row.expected) << row.name;
}

TEST(GVariantStringArrayTextTest, TextsBeyondTheBoundsAreRefused)
{
    QByteArray many = "[";
    for (int i = 0; i <= text::maximumItems; ++i)
        many += (i ? ", 'a'" : "'a'");
    many += "]";
    EXPECT_EQ(text::parse(many), std::nullopt) << "one item more than the bound";
    EXPECT_EQ(text::parse("['" + QByteArray(text::maximumItemLength + 1, 'x') + "']"), std::nullopt);
    EXPECT_EQ(text::parse("['" + QByteArray(text::maximumItemLength, 'x') + "']")->value(0).size(), text::maximumItemLength);
    EXPECT_EQ(text::parse("[" + QByteArray(text::maximumBytes, ' ') + "]"), std::nullopt);
}

TEST(GsettingsPinnedApplicationsTest, TheToolsAnswerIsAListNoListOrAFailure)
{
    using Answer = std::expected<std::optional<QStringList>, PinnedApplicationsError>;
    const Answer noList = GsettingsPinnedApplications::interpret(1, {}, "No such schema \xe2\x80\x9corg.gnome.shell\xe2\x80\x9d\n");
    ASSERT_TRUE(noList);
    EXPECT_EQ(*noList, std::nullopt);
    const Answer noKey = GsettingsPinnedApplications::interpret(1, {}, "No such key \xe2\x80\x9c" "favorite-apps\xe2\x80\x9d\n");
    ASSERT_TRUE(noKey);
    EXPECT_EQ(*noKey, std::nullopt);
    // A machine without any schema keeps no list either.
    const Answer noSchemas = GsettingsPinnedApplications::interpret(1, {}, "No schemas installed\n");
    ASSERT_TRUE(noSchemas);
    EXPECT_EQ(*noSchemas, std::nullopt);
    const Answer failed = GsettingsPinnedApplications::interpret(1, {}, "error: something else\n");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, PinnedApplicationsErrorKind::Failed);
    const Answer garbage = GsettingsPinnedApplications::interpret(0, "['a.desktop'", {});
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.error().kind, PinnedApplicationsErrorKind::Unreadable);
    const Answer list = GsettingsPinnedApplications::interpret(0, "['a.desktop']\n", {});
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, QStringList{"a.desktop"});
}

// The real tool, on a keyfile backend in a temporary folder, with a compiled schema of our own.
class GsettingsToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (ProcessRunner::resolveProgram(QStringLiteral("gsettings")).isEmpty()
            || ProcessRunner::resolveProgram(QStringLiteral("glib-compile-schemas")).isEmpty())
            GTEST_SKIP() << "gsettings is missing (scripts/bootstrap installs libglib2.0-bin)";
        ASSERT_TRUE(folder.isValid());
        const QString schemas = folder.filePath(QStringLiteral("schemas"));
        ASSERT_TRUE(QDir().mkpath(schemas));
        write(schemas + QStringLiteral("/org.gnome.shell.gschema.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<schemalist>\n"
              "  <schema id=\"org.gnome.shell\" path=\"/org/gnome/shell/\">\n"
              "    <key name=\"favorite-apps\" type=\"as\"><default>[]</default></key>\n"
              "  </schema>\n</schemalist>\n");
        ProcessRequest compile;
        compile.program = QStringLiteral("glib-compile-schemas");
        compile.arguments = {schemas};
        compile.timeout = seconds(60);
        const ProcessResult compiled = ProcessRunner::runBlocking(compile);
        ASSERT_TRUE(compiled && compiled->exitCode == 0);
        keep(QByteArrayLiteral("GSETTINGS_SCHEMA_DIR"), schemas.toUtf8());
        keep(QByteArrayLiteral("GSETTINGS_BACKEND"), QByteArrayLiteral("keyfile"));
        keep(QByteArrayLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")).toUtf8());
    }
    void TearDown() override
    {
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }
    void keep(const QByteArray& name, const QByteArray& value)
    {
        saved.insert(name, qEnvironmentVariableIsSet(name.constData()) ? std::optional(qgetenv(name.constData())) : std::nullopt);
        qputenv(name.constData(), value);
    }
    static void write(const QString& path, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    void writeFavorites(const QByteArray& value)
    {
        write(folder.filePath(QStringLiteral("config/glib-2.0/settings/keyfile")), "[org/gnome/shell]\nfavorite-apps=" + value + "\n");
    }

    QTemporaryDir folder;
    QHash<QByteArray, std::optional<QByteArray>> saved;
};

TEST_F(GsettingsToolTest, TheRealToolGivesTheKeyfilesFavouritesInOrder)
{
    const GsettingsPinnedApplications source;
    const auto unset = source.pinnedDesktopIDs();
    ASSERT_TRUE(unset) << unset.error().message.toStdString();
    EXPECT_EQ(*unset, QStringList{}) << "the schema's default: an empty list";

    writeFavorites("['org.gnome.Nautilus.desktop', \"it's.desktop\", 'firefox.desktop']");
    const auto favorites = source.pinnedDesktopIDs();
    ASSERT_TRUE(favorites) << favorites.error().message.toStdString();
    EXPECT_EQ(*favorites, (QStringList{"org.gnome.Nautilus.desktop", "it's.desktop", "firefox.desktop"}));

    // A desktop without GNOME Shell's schema keeps no list.
    qputenv("GSETTINGS_SCHEMA_DIR", folder.filePath(QStringLiteral("none")).toUtf8());
    const auto noSchema = source.pinnedDesktopIDs();
    ASSERT_TRUE(noSchema) << noSchema.error().message.toStdString();
    EXPECT_EQ(*noSchema, std::nullopt);
}

TEST_F(GsettingsToolTest, AMissingToolOrOneThatHangsIsAnError)
{
    const auto missing = GsettingsPinnedApplications(folder.filePath(QStringLiteral("no-such-gsettings"))).pinnedDesktopIDs();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, PinnedApplicationsErrorKind::ToolMissing);

    // A stand-in that never answers: stopped at its time-out.
    const QString hanging = folder.filePath(QStringLiteral("hanging-gsettings"));
    write(hanging, "#!/bin/sh\nexec sleep 600\n");
    QFile::setPermissions(hanging, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const auto hung = GsettingsPinnedApplications(hanging, Duration(300)).pinnedDesktopIDs();
    ASSERT_FALSE(hung);
    EXPECT_EQ(hung.error().kind, PinnedApplicationsErrorKind::TimedOut);
}

} // namespace
} // namespace quaymark::platform
