#include "Services/Finder/FinderDrawerMetadataService.hpp"
#include "Services/Finder/FinderDrawerPreviewText.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quaymark {
namespace {

namespace Text = FinderDrawerPreviewText;

FinderDrawerPreviewItem previewFile(const char* id, std::optional<qint64> size)
{
    return {.id = QString::fromUtf8(id), .name = QString::fromUtf8(id), .url = QUrl::fromLocalFile(QStringLiteral("/d/") + id),
            .isDirectory = false, .fileSize = size};
}

FinderDrawerPreviewItem previewFolder(const char* id)
{
    return {.id = QString::fromUtf8(id), .name = QString::fromUtf8(id), .url = QUrl::fromLocalFile(QStringLiteral("/d/") + id),
            .isDirectory = true};
}

TEST(FinderDrawerPreviewText, SummaryLinesFollowTheSelectionAndItsSizeState)
{
    const QList<FinderDrawerPreviewItem> files{previewFile("a", 1000), previewFile("b", 2000), previewFile("c", 500)};
    const QList<FinderDrawerPreviewItem> mixed{previewFile("a", 1000), previewFile("b", 2000), previewFolder("f")};
    const QList<FinderDrawerPreviewItem> folders{previewFolder("f"), previewFolder("g")};
    const QString mixedID = Text::multipleSelectionID(mixed);
    using State = FinderDrawerMultipleSelectionSizeState;
    struct Case {
        const char* name;
        QList<FinderDrawerPreviewItem> items;
        std::optional<State> state;
        QString expected;
    };
    const QList<Case> cases{
        {"plain files sum at once", files, std::nullopt, QStringLiteral("3 files — 3.5 kB")},
        {"a folder without state is calculating", mixed, std::nullopt, QStringLiteral("2 files, 1 folders — Calculating size")},
        {"calculating state", mixed, State{mixedID, std::nullopt, true, false}, QStringLiteral("2 files, 1 folders — Calculating size")},
        {"total arrived", mixed, State{mixedID, 12'000, false, false}, QStringLiteral("2 files, 1 folders — 12 kB")},
        {"unreadable suffix", mixed, State{mixedID, 12'000, false, true},
         QStringLiteral("2 files, 1 folders — 12 kB, some items couldn't be read")},
        {"a state of another selection is ignored", mixed, State{QStringLiteral("x|y"), 99, false, false},
         QStringLiteral("2 files, 1 folders — Calculating size")},
        {"folders only", folders, std::nullopt, QStringLiteral("2 folders — Calculating size")},
        {"an item without size adds nothing", {previewFile("a", 1000), previewFile("b", std::nullopt)}, std::nullopt,
         QStringLiteral("2 files — 1 kB")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text::multipleSelectionSummary(c.items, c.state), c.expected) << c.name;
}

TEST(FinderDrawerPreviewText, OnlyPlainFilesWithKnownSizesHaveTheirTotalAtOnce)
{
    const auto files = Text::immediateSizeState({previewFile("a", 1000), previewFile("b", 2000), previewFile("c", 500)});
    ASSERT_TRUE(files.has_value());
    EXPECT_EQ(*files, (FinderDrawerMultipleSelectionSizeState{QStringLiteral("a|b|c"), 3500, false, false}));
    EXPECT_FALSE(Text::immediateSizeState({previewFile("a", 1), previewFolder("f")}).has_value());
    EXPECT_FALSE(Text::immediateSizeState({previewFile("a", 1), previewFile("b", std::nullopt)}).has_value());
    EXPECT_EQ(Text::singleLoadID({.id = QStringLiteral("/d/a"), .tagNames = {QStringLiteral("Red\n6"), QStringLiteral("Work")}}),
              QStringLiteral("/d/a|Red\n6,Work"));
}

TEST(FinderDrawerPreviewText, LocationComponentsRunFromTheRootToTheParent)
{
    struct Case {
        QString path;
        QStringList expected;
    };
    const QList<Case> cases{
        {"/Volumes/Data/Projects/plan.txt", {"/", "/Volumes", "/Volumes/Data", "/Volumes/Data/Projects"}},
        {"/plan.txt", {"/"}},
        {"/", {"/"}},
        {"/a/./b/../c/file", {"/", "/a", "/a/c"}},
    };
    for (const Case& c : cases) {
        QStringList paths;
        for (const QUrl& url : Text::locationComponents(QUrl::fromLocalFile(c.path)))
            paths.append(url.toLocalFile());
        EXPECT_EQ(paths, c.expected) << c.path.toStdString();
    }
    EXPECT_EQ(Text::componentDisplayName(QUrl::fromLocalFile(QStringLiteral("/Volumes/Data"))), QStringLiteral("Data"));
}

TEST(FinderDrawerPreviewText, TagColoursComeFromTheLabelNumberBeforeTheName)
{
    using C = FinderDrawerTagColor;
    struct Case {
        const char* name;
        int label;
        C expected;
    };
    const QList<Case> cases{
        {"Red", 2, C::green},        {"red", 0, C::secondaryLabel}, {"Grey", 0, C::gray},   {"灰色", 0, C::gray},
        {"Gray", 0, C::gray},        {"Work", 9, C::secondaryLabel}, {"Red", 9, C::secondaryLabel},
        {"橙色", 0, C::orange},      {"Blue", 0, C::blue},          {"Work", 7, C::orange}, {"Work", 0, C::secondaryLabel},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text::tagColor(QString::fromUtf8(c.name), c.label), c.expected) << c.name << " " << c.label;
    const QList<C> byNumber{C::gray, C::green, C::purple, C::blue, C::yellow, C::red, C::orange};
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(Text::colorForLabelNumber(n), byNumber[n - 1]) << n;
}

TEST(FinderDrawerPreviewText, RenameCommitsOnlyARealChange)
{
    EXPECT_EQ(Text::committedName(QStringLiteral("  plan.txt \n"), QStringLiteral("old.txt")), QStringLiteral("plan.txt"));
    EXPECT_FALSE(Text::committedName(QStringLiteral("old.txt"), QStringLiteral("old.txt")).has_value());
    EXPECT_FALSE(Text::committedName(QStringLiteral("   "), QStringLiteral("old.txt")).has_value());
    EXPECT_EQ(Text::cleanFinderTags({QStringLiteral("Work\n4"), QStringLiteral("   "), QStringLiteral(" Home "), QStringLiteral("Work")}),
              (QStringList{QStringLiteral("Work"), QStringLiteral("Home"), QStringLiteral("Work")}));
}

TEST(FinderDrawerPreviewText, PreviewItemsReadTheirOwnEntry)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();
    ASSERT_TRUE(QFile::link(file.fileName(), dir.filePath(QStringLiteral("alias.txt"))));
    const auto item = [&](const QString& name, bool isDirectory) {
        FinderDrawerFileItem fileItem;
        fileItem.id = dir.filePath(name);
        fileItem.name = name;
        fileItem.url = QUrl::fromLocalFile(dir.filePath(name));
        fileItem.isDirectory = isDirectory;
        fileItem.kind = QStringLiteral("ignored");
        fileItem.fileSize = 999;
        return Text::previewItem(fileItem);
    };
    const FinderDrawerPreviewItem notes = item(QStringLiteral("notes.txt"), false);
    EXPECT_EQ(notes.fileSize, 5) << "the file's own size, not the listing's";
    EXPECT_NE(notes.kind, QStringLiteral("ignored"));
    EXPECT_TRUE(notes.modifiedAt.has_value());
    const FinderDrawerPreviewItem alias = item(QStringLiteral("alias.txt"), false);
    EXPECT_EQ(alias.url, QUrl::fromLocalFile(dir.filePath(QStringLiteral("alias.txt")))) << "an alias keeps its own URL";
    const FinderDrawerPreviewItem missingFile = item(QStringLiteral("gone.bin"), false);
    EXPECT_EQ(missingFile.kind, QStringLiteral("File"));
    EXPECT_EQ(missingFile.fileSize, 0);
    EXPECT_FALSE(missingFile.modifiedAt.has_value());
    const FinderDrawerPreviewItem missingFolder = item(QStringLiteral("gone"), true);
    EXPECT_EQ(missingFolder.kind, QStringLiteral("Folder"));
    EXPECT_FALSE(missingFolder.fileSize.has_value());
}

FinderDrawerMetadataSnapshot snapshotWithSections(QList<FinderDrawerMetadataSection> sections)
{
    FinderDrawerMetadataSnapshot snapshot;
    snapshot.id = QStringLiteral("/d/a.md");
    snapshot.url = QUrl::fromLocalFile(snapshot.id);
    snapshot.name = QStringLiteral("a.md");
    snapshot.fileSize = 12;
    snapshot.canChangeDefaultApp = true;
    snapshot.isPartial = false;
    snapshot.sections = std::move(sections);
    return snapshot;
}

QStringList rowIDs(const FinderDrawerMetadataSection& section)
{
    QStringList ids;
    for (const auto& row : section.rows)
        ids << row.id;
    return ids;
}

TEST(FinderDrawerPreviewText, TheDefaultAppRowGoesAfterSizeThenKindAndIsNeverDoubled)
{
    const FinderDrawerMetadataRow kind{QStringLiteral("kind"), QStringLiteral("Kind"), QStringLiteral("Markdown")};
    const FinderDrawerMetadataRow size{QStringLiteral("size"), QStringLiteral("Size"), QStringLiteral("12 B")};
    const FinderDrawerMetadataRow old{QStringLiteral("default-app"), QStringLiteral("Default App"), QStringLiteral("Old")};
    const FinderDrawerMetadataRow other{QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("x")};
    const FinderDrawerMetadataSection time{QStringLiteral("time"), QStringLiteral("Time"), {other}};
    struct Case {
        const char* name;
        QList<FinderDrawerMetadataSection> sections;
        QStringList firstSectionRows;
    };
    const QList<Case> cases{
        {"after size", {{QStringLiteral("basic"), QStringLiteral("Basic"), {kind, size, other}}}, {"kind", "size", "default-app", "x"}},
        {"after kind", {{QStringLiteral("basic"), QStringLiteral("Basic"), {other, kind}}}, {"x", "kind", "default-app"}},
        {"replaced", {{QStringLiteral("basic"), QStringLiteral("Basic"), {old, kind, size}}}, {"kind", "size", "default-app"}},
        {"at the top", {{QStringLiteral("basic"), QStringLiteral("Basic"), {other}}}, {"default-app", "x"}},
        {"a new basic section first", {time}, {"default-app"}},
    };
    for (const Case& c : cases) {
        const FinderDrawerMetadataSnapshot before = snapshotWithSections(c.sections);
        const FinderDrawerMetadataSnapshot after = before.updatingDefaultApplicationName(QStringLiteral("Editor"));
        ASSERT_FALSE(after.sections.isEmpty()) << c.name;
        EXPECT_EQ(after.sections.first().id, QStringLiteral("basic")) << c.name;
        EXPECT_EQ(rowIDs(after.sections.first()), c.firstSectionRows) << c.name;
        EXPECT_EQ(after.defaultApplicationName, QStringLiteral("Editor")) << c.name;
        // Every other field stays.
        FinderDrawerMetadataSnapshot rest = after;
        rest.sections = before.sections;
        rest.defaultApplicationName = before.defaultApplicationName;
        EXPECT_EQ(rest, before) << c.name;
    }
    const auto created = snapshotWithSections({time}).updatingDefaultApplicationName(QStringLiteral("Editor"));
    EXPECT_EQ(created.sections.first().title, QStringLiteral("Basic"));
    EXPECT_EQ(created.sections.at(1), time);
}

} // namespace
} // namespace quaymark
