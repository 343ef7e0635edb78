// Where the file operator puts what it copies and moves: the next free name, never over an item.
#include "Services/Finder/Operations/FinderDrawerFileOperator.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

namespace quaymark {
namespace file_operator_placing_tests {

namespace Operator = FinderDrawerFileOperator;
using Kind = FinderDrawerFileChange::Kind;

enum class Operation { copy = Operator::kCopyOperation, move = Operator::kMoveOperation };

Operator::Result placing(const QList<QUrl>& urls, const QUrl& folder, Operation operation, const Operator::BeforePlacing& before = {})
{
    return Operator::perform(urls, folder, int(operation), before);
}

void plantFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QUrl fileURL(const QString& path) { return QUrl::fromLocalFile(path); }

struct NumberedNameCase {
    const char* name;
    int attempt;
    const char* expected;
};

void PrintTo(const NumberedNameCase& test, std::ostream* out) { *out << test.name; }

class FinderDrawerNumberedName : public ::testing::TestWithParam<NumberedNameCase> {};

TEST_P(FinderDrawerNumberedName, PutsTheNumberBeforeTheLastExtension)
{
    EXPECT_EQ(Operator::numberedName(QString::fromUtf8(GetParam().name), GetParam().attempt),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Names, FinderDrawerNumberedName,
                         ::testing::Values(NumberedNameCase{"Report.pdf", 1, "Report.pdf"}, NumberedNameCase{"Report.pdf", 2, "Report 2.pdf"},
                                           NumberedNameCase{"Notes", 3, "Notes 3"},
                                           NumberedNameCase{"archive.tar.gz", 2, "archive.tar 2.gz"},
                                           NumberedNameCase{".bashrc", 2, ".bashrc 2"}, NumberedNameCase{"trailing.", 2, "trailing. 2"}));

// Names already in the folder, the item duplicated, and the copy's expected name.
struct DuplicateCase {
    const char* what;
    QStringList existing;
    const char* item;
    const char* expected;
};

void PrintTo(const DuplicateCase& test, std::ostream* out) { *out << test.what; }

class FinderDrawerDuplicateNames : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(FinderDrawerDuplicateNames, ACopyIntoItsOwnFolderTakesTheNextFreeName)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const DuplicateCase& test = GetParam();
    for (const QString& name : test.existing)
        plantFile(root.filePath(name), name.toUtf8());
    const QString item = root.filePath(QString::fromUtf8(test.item));
    plantFile(item, "original");

    const auto result = placing({fileURL(item)}, fileURL(root.path()), Operation::copy);

    ASSERT_FALSE(result.didFail) << test.what;
    ASSERT_EQ(result.changes.size(), 1);
    const QString copy = root.filePath(QString::fromUtf8(test.expected));
    EXPECT_EQ(result.changes[0], (FinderDrawerFileChange{Kind::copy, fileURL(item), fileURL(copy), std::nullopt})) << test.what;
    EXPECT_EQ(contentsOf(copy), "original");
    for (const QString& name : test.existing)
        EXPECT_EQ(contentsOf(root.filePath(name)), name.toUtf8()) << "an existing item is never replaced";
    EXPECT_EQ(result.changedFolders, QList<QUrl>{fileURL(root.path())});
}

INSTANTIATE_TEST_SUITE_P(Clashes, FinderDrawerDuplicateNames,
                         ::testing::Values(DuplicateCase{"first copy", {}, "Report.pdf", "Report 2.pdf"},
                                           DuplicateCase{"2 taken", {"Report 2.pdf"}, "Report.pdf", "Report 3.pdf"},
                                           DuplicateCase{"2 and 3 taken", {"Report 2.pdf", "Report 3.pdf"}, "Report.pdf", "Report 4.pdf"},
                                           DuplicateCase{"no extension", {"Notes 2"}, "Notes", "Notes 3"},
                                           DuplicateCase{"two extensions", {}, "archive.tar.gz", "archive.tar 2.gz"}));

TEST(FinderDrawerFileOperatorPlacing, ANameTakenAfterItWasFoundFreeIsKeptAndTheNextIsUsed)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString item = root.filePath(QStringLiteral("a.txt"));
    plantFile(item, "original");
    const auto intrude = [](const QString& target) {
        if (target.endsWith(QLatin1String("a 2.txt")))
            plantFile(target, "intruder");
    };

    for (const Operation operation : {Operation::copy, Operation::move}) {
        const QString target = root.filePath(operation == Operation::copy ? QStringLiteral("same") : QStringLiteral("other"));
        const QString source = operation == Operation::copy ? item : root.filePath(QStringLiteral("other-source/a.txt"));
        if (operation == Operation::move)
            plantFile(source, "moved");
        QDir().mkpath(target);
        plantFile(target + QStringLiteral("/a.txt"), "existing");
        const auto result = placing({fileURL(source)}, fileURL(target), operation, intrude);
        ASSERT_EQ(result.changes.size(), 1);
        EXPECT_EQ(result.changes[0].destination, fileURL(target + QStringLiteral("/a 3.txt")));
        EXPECT_EQ(contentsOf(target + QStringLiteral("/a.txt")), "existing");
        EXPECT_EQ(contentsOf(target + QStringLiteral("/a 2.txt")), "intruder");
        EXPECT_EQ(contentsOf(target + QStringLiteral("/a 3.txt")), operation == Operation::copy ? "original" : "moved");
    }
}

TEST(FinderDrawerFileOperatorPlacing, AFolderIsCopiedWholeWithLinksKeptAsLinks)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    plantFile(root.filePath(QStringLiteral("Project/src/main.cpp")), "int main() {}");
    ASSERT_EQ(::symlink("src/main.cpp", QFile::encodeName(root.filePath(QStringLiteral("Project/link"))).constData()), 0);
    ::chmod(QFile::encodeName(root.filePath(QStringLiteral("Project/src/main.cpp"))).constData(), 0640);

