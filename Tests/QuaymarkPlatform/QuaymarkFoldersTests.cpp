#include "Foundation/QuaymarkFolders.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace quaymark {
namespace {

QProcessEnvironment environmentWith(const QString& home, const QList<std::pair<QString, QString>>& variables)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home);
    for (const auto& [name, value] : variables)
        environment.insert(name, value);
    return environment;
}

TEST(QuaymarkFoldersTest, EachKindOfFileGoesToItsBaseFolderOneLevelDeep)
{
    const QString home = QStringLiteral("/home/ada");
    const struct {
        const char* name;
        QList<std::pair<QString, QString>> variables;
        QString config, state, cache;
    } cases[] = {
        {"unset", {}, "/home/ada/.config/quaymark", "/home/ada/.local/state/quaymark", "/home/ada/.cache/quaymark"},
        {"set",
         {{"XDG_CONFIG_HOME", "/x/conf"}, {"XDG_STATE_HOME", "/x/state/"}, {"XDG_CACHE_HOME", "/x/cache"}},
         "/x/conf/quaymark", "/x/state/quaymark", "/x/cache/quaymark"},
        {"relative",
         {{"XDG_CONFIG_HOME", "conf"}, {"XDG_STATE_HOME", "./state"}, {"XDG_CACHE_HOME", "cache"}},
         "/home/ada/.config/quaymark", "/home/ada/.local/state/quaymark", "/home/ada/.cache/quaymark"},
        {"empty",
         {{"XDG_CONFIG_HOME", ""}, {"XDG_STATE_HOME", ""}, {"XDG_CACHE_HOME", ""}},
         "/home/ada/.config/quaymark", "/home/ada/.local/state/quaymark", "/home/ada/.cache/quaymark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QuaymarkFolders folders = QuaymarkFolders::of(environmentWith(home, c.variables));
        EXPECT_EQ(folders.config(), c.config);
        EXPECT_EQ(folders.state(), c.state);
        EXPECT_EQ(folders.cache(), c.cache);
        const struct {
            QString path;
            QString folder;
            const char* name;
        } files[] = {
            {folders.configurationFile(), c.config, "configuration.json"},
            {folders.shortcutIconsFolder(), c.config, "ShortcutIcons"},
            {folders.runtimeStateFile(), c.state, "runtime.json"},
            {folders.diagnosticLogFile(), c.state, "diagnostics.log"},
            {folders.hoverLogFile(), c.state, "hover-diag.log"},
            {folders.tabPreviewsFolder(), c.cache, "BrowserTabPreviews"},
            {folders.recentActivityFaviconsFile(), c.cache, "RecentActivityFavicons.plist"},
            {folders.demoHomeFolder(), c.cache, "DemoHome"},
            {folders.demoBrowserProfileFolder(), c.cache, "DemoBrowserProfile"},
            {folders.demoBrowserHomeFolder(), c.cache, "DemoBrowserHome"},
            {folders.demoCachesFolder(), c.cache, "DemoCaches"},
        };
        for (const auto& file : files)
            EXPECT_EQ(file.path, file.folder + "/" + file.name);
    }
}

TEST(QuaymarkFoldersTest, TheOtherProgramsBaseFoldersFollowTheSameRules)
{
    const QuaymarkFolders set = QuaymarkFolders::of(environmentWith("/home/ada", {{"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}}));
    EXPECT_EQ(set.bases().dataHome, "/d");
    EXPECT_EQ(set.bases().configHome, "/c");
    const QuaymarkFolders relative = QuaymarkFolders::of(environmentWith("/home/ada", {{"XDG_DATA_HOME", "d"}}));
    EXPECT_EQ(relative.bases().dataHome, "/home/ada/.local/share");
    EXPECT_EQ(relative.bases().configHome, "/home/ada/.config");
}

class QuaymarkRuntimeFolderTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return QDir(m_dir.path()).filePath(relative); }
    static mode_t modeOf(const QString& path)
    {
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 07777;
    }
    QTemporaryDir m_dir;
};

TEST_F(QuaymarkRuntimeFolderTest, TheRuntimeFolderIsMadePrivateInXdgRuntimeDirElseInTheTemporaryFolder)
{
    QDir().mkpath(path("run"));
    QDir().mkpath(path("tmp"));
    const auto withRuntime =
        QuaymarkFolders::of(environmentWith(path("home"), {{"XDG_RUNTIME_DIR", path("run")}, {"TMPDIR", path("tmp")}})).runtime();
    ASSERT_TRUE(withRuntime.has_value()) << withRuntime.error().toStdString();
    EXPECT_EQ(*withRuntime, path("run/quaymark"));
    EXPECT_EQ(modeOf(*withRuntime), 0700u);

    for (const QString& unset : {QString(), QStringLiteral("relative/run")}) {
        const auto fallback =
            QuaymarkFolders::of(environmentWith(path("home"), {{"XDG_RUNTIME_DIR", unset}, {"TMPDIR", path("tmp")}})).runtime();
        ASSERT_TRUE(fallback.has_value()) << fallback.error().toStdString();
        EXPECT_EQ(*fallback, path("tmp/quaymark-%1").arg(::getuid()));
        EXPECT_EQ(modeOf(*fallback), 0700u);
    }
}

TEST_F(QuaymarkRuntimeFolderTest, AFallbackFolderOthersCouldEnterOrALinkIsRefused)
{
    const QString folder = path("tmp/quaymark-%1").arg(::getuid());
    const QuaymarkFolders folders = QuaymarkFolders::of(environmentWith(path("home"), {{"TMPDIR", path("tmp")}}));
    QDir().mkpath(path("tmp"));

    // Made by someone else beforehand, open to others.
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0777), 0);
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    EXPECT_FALSE(folders.runtime().has_value());
    ::rmdir(QFile::encodeName(folder).constData());

    // A link to a private folder elsewhere.
    QDir().mkpath(path("elsewhere"));
    ::chmod(QFile::encodeName(path("elsewhere")).constData(), 0700);
    ASSERT_TRUE(QFile::link(path("elsewhere"), folder));
    EXPECT_FALSE(folders.runtime().has_value());
    QFile::remove(folder);

    // A plain file in its place.
    QFile file(folder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(folders.runtime().has_value());
    QFile::remove(folder);

    // Another user's folder (only root can make one).
    if (::getuid() == 0) {
        ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        EXPECT_FALSE(folders.runtime().has_value());
        ::rmdir(QFile::encodeName(folder).constData());
    }

    // None there: made privately.
    EXPECT_TRUE(folders.runtime().has_value());
}

} // namespace
} // namespace quaymark
