#include "Foundation/QuaymarkFolderMove.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace quaymark {
namespace {

using HomeFiles = QMap<QString, QByteArray>; // path below the home -> content

// What an earlier version left in a home, and where each file belongs now.
const struct {
    const char* from;
    const char* to;
    const char* content;
} earlierFiles[] = {
    {".local/share/Quaymark/Quaymark/configuration.json", ".config/quaymark/configuration.json", "{\"showPlayer\":false}"},
    {".local/share/Quaymark/Quaymark/ShortcutIcons/a.png", ".config/quaymark/ShortcutIcons/a.png", "png-a"},
    {".local/share/Quaymark/Quaymark/ShortcutIcons/b.png", ".config/quaymark/ShortcutIcons/b.png", "png-b"},
    {".local/share/Quaymark/Quaymark/runtime.json", ".local/state/quaymark/runtime.json", "{\"mode\":1}"},
    {".local/share/Quaymark/Quaymark/diagnostics.log", ".local/state/quaymark/diagnostics.log", "line\n"},
    {".local/share/Quaymark/Quaymark/RecentActivityFavicons.plist", ".cache/quaymark/RecentActivityFavicons.plist", "plist"},
    {".local/share/Quaymark/Quaymark/DemoHome/.dsh/sessions/s.json", ".cache/quaymark/DemoHome/.dsh/sessions/s.json", "s"},
    {".local/share/Quaymark/Quaymark/Caches/DemoBrowserProfile/Default/Favicons", ".cache/quaymark/DemoBrowserProfile/Default/Favicons", "fav"},
    {".local/share/Quaymark/Quaymark/Caches/DemoBrowserHome/.config/x", ".cache/quaymark/DemoBrowserHome/.config/x", "x"},
    {".local/share/Quaymark/Quaymark/Caches/DivedSidebarThreads-v2.json", ".cache/quaymark/DemoCaches/DivedSidebarThreads-v2.json", "demo"},
    {".cache/Quaymark/Quaymark/BrowserTabPreviews/Favicons/f.png", ".cache/quaymark/BrowserTabPreviews/Favicons/f.png", "f"},
    {".cache/Quaymark/Quaymark/BrowserTabPreviews/p.jpg", ".cache/quaymark/BrowserTabPreviews/p.jpg", "p"},
    {".cache/Quaymark/Quaymark/DivedSidebarThreads-v2.json", ".cache/quaymark/DivedSidebarThreads-v2.json", "own"},
    {".local/state/Quaymark/hover-diag.log", ".local/state/quaymark/hover-diag.log", "h"},
    {".local/state/Quaymark/hover-diag.log.1", ".local/state/quaymark/hover-diag.log.1", "h1"},
};

const char* const earlierTops[] = {".local/share/Quaymark", ".cache/Quaymark", ".local/state/Quaymark"};

class QuaymarkFolderMoveTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return QDir(m_home.path()).filePath(relative); }

    QuaymarkFolders folders() const
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        return QuaymarkFolders::of(environment);
    }

    void write(const QString& relative, const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    void writeEarlierLayout() const
    {
        for (const auto& file : earlierFiles)
            write(QString::fromLatin1(file.from), file.content);
    }

    // Every file below the home, by its path there.
    HomeFiles files() const
    {
        HomeFiles found;
        QDirIterator it(m_home.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile in(file);
            found.insert(QDir(m_home.path()).relativeFilePath(file), in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("?"));
        }
        return found;
    }

    static HomeFiles movedLayout()
    {
        HomeFiles expected;
        for (const auto& file : earlierFiles)
            expected.insert(QString::fromLatin1(file.to), file.content);
        return expected;
    }

    QTemporaryDir m_home;
};

