// Where a drop on the file list goes, copy or move by modifier and origin, and the uri-list reader.
#include "Views/Finder/FileList/FinderDrawerFileDropRules.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "Quaymark/Views/Finder/FinderDrawerTestCaseName.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

FinderDrawerFileItem dropItem(const QString& name, bool directory, std::optional<QUrl> target = std::nullopt)
{
    FinderDrawerFileItem item;
    item.id = QStringLiteral("/d/") + name;
    item.url = QUrl::fromLocalFile(item.id);
    item.name = name;
    item.isDirectory = directory;
    item.targetURL = target;
    return item;
}

const QUrl dropFolder = QUrl::fromLocalFile(QStringLiteral("/d"));

struct TargetCase {
    const char* name;
    QList<FinderDrawerFileListRow> rows;
    int row;
    FinderDrawerFileDropRules::Target expected;
};

class FinderDrawerDropTargetCases : public ::testing::TestWithParam<TargetCase> {};

TEST_P(FinderDrawerDropTargetCases, GoesWhereTheHighlightShows)
{
    const TargetCase& c = GetParam();
    EXPECT_EQ(FinderDrawerFileDropRules::dropTarget(c.rows, dropFolder, c.row), c.expected) << c.name;
}

QList<FinderDrawerFileListRow> dropRows()
{
    return FinderDrawerFileListRows::build(
        {}, {{"f", "Folders",
              {dropItem("file.txt", false), dropItem("alias", true, QUrl::fromLocalFile("/elsewhere/real")),
               dropItem("Inbox", true)}}});
}

INSTANTIATE_TEST_SUITE_P(
    Table, FinderDrawerDropTargetCases,
    ::testing::Values(
        TargetCase{"on a folder row: into it, highlighted", dropRows(), 3, {QUrl::fromLocalFile("/d/Inbox"), 3}},
        TargetCase{"on an alias to a folder: into its target", dropRows(), 2, {QUrl::fromLocalFile("/elsewhere/real"), 2}},
        TargetCase{"on a file row: the list's folder", dropRows(), 1, {dropFolder, std::nullopt}},
        TargetCase{"on a header row: the list's folder", dropRows(), 0, {dropFolder, std::nullopt}},
        TargetCase{"below the last row, a folder: the list's folder, not the folder", dropRows(), -1, {dropFolder, std::nullopt}},
        TargetCase{"past the end: the list's folder", dropRows(), 9, {dropFolder, std::nullopt}},
        TargetCase{"an empty list: the list's folder", {}, -1, {dropFolder, std::nullopt}}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return finderDrawerTestCaseName(info.param.name); });

struct OperationCase {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    bool inside;
    std::optional<bool> sameFileSystem;
    bool copies;
};

TEST(FinderDrawerFileDropRules, CtrlCopiesShiftMovesAndOtherwiseTheFileSystemDecides)
{
    const OperationCase cases[] = {
        {"ctrl copies even on one file system", Qt::ControlModifier, true, true, true},
        {"shift moves even across file systems", Qt::ShiftModifier, true, false, false},
        {"shift moves a drag from another program", Qt::ShiftModifier, false, std::nullopt, false},
        {"from inside on one file system: move", {}, true, true, false},
        {"from inside across file systems: copy", {}, true, false, true},
        {"from inside, unknown: move", {}, true, std::nullopt, false},
        {"from another program: copy", {}, false, true, true},
        {"ctrl and shift: ctrl wins", Qt::ControlModifier | Qt::ShiftModifier, true, true, true},
    };
    for (const OperationCase& c : cases)
        EXPECT_EQ(FinderDrawerFileDropRules::copies(c.modifiers, c.inside, c.sameFileSystem), c.copies) << c.name;
}

TEST(FinderDrawerFileDropRules, TheUriListKeepsLocalFilesOnlyAndRoundTrips)
{
    const QByteArray data = "# a comment\r\nfile:///tmp/a%20b.txt\r\nhttps://example.org/x\r\n\r\nfile:///tmp/c\n"
                            "not a url at all\r\nfile://\r\nfile://server/share/x\r\nfile://localhost/tmp/d#[frag?\r\n"
                            "file:%2F/20%00?\r\nfile:///tmp/nul%00here\r\n";
    const QList<QUrl> urls = FinderDrawerFileDropRules::parseUriList(data);
    ASSERT_EQ(urls.size(), 3) << "another host's file, a \"//host\" path and a NUL are left out";
    EXPECT_EQ(urls.at(0).toLocalFile(), QStringLiteral("/tmp/a b.txt"));
    EXPECT_EQ(urls.at(1).toLocalFile(), QStringLiteral("/tmp/c"));
    EXPECT_EQ(urls.at(2), QUrl::fromLocalFile(QStringLiteral("/tmp/d"))) << "no fragment carried along";
    EXPECT_EQ(FinderDrawerFileDropRules::parseUriList(FinderDrawerFileDropRules::uriList(urls)), urls);
    EXPECT_TRUE(FinderDrawerFileDropRules::fileURLs(nullptr).isEmpty());
}

TEST(FinderDrawerFileDropRules, ItemsInOneFolderShareItsFileSystem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("into")));
    QFile file(dir.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QUrl into = QUrl::fromLocalFile(dir.filePath(QStringLiteral("into")));
    EXPECT_EQ(FinderDrawerFileDropRules::sameFileSystem({QUrl::fromLocalFile(file.fileName())}, into), true);
    EXPECT_EQ(FinderDrawerFileDropRules::sameFileSystem({QUrl::fromLocalFile(dir.filePath("gone"))}, into), std::nullopt);
    if (QFileInfo::exists(QStringLiteral("/proc/self"))) {
        EXPECT_EQ(FinderDrawerFileDropRules::sameFileSystem({QUrl::fromLocalFile(QStringLiteral("/proc/self"))}, into), false);
    }
}

} // namespace
} // namespace quaymark
