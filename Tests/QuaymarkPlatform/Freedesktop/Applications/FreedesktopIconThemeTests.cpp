// The icon theme lookup over a fixture theme in a temporary folder: sizes, scale, closest size,
// Inherits (depth bound, cycles), hicolor and the loose pictures; the drawing of PNG, XPM and SVG.
#include "Freedesktop/Applications/FreedesktopApplicationIcons.hpp"
#include "Freedesktop/Applications/FreedesktopIconTheme.hpp"
#include "Freedesktop/Applications/FreedesktopIconThemeName.hpp"
#include "Foundation/Scheduler.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace quaymark::platform {
namespace {

class IconThemeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_paths.iconFolders = {path("home/.icons"), path("share/icons")};
        m_paths.pixmapFolders = {path("pixmaps")};
        theme("share/icons/Fixture", "Inherits=Parent\nDirectories=16x16/apps,48x48/apps,48x48@2/apps,scalable/apps\n"
                                     "[16x16/apps]\nSize=16\nType=Fixed\n[48x48/apps]\nSize=48\nType=Threshold\n"
                                     "[48x48@2/apps]\nSize=48\nScale=2\nType=Fixed\n"
                                     "[scalable/apps]\nSize=64\nType=Scalable\nMinSize=8\nMaxSize=512\n");
        theme("share/icons/Parent", "Directories=32x32/apps\n[32x32/apps]\nSize=32\nType=Fixed\n");
        theme("share/icons/hicolor", "Directories=48x48/apps,128x128/apps\n[48x48/apps]\nSize=48\nType=Fixed\n"
                                     "[128x128/apps]\nSize=128\nType=Fixed\n");
        for (const char* file : {"share/icons/Fixture/16x16/apps/editor.png", "share/icons/Fixture/48x48/apps/editor.png",
                                 "share/icons/Fixture/48x48@2/apps/editor.png", "share/icons/Fixture/16x16/apps/viewer.png",
                                 "share/icons/Fixture/48x48/apps/viewer.png", "share/icons/Fixture/scalable/apps/drawing.svg",
                                 "share/icons/Fixture/48x48/apps/shared.png", "share/icons/Parent/32x32/apps/shared.png",
                                 "share/icons/Parent/32x32/apps/parent-only.png", "share/icons/hicolor/128x128/apps/hicolor-only.png",
                                 "pixmaps/loose.xpm", "home/.icons/Fixture/48x48/apps/user-only.png",
                                 "share/icons/unthemed.svg", "pixmaps/unthemed.png"})
            touch(file);
    }

    QString path(const QString& relative) const { return m_root.filePath(relative); }
    void touch(const QString& relative)
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    void theme(const QString& folder, const QByteArray& body)
    {
        QDir().mkpath(path(folder));
        QFile file(path(folder + "/index.theme"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Icon Theme]\nName=x\n" + body);
    }
    QString found(const FreedesktopIconTheme& theme, const QString& name, int size, int scale = 1) const
    {
        const std::optional<QString> file = theme.lookup(name, size, scale);
        return file ? QDir(m_root.path()).relativeFilePath(*file) : QStringLiteral("(none)");
    }

    QTemporaryDir m_root;
    IconThemeSearchPaths m_paths;
};

