// A batch large enough to run on pool threads ends as the same items one after another would:
// the same names in the Trash, the same failures, the outcomes in the order given.
#include "Files/HeldFolders.hpp"
#include "Freedesktop/Trash/FreedesktopTrash.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include <unistd.h>

namespace quaymark::platform {
namespace freedesktop_trash_batch_tests {

const QDateTime kBatchDate(QDate(2026, 12, 21), QTime(4, 0, 0));

void writeBatchFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Every file and folder below the root with its contents, the root written as "@".
QStringList treeOf(const QString& root)
{
    QStringList lines;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const QByteArray text = QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<folder>");
        lines.append(QDir(root).relativeFilePath(path) + QStringLiteral(" = ") + QString::fromUtf8(text).replace(root, QStringLiteral("@")));
    }
    lines.sort();
    return lines;
}

// One layout built twice: the batch runs in one copy, the same items one at a time in the other.
class TwinRoots {
public:
    explicit TwinRoots(const std::function<void(const QString&)>& build)
    {
        build(batch.path());
        build(single.path());
    }
    static FreedesktopTrash trashIn(const QString& root)
    {
        return FreedesktopTrash({root + QStringLiteral("/home/.local/share/Trash"), ::getuid()}, [] { return kBatchDate; });
    }
    static QString relative(const QString& root, const QString& path)
    {
        return path.startsWith(root + QLatin1Char('/')) ? QStringLiteral("@") + path.mid(root.size()) : path;
    }
    QTemporaryDir batch;
    QTemporaryDir single;
};

// Filler files so that every batch is large enough to go on pool threads.
void writeFillers(const QString& root)
{
    for (int i = 0; i < FreedesktopTrash::concurrentBatch; ++i)
        writeBatchFile(root + QStringLiteral("/work/filler-%1.txt").arg(i), QByteArray::number(i));
}

QStringList fillers()
{
    QStringList names;
    for (int i = 0; i < FreedesktopTrash::concurrentBatch; ++i)
        names.append(QStringLiteral("work/filler-%1.txt").arg(i));
    return names;
}

struct RecycleBatchCase {
    const char* what;
    std::function<void(const QString&)> build;
    QStringList items; // relative to the root, except absolute ones given as they are
};

void PrintTo(const RecycleBatchCase& test, std::ostream* out) { *out << test.what; }

class RecycleBatch : public ::testing::TestWithParam<RecycleBatchCase> {};

TEST_P(RecycleBatch, EndsAsOneItemAfterAnother)
{
    const RecycleBatchCase& test = GetParam();
    TwinRoots roots(test.build);
    const auto pathsIn = [&](const QString& root) {
        QStringList paths;
        for (const QString& item : test.items)
            paths.append(item.startsWith(QLatin1Char('/')) ? item : root + QLatin1Char('/') + item);
        return paths;
    };
    const QStringList batchPaths = pathsIn(roots.batch.path());
    ASSERT_GE(batchPaths.size(), FreedesktopTrash::concurrentBatch);

    const RecycleOutcome batch = TwinRoots::trashIn(roots.batch.path()).recycle(batchPaths);
    QStringList batchTrashed;
    for (const auto& [original, trashed] : batch.trashed)
        batchTrashed.append(TwinRoots::relative(roots.batch.path(), original) + QStringLiteral(" -> ")
                            + TwinRoots::relative(roots.batch.path(), trashed));
    QStringList singleTrashed;
    std::optional<int> firstSingleError;
    FreedesktopTrash singleTrash = TwinRoots::trashIn(roots.single.path());
    for (const QString& path : pathsIn(roots.single.path())) {
        const RecycleOutcome one = singleTrash.recycle({path});
        for (const auto& [original, trashed] : one.trashed)
            singleTrashed.append(TwinRoots::relative(roots.single.path(), original) + QStringLiteral(" -> ")
                                 + TwinRoots::relative(roots.single.path(), trashed));
        if (one.error && !firstSingleError)
            firstSingleError = one.errorNumber;
    }

    EXPECT_EQ(batchTrashed.join(u'\n').toStdString(), singleTrashed.join(u'\n').toStdString()) << test.what;
    EXPECT_EQ(batch.error.has_value(), firstSingleError.has_value()) << test.what;
    EXPECT_EQ(batch.errorNumber, firstSingleError.value_or(0)) << test.what;
    EXPECT_EQ(treeOf(roots.batch.path()).join(u'\n').toStdString(), treeOf(roots.single.path()).join(u'\n').toStdString()) << test.what;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RecycleBatch,
    ::testing::Values(
        RecycleBatchCase{"names apart", writeFillers, fillers()},
        RecycleBatchCase{"one name from several folders, the first given takes it",
                         [](const QString& root) {
                             writeFillers(root);
                             for (const char* folder : {"b", "a", "c"})
                                 writeBatchFile(root + QStringLiteral("/%1/notes.txt").arg(QLatin1String(folder)), folder);
                         },
                         fillers() + QStringList{QStringLiteral("b/notes.txt"), QStringLiteral("a/notes.txt"), QStringLiteral("c/notes.txt")}},
        RecycleBatchCase{"a name that looks like a taken name's next one",
                         [](const QString& root) {
                             writeFillers(root);
                             writeBatchFile(root + QStringLiteral("/a/notes.2.txt"), "a2");
                             writeBatchFile(root + QStringLiteral("/b/notes.txt"), "b");
                             writeBatchFile(root + QStringLiteral("/c/notes.txt"), "c");
                             writeBatchFile(root + QStringLiteral("/home/.local/share/Trash/info/notes.txt.trashinfo"), "earlier");
                         },
                         QStringList{QStringLiteral("b/notes.txt"), QStringLiteral("a/notes.2.txt"), QStringLiteral("c/notes.txt")} + fillers()},
        RecycleBatchCase{"a folder and a file inside it",
                         [](const QString& root) {
                             writeFillers(root);
                             writeBatchFile(root + QStringLiteral("/work/box/inner.txt"), "inner");
                         },
                         QStringList{QStringLiteral("work/box"), QStringLiteral("work/box/inner.txt")} + fillers()},
        RecycleBatchCase{"an item given twice",
                         [](const QString& root) {
                             writeFillers(root);
                             writeBatchFile(root + QStringLiteral("/work/twice.txt"), "twice");
                         },
                         fillers() + QStringList{QStringLiteral("work/twice.txt"), QStringLiteral("work/./twice.txt")}},
        RecycleBatchCase{"missing and unusable items among good ones",
                         writeFillers,
                         QStringList{QStringLiteral("work/missing.txt"), QStringLiteral("/")} + fillers()
                             + QStringList{QStringLiteral("gone/folder/x")}}));

struct PutBackBatchCase {
    const char* what;
    std::function<void(const QString&)> build; // the items to put back lie in the Trash
    std::function<void(const QString&)> after; // changes made once they are there
    QStringList inTrash;                       // names in the Trash's "files", in the order put back
};

void PrintTo(const PutBackBatchCase& test, std::ostream* out) { *out << test.what; }

class PutBackBatch : public ::testing::TestWithParam<PutBackBatchCase> {};

// The filler files trashed, then whatever the case adds.
void trashFillersAnd(const QString& root, const QStringList& more)
{
    writeFillers(root);
    QStringList paths;
    for (const QString& item : fillers() + more)
        paths.append(root + QLatin1Char('/') + item);
    TwinRoots::trashIn(root).recycle(paths);
}

QStringList trashedFillers()
{
    QStringList names;
    for (int i = 0; i < FreedesktopTrash::concurrentBatch; ++i)
        names.append(QStringLiteral("filler-%1.txt").arg(i));
    return names;
}

TEST_P(PutBackBatch, EndsAsOneItemAfterAnother)
{
    const PutBackBatchCase& test = GetParam();
    TwinRoots roots(test.build);
    if (test.after) {
        test.after(roots.batch.path());
        test.after(roots.single.path());
    }
    const auto pathsIn = [&](const QString& root) {
        QStringList paths;
        for (const QString& name : test.inTrash)
            paths.append(root + QStringLiteral("/home/.local/share/Trash/files/") + name);
        return paths;
    };
    ASSERT_GE(test.inTrash.size(), FreedesktopTrash::concurrentBatch);

    const QList<PutBackOutcome> batch = TwinRoots::trashIn(roots.batch.path()).putBackAll(pathsIn(roots.batch.path()));
    FreedesktopTrash singleTrash = TwinRoots::trashIn(roots.single.path());
    HeldFolders held;
    QStringList batchLines;
    QStringList singleLines;
    for (const PutBackOutcome& one : batch)
        batchLines.append(QStringLiteral("%1 %2").arg(one.error).arg(TwinRoots::relative(roots.batch.path(), one.restoredPath)));
    for (const QString& path : pathsIn(roots.single.path())) {
        const PutBackOutcome one = singleTrash.putBackWith(path, held);
        singleLines.append(QStringLiteral("%1 %2").arg(one.error).arg(TwinRoots::relative(roots.single.path(), one.restoredPath)));
    }

    EXPECT_EQ(batchLines.join(u'\n').toStdString(), singleLines.join(u'\n').toStdString()) << test.what;
    EXPECT_EQ(treeOf(roots.batch.path()).join(u'\n').toStdString(), treeOf(roots.single.path()).join(u'\n').toStdString()) << test.what;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PutBackBatch,
    ::testing::Values(
        PutBackBatchCase{"names apart", [](const QString& root) { trashFillersAnd(root, {}); }, {}, trashedFillers()},
        PutBackBatchCase{"a taken name is left alone",
                         [](const QString& root) { trashFillersAnd(root, {}); },
                         [](const QString& root) { writeBatchFile(root + QStringLiteral("/work/filler-3.txt"), "newer"); },
                         trashedFillers()},
        PutBackBatchCase{"two items recorded at one path",
                         [](const QString& root) {
                             trashFillersAnd(root, {});
                             QFile::copy(root + QStringLiteral("/home/.local/share/Trash/info/filler-0.txt.trashinfo"),
                                         root + QStringLiteral("/home/.local/share/Trash/info/copy.trashinfo"));
                             writeBatchFile(root + QStringLiteral("/home/.local/share/Trash/files/copy"), "copy");
                         },
                         {},
                         QStringList{QStringLiteral("copy")} + trashedFillers()},
        PutBackBatchCase{"a file before the trashed folder it goes back into",
                         [](const QString& root) {
                             writeBatchFile(root + QStringLiteral("/work/box/inner.txt"), "inner");
                             TwinRoots::trashIn(root).recycle({root + QStringLiteral("/work/box/inner.txt")});
                             trashFillersAnd(root, {QStringLiteral("work/box")});
                         },
                         {},
                         QStringList{QStringLiteral("inner.txt")} + trashedFillers() + QStringList{QStringLiteral("box")}},
        PutBackBatchCase{"a trashed folder before a file that goes back into it",
                         [](const QString& root) {
                             writeBatchFile(root + QStringLiteral("/work/box/inner.txt"), "inner");
                             TwinRoots::trashIn(root).recycle({root + QStringLiteral("/work/box/inner.txt")});
                             trashFillersAnd(root, {QStringLiteral("work/box")});
                         },
                         {},
                         QStringList{QStringLiteral("box")} + trashedFillers() + QStringList{QStringLiteral("inner.txt")}},
        PutBackBatchCase{"missing information and paths outside a Trash",
                         [](const QString& root) {
                             trashFillersAnd(root, {});
                             writeBatchFile(root + QStringLiteral("/home/.local/share/Trash/files/stray"), "stray");
                         },
                         [](const QString& root) { QFile::remove(root + QStringLiteral("/home/.local/share/Trash/info/filler-5.txt.trashinfo")); },
                         trashedFillers() + QStringList{QStringLiteral("stray"), QStringLiteral("../info")}}));

// Every name a taken name turns into shares the family of the name, and names apart stay apart.
TEST(FreedesktopTrashNameFamily, NamesThatCanMeetInTheTrashShareOne)
{
    const QList<QStringList> families{
        {QStringLiteral("notes.txt"), QStringLiteral("notes.2.txt"), QStringLiteral("notes.2.2.txt"), QStringLiteral("notes.999.txt")},
        {QStringLiteral("archive.tar.gz"), QStringLiteral("archive.tar.3.gz")},
        {QStringLiteral("README"), QStringLiteral("README.2"), QStringLiteral("README.2.4")},
        {QStringLiteral(".profile"), QStringLiteral(".profile.2")},
        {QStringLiteral("2.txt"), QStringLiteral("2.2.txt")},
        {QStringLiteral("notes.txt2")},
        {QStringLiteral("notes..txt"), QStringLiteral("notes..2.txt")},
    };
    QSet<QString> seen;
    for (const QStringList& names : families) {
        const QString family = FreedesktopTrash::nameFamily(names.first());
        for (const QString& name : names) {
            EXPECT_EQ(FreedesktopTrash::nameFamily(name), family) << name.toStdString();
        }
        EXPECT_FALSE(seen.contains(family)) << family.toStdString();
        seen.insert(family);
    }
}

} // namespace freedesktop_trash_batch_tests
} // namespace quaymark::platform
