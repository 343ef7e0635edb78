#include "Files/MountBlockers.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace quaymark::platform;

namespace {

TEST(MountBlockers, APathIsUnderItsMountPointOnlyAtAFolderBoundary)
{
    const struct {
        const char* path;
        const char* mountPoint;
        bool under;
    } cases[] = {
        {"/media/ann/Stick", "/media/ann/Stick", true},
        {"/media/ann/Stick/a/b", "/media/ann/Stick", true},
        {"/media/ann/Stick/a", "/media/ann/Stick/", true},
        {"/media/ann/Sticker", "/media/ann/Stick", false},
        {"/media/ann", "/media/ann/Stick", false},
        {"socket:[1234]", "/media/ann/Stick", false},
        {"", "/media/ann/Stick", false},
        {"/anything", "/", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MountBlockers::isUnder(c.path, c.mountPoint), c.under) << c.path << " in " << c.mountPoint;
}

// Child processes that hold the folder: by their working folder, or by an open file only.
TEST(MountBlockers, NamesTheProcessesWithAWorkingFolderOrAnOpenFileInside)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString volume = root.filePath("Volume");
    const QString sibling = root.filePath("Volume2"); // a name that only begins the same
    ASSERT_TRUE(QDir().mkpath(volume + "/inner"));
    ASSERT_TRUE(QDir().mkpath(sibling));
    QFile held(volume + "/inner/held.txt");
    ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    held.close();

    EXPECT_TRUE(MountBlockers::namesUsing(volume).isEmpty());

    struct Case {
        const char* what;
        QString workingFolder;
        QString inputFile;
        QString program;
        bool blocks;
    };
    const Case cases[] = {
        {"working folder inside", volume + "/inner", {}, "sleep", true},
        {"open file inside", root.path(), held.fileName(), "tail", true},
        {"working folder in the sibling", sibling, {}, "sleep", false},
    };
    for (const Case& c : cases) {
        QProcess holder;
        holder.setWorkingDirectory(c.workingFolder);
        if (!c.inputFile.isEmpty())
            holder.setStandardInputFile(c.inputFile);
        // tail -f keeps its input open; sleep keeps only its working folder.
        holder.start(c.program, c.program == "tail" ? QStringList{"-f"} : QStringList{"300"});
        ASSERT_TRUE(holder.waitForStarted(10000)) << c.what;
        const QStringList names = MountBlockers::namesUsing(volume);
        holder.kill();
        holder.waitForFinished(10000);
        EXPECT_EQ(names.contains(c.program), c.blocks) << c.what;
    }
}

TEST(MountBlockers, AProcessFolderThatCannotBeReadNamesNothing)
{
    QTemporaryDir fakeProc;
    ASSERT_TRUE(fakeProc.isValid());
    // A process folder without links, and entries that are not processes.
    ASSERT_TRUE(QDir().mkpath(fakeProc.filePath("42")));
    ASSERT_TRUE(QDir().mkpath(fakeProc.filePath("self")));
    ASSERT_TRUE(QFile::link("/", fakeProc.filePath("7")));
    EXPECT_TRUE(MountBlockers::namesUsing("/media/x", fakeProc.path()).isEmpty());
    EXPECT_TRUE(MountBlockers::namesUsing("/media/x", fakeProc.filePath("missing")).isEmpty());
}

} // namespace