TEST_F(IconThemeFixture, FindsIconsByTheThemeRules)
{
    const FreedesktopIconTheme fixture(m_paths, "Fixture");
    const struct {
        const char* name;
        int size;
        int scale;
        const char* expected;
    } cases[] = {
        {"editor", 16, 1, "share/icons/Fixture/16x16/apps/editor.png"},
        {"editor", 50, 1, "share/icons/Fixture/48x48/apps/editor.png"},    // within the threshold
        {"editor", 48, 2, "share/icons/Fixture/48x48@2/apps/editor.png"},  // the scaled folder
        {"editor.png", 16, 1, "share/icons/Fixture/16x16/apps/editor.png"}, // extension dropped
        {"viewer", 40, 1, "share/icons/Fixture/48x48/apps/viewer.png"},    // closest: 8 px against 24
        {"viewer", 20, 1, "share/icons/Fixture/16x16/apps/viewer.png"},
        {"drawing", 128, 1, "share/icons/Fixture/scalable/apps/drawing.svg"},
        {"shared", 32, 1, "share/icons/Fixture/48x48/apps/shared.png"},    // the theme before its parent
        {"parent-only", 32, 1, "share/icons/Parent/32x32/apps/parent-only.png"},
        {"hicolor-only", 64, 2, "share/icons/hicolor/128x128/apps/hicolor-only.png"},
        {"loose", 48, 1, "pixmaps/loose.xpm"},
        {"unthemed", 48, 1, "share/icons/unthemed.svg"}, // straight in a base folder, before the pixmaps
        {"user-only", 48, 1, "home/.icons/Fixture/48x48/apps/user-only.png"}, // the theme spread over two folders
        {"missing", 48, 1, "(none)"},
        {"../Parent/32x32/apps/shared", 32, 1, "(none)"},
        {"apps/editor", 16, 1, "(none)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(found(fixture, c.name, c.size, c.scale), c.expected) << c.name << " " << c.size << "@" << c.scale;
}

TEST_F(IconThemeFixture, AnAbsoluteNameIsUsedAsItIs)
{
    const FreedesktopIconTheme fixture(m_paths, "Fixture");
    EXPECT_EQ(fixture.lookup(path("pixmaps/loose.xpm"), 48, 1), path("pixmaps/loose.xpm"));
    EXPECT_FALSE(fixture.lookup(path("pixmaps/absent.png"), 48, 1));
}

TEST_F(IconThemeFixture, AnUnknownThemeFallsBackToHicolor)
{
    const FreedesktopIconTheme unknown(m_paths, "NoSuchTheme");
    EXPECT_EQ(found(unknown, "hicolor-only", 128), "share/icons/hicolor/128x128/apps/hicolor-only.png");
    EXPECT_EQ(found(unknown, "editor", 16), "(none)");
    EXPECT_EQ(FreedesktopIconTheme(m_paths, QString()).themeName(), "hicolor");
}

TEST_F(IconThemeFixture, ParentsAreFollowedToTheDeepestDepthAndNoFurther)
{
    // Chain0 -> Chain1 -> ... ; the icon lives only in the last theme of the chain.
    for (const int depth : {FreedesktopIconTheme::kMaximumInheritsDepth, FreedesktopIconTheme::kMaximumInheritsDepth + 1}) {
        const QString prefix = QStringLiteral("Deep%1-").arg(depth);
        for (int level = 0; level <= depth; ++level) {
            const QByteArray inherits = level < depth ? QByteArray("Inherits=" + (prefix + QString::number(level + 1)).toUtf8() + "\n")
                                                       : QByteArray("Inherits=\n");
            theme("share/icons/" + prefix + QString::number(level), inherits + "Directories=apps\n[apps]\nSize=48\n");
        }
        touch("share/icons/" + prefix + QString::number(depth) + "/apps/deep.png");
        const FreedesktopIconTheme chain(m_paths, prefix + "0");
        const bool reached = chain.lookup("deep", 48, 1).has_value();
        EXPECT_EQ(reached, depth <= FreedesktopIconTheme::kMaximumInheritsDepth) << depth;
    }
}

TEST_F(IconThemeFixture, AnInheritanceCycleEnds)
{
    theme("share/icons/CycleA", "Inherits=CycleB\nDirectories=apps\n[apps]\nSize=48\n");
    theme("share/icons/CycleB", "Inherits=CycleA\nDirectories=apps\n[apps]\nSize=48\n");
    const FreedesktopIconTheme cycle(m_paths, "CycleA");
    EXPECT_EQ(found(cycle, "missing", 48), "(none)");
    EXPECT_EQ(found(cycle, "hicolor-only", 128), "share/icons/hicolor/128x128/apps/hicolor-only.png");
}

// Each change lands between two looks-up; the theme checks its folders' and index's times only
// once the scheduler's clock has moved a listing's lifetime on. The time of what the change
// touched is set by hand: moved (a change the check must see) or put back (the check must then
// read no listing or index again, so the change stays unseen).
TEST_F(IconThemeFixture, ChangesAreSeenAtTheNextCheckOfTheFoldersTimes)
{
    const auto timeOf = [this](const QString& relative) {
        struct stat facts {};
        EXPECT_EQ(::stat(QFile::encodeName(path(relative)).constData(), &facts), 0) << relative.toStdString();
        return facts.st_mtim;
    };
    const auto setTime = [this](const QString& relative, timespec modified) {
        const timespec times[2] = {{0, UTIME_OMIT}, modified};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(relative)).constData(), times, 0), 0) << relative.toStdString();
    };
    const struct {
        const char* what;
        const char* timed; // the folder or index whose time the change moves
        std::function<void()> change;
        const char* name;
        int size;
        bool timeKept;
        const char* expected;
    } cases[] = {
        {"an icon put in a listed folder", "share/icons/Fixture/48x48/apps", [&] { touch("share/icons/Fixture/48x48/apps/late.png"); },
         "late", 48, false, "share/icons/Fixture/48x48/apps/late.png"},
        {"an icon put in a listed folder, its time kept", "share/icons/Fixture/48x48/apps",
         [&] { touch("share/icons/Fixture/48x48/apps/late.png"); }, "late", 48, true, "(none)"},
        {"an icon put in a parent's folder", "share/icons/Parent/32x32/apps", [&] { touch("share/icons/Parent/32x32/apps/late.png"); },
         "late", 32, false, "share/icons/Parent/32x32/apps/late.png"},
        {"a folder of the index's new", "share/icons/Fixture/index.theme",
         [&] {
             theme("share/icons/Fixture", "Inherits=Parent\nDirectories=24x24/apps,48x48/apps\n[24x24/apps]\nSize=24\nType=Fixed\n"
                                          "[48x48/apps]\nSize=48\nType=Threshold\n");
             touch("share/icons/Fixture/24x24/apps/late.png");
         },
         "late", 24, false, "share/icons/Fixture/24x24/apps/late.png"},
        {"a folder of the index's new, its time kept", "share/icons/Fixture/index.theme",
         [&] {
             theme("share/icons/Fixture", "Inherits=Parent\nDirectories=24x24/apps,48x48/apps\n[24x24/apps]\nSize=24\nType=Fixed\n"
                                          "[48x48/apps]\nSize=48\nType=Threshold\n");
             touch("share/icons/Fixture/24x24/apps/late.png");
         },
         "late", 24, true, "(none)"},
        {"the theme's folder made in another icon folder", nullptr, [&] { touch("home/.icons/Parent/32x32/apps/late.png"); }, "late", 32,
         false, "home/.icons/Parent/32x32/apps/late.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(path("share/icons/Fixture/24x24")).removeRecursively();
        QDir(path("home/.icons/Parent")).removeRecursively();
        for (const char* file : {"share/icons/Fixture/48x48/apps/late.png", "share/icons/Parent/32x32/apps/late.png"})
            QFile::remove(path(file));
        SetUp();
        ManualScheduler scheduler;
        const FreedesktopIconTheme fixture(m_paths, "Fixture", scheduler.clock());
        // Every folder the name is looked for in is listed now, and the themes read.
        ASSERT_EQ(found(fixture, c.name, c.size), "(none)");
        const std::optional<timespec> before = c.timed ? std::optional(timeOf(c.timed)) : std::nullopt;
        c.change();
        if (before)
            setTime(c.timed, c.timeKept ? *before : timespec{before->tv_sec - 10, before->tv_nsec});
        EXPECT_EQ(found(fixture, c.name, c.size), "(none)") << "before any check";
        scheduler.advance(FreedesktopIconTheme::kListingLifetime - Duration(1));
        EXPECT_EQ(found(fixture, c.name, c.size), "(none)") << "just before the check";
        scheduler.advance(Duration(1));
        EXPECT_EQ(found(fixture, c.name, c.size), c.expected) << "at the check";
    }
}