TEST_F(QuaymarkFolderMoveTest, EveryFileOfTheEarlierLayoutGoesToItsNewPlaceAndTheOldFoldersGo)
{
    writeEarlierLayout();
    QDir().mkpath(path("run"));
    // A stale lock and socket of an earlier version that crashed.
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted(10000));
    const qint64 deadProcess = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(10000));
    write(".local/share/Quaymark/Quaymark/instance.lock",
          QStringLiteral("%1\nQuaymark\n%2\n").arg(deadProcess).arg(QSysInfo::machineHostName()).toUtf8());
    write(QStringLiteral("run/quaymark-%1-0123456789abcdef.sock").arg(::getuid()), "not a socket: kept");

    const QuaymarkFolderMove::Report report = QuaymarkFolderMove::run(folders());

    HomeFiles expected = movedLayout();
    expected.insert(QStringLiteral("run/quaymark-%1-0123456789abcdef.sock").arg(::getuid()), "not a socket: kept");
    EXPECT_EQ(files(), expected);
    for (const char* top : earlierTops)
        EXPECT_FALSE(QFileInfo::exists(path(QString::fromLatin1(top)))) << top;
    EXPECT_TRUE(report.changedAnything());
    EXPECT_TRUE(report.keptAsOld.isEmpty());
    EXPECT_TRUE(report.failures.isEmpty()) << report.failures.join(' ').toStdString();
    EXPECT_TRUE(report.leftBehind.isEmpty()) << report.leftBehind.join(' ').toStdString();

    // Done once: the next start finds nothing to do.
    EXPECT_FALSE(QuaymarkFolderMove::run(folders()).changedAnything());
    EXPECT_EQ(files(), expected);
}

TEST_F(QuaymarkFolderMoveTest, AFileAlreadyAtItsNewPlaceWinsAndTheOldOneIsKeptBesideIt)
{
    writeEarlierLayout();
    write(".config/quaymark/configuration.json", "{\"showPlayer\":true}");
    write(".config/quaymark/configuration.json.old", "an older keep");
    write(".local/state/quaymark/runtime.json", "{\"mode\":1}"); // the same content: nothing to keep
    write(".config/quaymark/ShortcutIcons/c.png", "png-c");     // folders merge

    const QuaymarkFolderMove::Report report = QuaymarkFolderMove::run(folders());

    HomeFiles expected = movedLayout();
    expected.insert(".config/quaymark/configuration.json", "{\"showPlayer\":true}");
    expected.insert(".config/quaymark/configuration.json.old", "an older keep");
    expected.insert(".config/quaymark/configuration.json.old.2", "{\"showPlayer\":false}");
    expected.insert(".config/quaymark/ShortcutIcons/c.png", "png-c");
    EXPECT_EQ(files(), expected);
    EXPECT_EQ(report.keptAsOld, QStringList{path(".config/quaymark/configuration.json.old.2")});
    EXPECT_FALSE(QFileInfo::exists(path(".local/share/Quaymark")));
}

TEST_F(QuaymarkFolderMoveTest, AReadOnlyOldFolderIsCopiedFromAndLeftInPlaceOnce)
{
    writeEarlierLayout();
    const QString data = path(".local/share/Quaymark/Quaymark");
    // Nothing leaves a read-only folder, for root too: the kernel refuses root nothing here, so
    // the removals and renames out of it fail the way they do for the user.
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0555), 0);
    const auto insideData = [&](const QString& p) { return QFileInfo(p).absolutePath() == data; };
    QuaymarkFolderMove::Operations operations;
    operations.renameNoReplace = [&](const QString& from, const QString& to) {
        if (insideData(from))
            return EACCES;
        return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                           RENAME_NOREPLACE) == 0 ? 0 : errno;
    };
    operations.remove = [&](const QString& p, bool folder) {
        if (insideData(p) || p == data)
            return EACCES;
        const QByteArray name = QFile::encodeName(p);
        return (folder ? ::rmdir(name.constData()) : ::unlink(name.constData())) == 0 ? 0 : errno;
    };

    const QuaymarkFolderMove::Report first = QuaymarkFolderMove::run(folders(), operations);
    ::chmod(QFile::encodeName(data).constData(), 0755);

    // Every file is at its new place; what the read-only folder holds stays there as it was.
    HomeFiles expected = movedLayout();
    for (const auto& file : earlierFiles) {
        const QString from = QString::fromLatin1(file.from);
        if (from.startsWith(".local/share/Quaymark/Quaymark/") && from.count('/') == 4)
            expected.insert(from, file.content);
    }
    EXPECT_EQ(files(), expected);
    EXPECT_TRUE(first.failures.isEmpty()) << first.failures.join(' ').toStdString();
    EXPECT_FALSE(first.leftBehind.isEmpty());

    // The user changes the new configuration; later starts keep the old one once, as ".old".
    write(".config/quaymark/configuration.json", "changed");
    ::chmod(QFile::encodeName(data).constData(), 0555);
    QuaymarkFolderMove::run(folders(), operations);
    const QuaymarkFolderMove::Report third = QuaymarkFolderMove::run(folders(), operations);
    ::chmod(QFile::encodeName(data).constData(), 0755);
    expected.insert(".config/quaymark/configuration.json", "changed");
    expected.insert(".config/quaymark/configuration.json.old", "{\"showPlayer\":false}");
    EXPECT_EQ(files(), expected);
    EXPECT_FALSE(third.changedAnything());
}