    const auto result = placing({fileURL(root.filePath(QStringLiteral("Project")))}, fileURL(root.path()), Operation::copy);

    ASSERT_FALSE(result.didFail);
    EXPECT_EQ(contentsOf(root.filePath(QStringLiteral("Project 2/src/main.cpp"))), "int main() {}");
    EXPECT_EQ(QFileInfo(root.filePath(QStringLiteral("Project 2/link"))).symLinkTarget(), root.filePath(QStringLiteral("Project 2/src/main.cpp")));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(root.filePath(QStringLiteral("Project 2/src/main.cpp"))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(FinderDrawerFileOperatorPlacing, ACopyThatFailsHalfwayLeavesNothingBehind)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    plantFile(root.filePath(QStringLiteral("Box/a.txt")));
    QDir().mkpath(root.filePath(QStringLiteral("Box/inner")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root.filePath(QStringLiteral("Box/inner/pipe"))).constData(), 0600), 0);

    const auto result = placing({fileURL(root.filePath(QStringLiteral("Box")))}, fileURL(root.path()), Operation::copy);

    EXPECT_TRUE(result.didFail);
    EXPECT_TRUE(result.changes.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("Box 2")))) << "the partial copy is removed";
    EXPECT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("Box/a.txt"))));
}

TEST(FinderDrawerFileOperatorPlacing, AnUnreadableItemFailsAsAPermissionDenial)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads regardless of rights";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString item = root.filePath(QStringLiteral("secret.txt"));
    plantFile(item);
    ::chmod(QFile::encodeName(item).constData(), 0);
    const auto result = placing({fileURL(item)}, fileURL(root.path()), Operation::copy);
    EXPECT_TRUE(result.didFail);
    EXPECT_TRUE(result.encounteredPOSIXPermissionError);
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("secret 2.txt"))));
}

TEST(FinderDrawerFileOperatorPlacing, ItemsFromSeveralFoldersAreCopiedAndMovedAcross)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    plantFile(root.filePath(QStringLiteral("one/a.txt")), "a");
    plantFile(root.filePath(QStringLiteral("two/b.txt")), "b");
    plantFile(root.filePath(QStringLiteral("target/b.txt")), "old b");
    const QList<QUrl> items = {fileURL(root.filePath(QStringLiteral("one/a.txt"))), fileURL(root.filePath(QStringLiteral("two/b.txt")))};

    const auto moved = placing(items, fileURL(root.filePath(QStringLiteral("target"))), Operation::move);

    ASSERT_FALSE(moved.didFail);
    EXPECT_EQ(moved.changes,
              (QList<FinderDrawerFileChange>{{Kind::move, items[0], fileURL(root.filePath(QStringLiteral("target/a.txt"))), std::nullopt},
                                             {Kind::move, items[1], fileURL(root.filePath(QStringLiteral("target/b 2.txt"))), std::nullopt}}));
    EXPECT_EQ(moved.changedFolders, (QList<QUrl>{fileURL(root.filePath(QStringLiteral("target"))), fileURL(root.filePath(QStringLiteral("one"))),
                                                 fileURL(root.filePath(QStringLiteral("two")))}));
    EXPECT_EQ(contentsOf(root.filePath(QStringLiteral("target/b.txt"))), "old b");
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("one/a.txt"))));

    const auto withinFolder = placing({fileURL(root.filePath(QStringLiteral("target/a.txt")))},
                                                   fileURL(root.filePath(QStringLiteral("target"))), Operation::move);
    EXPECT_FALSE(withinFolder.didFail);
    EXPECT_TRUE(withinFolder.changes.isEmpty()) << "a move into its own folder is skipped";
}

TEST(FinderDrawerFileOperatorPlacing, ANewFolderWithSelectedItemsTakesAFreeNameAndTheItems)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString base = Operator::newFolderBaseName();
    plantFile(root.filePath(base + QStringLiteral("/kept.txt")), "kept");
    plantFile(root.filePath(QStringLiteral("a.txt")));
    plantFile(root.filePath(QStringLiteral("b.txt")));
    const auto intrude = [&](const QString& target) {
        if (target.endsWith(base + QStringLiteral(" 2")))
            QDir().mkpath(target + QStringLiteral("/intruder"));
    };

    const auto result = Operator::createFolderWithSelectedItems(
        {fileURL(root.filePath(QStringLiteral("a.txt"))), fileURL(root.filePath(QStringLiteral("b.txt"))), fileURL(root.path())},
        fileURL(root.path()), intrude);

    const QString created = root.filePath(base + QStringLiteral(" 3"));
    ASSERT_GE(result.changes.size(), 3);
    EXPECT_EQ(result.changes[0], (FinderDrawerFileChange{Kind::createDirectory, fileURL(created), fileURL(created), std::nullopt}));
    EXPECT_EQ(result.changes[1].destination, fileURL(created + QStringLiteral("/a.txt")));
    EXPECT_EQ(result.changes[2].destination, fileURL(created + QStringLiteral("/b.txt")));
    EXPECT_TRUE(result.didFail) << "the folder that holds the new folder cannot go into it";
    EXPECT_TRUE(QFileInfo::exists(root.filePath(base + QStringLiteral(" 2/intruder"))));
    EXPECT_EQ(contentsOf(root.filePath(base + QStringLiteral("/kept.txt"))), "kept");
}

} // namespace file_operator_placing_tests
} // namespace quaymark