TEST(IconThemeSearchPathsTest, FollowTheBaseFolders)
{
    QProcessEnvironment environment;
    environment.insert("HOME", "/h");
    environment.insert("XDG_DATA_HOME", "/h/data");
    environment.insert("XDG_DATA_DIRS", "/a:relative:/b/");
    const IconThemeSearchPaths paths = IconThemeSearchPaths::of(environment);
    EXPECT_EQ(paths.iconFolders, QStringList({"/h/.icons", "/h/data/icons", "/a/icons", "/b/icons"}));
    EXPECT_EQ(paths.pixmapFolders, QStringList({"/usr/share/pixmaps"}));
}

TEST(FreedesktopIconThemeNameTest, ReadsGsettingsThenGtkSettingsThenGtksDefaultThenHicolor)
{
    EXPECT_EQ(FreedesktopIconThemeName::parseSetting("'Adwaita'\n"), "Adwaita");
    EXPECT_FALSE(FreedesktopIconThemeName::parseSetting("''"));
    EXPECT_FALSE(FreedesktopIconThemeName::parseSetting("'../etc'"));
    EXPECT_FALSE(FreedesktopIconThemeName::parseSetting("Adwaita"));
    EXPECT_EQ(FreedesktopIconThemeName::parseGtkSettings("[Other]\ngtk-icon-theme-name=No\n[Settings]\ngtk-icon-theme-name = \"Papirus\"\n"), "Papirus");
    EXPECT_FALSE(FreedesktopIconThemeName::parseGtkSettings("[Settings]\ngtk-icon-theme-name=a/b\n"));

    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    QProcessEnvironment environment;
    environment.insert("XDG_CONFIG_HOME", config.path());
    // The icon folders are the test's own: none of the machine's themes counts.
    environment.insert("HOME", config.filePath("home"));
    environment.insert("XDG_DATA_HOME", config.filePath("data"));
    environment.insert("XDG_DATA_DIRS", config.filePath("system"));
    const auto noTool = [] { return std::optional<QByteArray>(); };
    // Nothing set: GTK's default theme once it is installed (in any icon folder), else hicolor.
    EXPECT_EQ(FreedesktopIconThemeName::current(environment, noTool), "hicolor");
    QDir().mkpath(config.filePath("system/icons/Adwaita"));
    EXPECT_EQ(FreedesktopIconThemeName::current(environment, noTool), "hicolor") << "a folder without an index is no theme";
    for (const char* index : {"system/icons/Adwaita/index.theme", "home/.icons/Adwaita/index.theme"}) {
        SCOPED_TRACE(index);
        QDir().mkpath(QFileInfo(config.filePath(index)).path());
        QFile theme(config.filePath(index));
        ASSERT_TRUE(theme.open(QIODevice::WriteOnly));
        theme.write("[Icon Theme]\nName=Adwaita\nDirectories=\n");
        theme.close();
        EXPECT_EQ(FreedesktopIconThemeName::current(environment, noTool), "Adwaita");
        QFile::remove(config.filePath(index));
    }
    QDir().mkpath(config.filePath("gtk-3.0"));
    QFile settings(config.filePath("gtk-3.0/settings.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Settings]\ngtk-icon-theme-name=Breeze\n");
    settings.close();
    EXPECT_EQ(FreedesktopIconThemeName::current(environment, noTool), "Breeze");
    EXPECT_EQ(FreedesktopIconThemeName::current(environment, [] { return std::optional<QByteArray>("'Yaru'\n"); }), "Yaru");
}

class ApplicationIconsFixture : public IconThemeFixture {
protected:
    void writeFile(const QString& relative, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    FreedesktopApplicationIcons icons() const
    {
        return FreedesktopApplicationIcons(std::make_shared<FreedesktopIconTheme>(m_paths, "Fixture"));
    }
};

TEST_F(ApplicationIconsFixture, DrawsSvgPngAndXpmIntoTheSquareAskedFor)
{
    writeFile("share/icons/Fixture/scalable/apps/red.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='8'><rect width='16' height='8' fill='#ff0000'/></svg>");
    QImage blue(48, 48, QImage::Format_ARGB32);
    blue.fill(QColor(0, 0, 255));
    QDir().mkpath(path("share/icons/Fixture/48x48/apps"));
    ASSERT_TRUE(blue.save(path("share/icons/Fixture/48x48/apps/blue.png")));
    ASSERT_TRUE(blue.save(path("pixmaps/blue-xpm.xpm"), "XPM"));
    const FreedesktopApplicationIcons drawer = icons();

    const QImage svg = drawer.render(path("share/icons/Fixture/scalable/apps/red.svg"), 128);
    ASSERT_EQ(svg.size(), QSize(128, 128));
    EXPECT_EQ(QColor(svg.pixel(64, 64)), QColor(255, 0, 0));
    EXPECT_EQ(qAlpha(svg.pixel(64, 4)), 0) << "a wide picture is centred, proportions kept";
    for (const char* file : {"share/icons/Fixture/48x48/apps/blue.png", "pixmaps/blue-xpm.xpm"}) {
        const QImage image = drawer.render(path(file), 128);
        ASSERT_EQ(image.size(), QSize(128, 128)) << file;
        EXPECT_EQ(QColor(image.pixel(127, 127)), QColor(0, 0, 255)) << file;
    }
    writeFile("pixmaps/broken.png", "not a picture");
    EXPECT_TRUE(drawer.render(path("pixmaps/broken.png"), 128).isNull());
    EXPECT_TRUE(drawer.render(path("pixmaps/absent.png"), 128).isNull());
}

TEST_F(ApplicationIconsFixture, AnEntrysIconComesFromItsIconKey)
{
    writeFile("apps/editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\nIcon=editor\n");
    writeFile("apps/plain.desktop", "[Desktop Entry]\nType=Application\nName=Plain\nExec=plain\n");
    const FreedesktopApplicationIcons drawer = icons();
    EXPECT_EQ(drawer.iconFile(path("apps/editor.desktop"), 48, 2), path("share/icons/Fixture/48x48@2/apps/editor.png"));
    EXPECT_FALSE(drawer.iconFile(path("apps/plain.desktop"), 48, 2));
    EXPECT_FALSE(drawer.iconFile(path("apps/absent.desktop"), 48, 2));
    const QImage generic = drawer.genericIcon(128);
    EXPECT_EQ(generic.size(), QSize(128, 128)) << "no theme has a generic icon: the placeholder";
    EXPECT_GT(qAlpha(generic.pixel(64, 64)), 0);
}

} // namespace
} // namespace quaymark::platform