TEST_F(QuaymarkFolderMoveTest, AMoveInterruptedAfterAnyStepLeavesEachFileInOnePlaceAndTheNextStartFinishesIt)
{
    const struct {
        const char* name;
        bool acrossFileSystems;
    } cases[] = {{"rename", false}, {"copy across file systems", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuaymarkFolderMove::Operations operations;
        if (c.acrossFileSystems)
            operations.renameNoReplace = [](const QString& from, const QString& to) {
                // Only the partial copies, renamed within the new folder, stay on one file system.
                if (!from.endsWith(".quaymark-partial"))
                    return EXDEV;
                return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                                   QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
            };
        bool finished = false;
        for (int stopAfter = 1; !finished && stopAfter < 200; ++stopAfter) {
            SCOPED_TRACE(stopAfter);
            QDir(m_home.path()).removeRecursively();
            QDir().mkpath(m_home.path());
            writeEarlierLayout();
            write(".config/quaymark/configuration.json", "new");

            int steps = 0;
            QuaymarkFolderMove::Operations crashing = operations;
            crashing.afterStep = [&] { return ++steps < stopAfter; };
            const QuaymarkFolderMove::Report interrupted = QuaymarkFolderMove::run(folders(), crashing);
            finished = !interrupted.interrupted;

            // Every file is at its old place or its new one (the old configuration beside the
            // new as ".old"), nowhere twice with another content.
            const HomeFiles now = files();
            for (const auto& file : earlierFiles) {
                QString to = QString::fromLatin1(file.to);
                if (to.endsWith("configuration.json"))
                    to += ".old";
                const bool atOld = now.value(QString::fromLatin1(file.from)) == file.content;
                const bool atNew = now.value(to) == file.content;
                EXPECT_TRUE(atOld || atNew) << file.from;
            }
            EXPECT_EQ(now.value(".config/quaymark/configuration.json"), "new");

            QuaymarkFolderMove::run(folders(), operations);
            HomeFiles expected = movedLayout();
            expected.insert(".config/quaymark/configuration.json", "new");
            expected.insert(".config/quaymark/configuration.json.old", "{\"showPlayer\":false}");
            EXPECT_EQ(files(), expected);
            for (const char* top : earlierTops)
                EXPECT_FALSE(QFileInfo::exists(path(QString::fromLatin1(top)))) << top;
        }
        EXPECT_TRUE(finished);
    }
}

TEST_F(QuaymarkFolderMoveTest, NothingMovesWhileAnEarlierVersionHoldsItsLock)
{
    writeEarlierLayout();
    QLockFile held(path(".local/share/Quaymark/Quaymark/instance.lock"));
    ASSERT_TRUE(held.tryLock(0));

    const QuaymarkFolderMove::Report report = QuaymarkFolderMove::run(folders());

    EXPECT_TRUE(report.earlierVersionRunning);
    EXPECT_FALSE(QFileInfo::exists(path(".config/quaymark")));
    EXPECT_TRUE(QFileInfo::exists(path(".local/share/Quaymark/Quaymark/configuration.json")));
}

} // namespace
} // namespace quaymark
