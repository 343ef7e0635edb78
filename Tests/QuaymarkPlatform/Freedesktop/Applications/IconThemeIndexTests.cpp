// The icon theme index reader: what each index.theme form gives, its bounds, and the size rules.
#include "Freedesktop/Applications/IconThemeIndex.hpp"

#include <QFile>

#include <gtest/gtest.h>

namespace quaymark::platform {
namespace {

using Type = IconThemeDirectory::Type;

IconThemeDirectory iconDirectory(QString path, int size, Type type, int scale = 1, int minSize = 0, int maxSize = 0, int threshold = 2)
{
    return IconThemeDirectory{std::move(path), size, scale, type, minSize ? minSize : size, maxSize ? maxSize : size, threshold};
}

TEST(IconThemeIndexTest, ReadsTheThemeItsParentsAndItsFolders)
{
    const QByteArray text = "# comment\n[Icon Theme]\nName=Fixture\nName[de]=Vorlage\nInherits = Parent, hicolor ,Parent\n"
                            "Directories=16x16/apps,48x48/apps,scalable/apps\nScaledDirectories=48x48@2/apps\n\n"
                            "[16x16/apps]\nSize=16\nType=Fixed\n"
                            "[48x48/apps]\nSize=48\nThreshold=4\n"
                            "[scalable/apps]\nSize=64\nType=Scalable\nMinSize=8\nMaxSize=512\n"
                            "[48x48@2/apps]\nSize=48\nScale=2\nType=Threshold\n";
    const auto index = IconThemeIndex::parse(text);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->name, "Fixture");
    EXPECT_EQ(index->inherits, QStringList({"Parent", "hicolor"}));
    const QList<IconThemeDirectory> expected{iconDirectory("16x16/apps", 16, Type::fixed),
                                             iconDirectory("48x48/apps", 48, Type::threshold, 1, 0, 0, 4),
                                             iconDirectory("scalable/apps", 64, Type::scalable, 1, 8, 512),
                                             iconDirectory("48x48@2/apps", 48, Type::threshold, 2)};
    EXPECT_EQ(index->directories, expected);
}

TEST(IconThemeIndexTest, LeavesOutFoldersAndParentsThatLeaveTheTheme)
{
    const QByteArray text = "[Icon Theme]\nInherits=../up,a/b,.,Good\n"
                            "Directories=../x,/abs,a//b,./a,nogroup,nosize,zero,huge,ok\n"
                            "[../x]\nSize=16\n[/abs]\nSize=16\n[a//b]\nSize=16\n[./a]\nSize=16\n"
                            "[nosize]\nType=Fixed\n[zero]\nSize=0\n[huge]\nSize=99999\n[ok]\nSize=24\nScale=99\n";
    const auto index = IconThemeIndex::parse(text);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->inherits, QStringList({"Good"}));
    ASSERT_EQ(index->directories.size(), 1);
    EXPECT_EQ(index->directories.front().path, "ok");
    EXPECT_EQ(index->directories.front().scale, 1) << "a scale out of range falls back to 1";
}

TEST(IconThemeIndexTest, TextWithoutTheThemeGroupIsNoTheme)
{
    EXPECT_FALSE(IconThemeIndex::parse(""));
    EXPECT_FALSE(IconThemeIndex::parse("[Desktop Entry]\nName=x\n"));
    EXPECT_FALSE(IconThemeIndex::parse("[Icon Theme\nName=x\n"));
}

TEST(IconThemeIndexTest, TheLargestIndexIsReadAndOneByteMoreIsNot)
{
    QByteArray text = "[Icon Theme]\nDirectories=a\n[a]\nSize=16\n#";
    text.append(IconThemeIndex::kMaximumIndexBytes - text.size(), 'x');
    ASSERT_EQ(text.size(), IconThemeIndex::kMaximumIndexBytes);
    ASSERT_TRUE(IconThemeIndex::parse(text));
    EXPECT_EQ(IconThemeIndex::parse(text)->directories.size(), 1);
    text.append('x');
    EXPECT_FALSE(IconThemeIndex::parse(text));
}

TEST(IconThemeIndexTest, KeepsAtMostTheMostFolders)
{
    for (const int count : {IconThemeIndex::kMaximumDirectories, IconThemeIndex::kMaximumDirectories + 1}) {
        QByteArray list;
        QByteArray groups;
        for (int index = 0; index < count; ++index) {
            const QByteArray name = "d" + QByteArray::number(index);
            list += (index ? "," : "") + name;
            groups += "[" + name + "]\nSize=16\n";
        }
        const auto index = IconThemeIndex::parse("[Icon Theme]\nDirectories=" + list + "\n" + groups);
        ASSERT_TRUE(index);
        EXPECT_EQ(index->directories.size(), IconThemeIndex::kMaximumDirectories) << count;
        EXPECT_EQ(index->directories.back().path, "d" + QString::number(IconThemeIndex::kMaximumDirectories - 1));
    }
}

TEST(IconThemeIndexTest, TheDebianThemesAreReadWhole)
{
    for (const char* name : {"hicolor", "adwaita"}) {
        QFile file(QStringLiteral(QUAYMARK_SOURCE_DIR "/../Tests/Fuzz/corpus/IconThemeIndex/%1.index.theme").arg(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const auto index = IconThemeIndex::parse(file.readAll());
        ASSERT_TRUE(index) << name;
        EXPECT_GT(index->directories.size(), 50) << name;
    }
}

struct SizeCase {
    IconThemeDirectory directory;
    int size;
    int scale;
    bool matches;
    int distance;
};

TEST(IconThemeIndexTest, SizeMatchAndDistanceFollowTheFolderType)
{
    const QList<SizeCase> cases{
        {iconDirectory("f", 48, Type::fixed), 48, 1, true, 0},
        {iconDirectory("f", 48, Type::fixed), 47, 1, false, 1},
        {iconDirectory("f", 48, Type::fixed), 24, 2, false, 0},  // same pixels, other scale
        {iconDirectory("f", 128, Type::fixed), 64, 2, false, 0},
        {iconDirectory("f2", 48, Type::fixed, 2), 48, 2, true, 0},
        {iconDirectory("f2", 48, Type::fixed, 2), 40, 2, false, 16},
        {iconDirectory("s", 64, Type::scalable, 1, 16, 256), 16, 1, true, 0},
        {iconDirectory("s", 64, Type::scalable, 1, 16, 256), 300, 1, false, 44},
        {iconDirectory("s", 64, Type::scalable, 1, 16, 256), 8, 1, false, 8},
        {iconDirectory("t", 48, Type::threshold), 50, 1, true, 0},
        {iconDirectory("t", 48, Type::threshold), 51, 1, false, 1},
        {iconDirectory("t", 48, Type::threshold), 40, 1, false, 6},
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(c.directory.matchesSize(c.size, c.scale), c.matches) << c.directory.path.toStdString() << " " << c.size << "@" << c.scale;
        EXPECT_EQ(c.directory.sizeDistance(c.size, c.scale), c.distance) << c.directory.path.toStdString() << " " << c.size << "@" << c.scale;
    }
}

} // namespace
} // namespace quaymark::platform
