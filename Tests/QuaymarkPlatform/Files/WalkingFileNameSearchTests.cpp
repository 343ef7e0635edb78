#include "Files/WalkingFileNameSearch.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>

using namespace quaymark::platform;
using quaymark::Duration;
using quaymark::seconds;

namespace {

class WalkingFileNameSearchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    QString touch(const QString& relative)
    {
        const QString path = root.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    QSet<QString> found(const QString& text, WalkingFileNameSearch::Limits limits = {}, QStringList more = {})
    {
        QSet<QString> paths;
        FileNameWalkLimits copy = limits;
        WalkingFileNameSearch::walk({text, root.path(), [more] { return more; }}, copy, run,
                                    [&](QList<FileNameMatch> batch, bool) {
                                        for (const FileNameMatch& match : batch)
                                            paths.insert(match.path);
                                    });
        return paths;
    }

    QTemporaryDir root;
    FileNameSearchRun run;
};

TEST_F(WalkingFileNameSearchTest, MatchesNamesIgnoringCaseAndDiacriticsTakingWildcardsLiterally)
{
    const QString plain = touch(QStringLiteral("Docs/Annual Report.txt"));
    const QString accented = touch(QStringLiteral("Docs/résumé.pdf"));
    const QString star = touch(QStringLiteral("Docs/a*b.txt"));
    touch(QStringLiteral("Docs/axxb.txt"));
    const QString question = touch(QStringLiteral("Docs/why?.md"));
    touch(QStringLiteral("Docs/whyx.md"));
    struct Case {
        const char* text;
        QSet<QString> paths;
    };
    const Case cases[] = {
        {"report", {plain}},
        {"RESUME", {accented}},
        {"résumé", {accented}},
        {"a*b", {star}},
        {"why?", {question}},
        {"nothing like it", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(QString::fromUtf8(c.text)), c.paths) << c.text;
}

TEST_F(WalkingFileNameSearchTest, AMatchCarriesTheFilesLastAccessInUtc)
{
    const QString path = touch(QStringLiteral("Docs/opened.txt"));
    const timespec times[2] = {{1'700'000'000, 250'000'000}, {1'600'000'000, 0}}; // accessed, modified
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    QList<FileNameMatch> matches;
    WalkingFileNameSearch::walk({QStringLiteral("opened"), root.path(), {}}, {}, run,
                                [&](QList<FileNameMatch> batch, bool) { matches.append(batch); });
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches[0].path, path);
    ASSERT_TRUE(matches[0].lastUsed.has_value());
    EXPECT_EQ(*matches[0].lastUsed, QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20, 250), QTimeZone::utc()));
    EXPECT_EQ(matches[0].lastUsed->offsetFromUtc(), 0);
}

TEST_F(WalkingFileNameSearchTest, StaysWithinItsDepthAndEntriesAndFollowsNoLink)
{
    QString relative;
    QStringList byDepth; // byDepth[i]: a match i + 1 levels below the scope
    for (int level = 1; level <= 10; ++level) {
        byDepth << touch(relative + QStringLiteral("match%1").arg(level));
        relative += QStringLiteral("d%1/").arg(level);
    }
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    QFile(outside.filePath(QStringLiteral("match-outside"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(outside.path(), root.filePath(QStringLiteral("linked"))));

    const QSet<QString> deep = found(QStringLiteral("match"));
    EXPECT_EQ(deep, QSet<QString>(byDepth.cbegin(), byDepth.cbegin() + 8)) << "eight levels, no link followed";

    const QSet<QString> shallow = found(QStringLiteral("match"), {.depth = 2});
    EXPECT_EQ(shallow, (QSet<QString>{byDepth.at(0), byDepth.at(1)}));

    // Each level holds two entries (the match and the next folder); four entries reach level 2.
    const QSet<QString> counted = found(QStringLiteral("match"), {.entries = 4});
    EXPECT_LE(counted.size(), 2);
    EXPECT_FALSE(counted.contains(byDepth.at(2)));

    EXPECT_TRUE(found(QStringLiteral("match"), {.time = Duration(0)}).isEmpty());

    // A link given as a scope is not entered either.
    EXPECT_TRUE(found(QStringLiteral("outside"), {}, {root.filePath(QStringLiteral("linked"))}).isEmpty());
    EXPECT_EQ(found(QStringLiteral("outside"), {}, {outside.path()}),
              (QSet<QString>{outside.filePath(QStringLiteral("match-outside"))}));
}

TEST_F(WalkingFileNameSearchTest, DoesNotEnterHiddenFoldersModulesOrApplicationBundles)
{
    touch(QStringLiteral("Apps/match.app/match-inside"));
    touch(QStringLiteral(".cache/match-hidden"));
    touch(QStringLiteral("web/node_modules/match-module"));
    const QString kept = touch(QStringLiteral("web/match-kept"));
    // The bundle itself is found; what it holds is not.
    EXPECT_EQ(found(QStringLiteral("match")), (QSet<QString>{kept, root.filePath(QStringLiteral("Apps/match.app"))}));
}

TEST_F(WalkingFileNameSearchTest, AStoppedRunDeliversNothingMore)
{
    for (int i = 0; i < 50; ++i)
        touch(QStringLiteral("many/match%1").arg(i));
    WalkingFileNameSearch index;
    QObject context;
    int batches = 0;
    bool finished = false;
    const auto kept = index.start({QStringLiteral("match"), root.path(), {}}, &context, [&](QList<FileNameMatch> batch, bool last) {
        ++batches;
        finished = last;
        Q_UNUSED(batch);
    });
    kept->stop();
    const auto other = index.start({QStringLiteral("match49"), root.path(), {}}, &context, [&](QList<FileNameMatch> batch, bool last) {
        EXPECT_EQ(batch.size(), 1);
        finished = last;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
    EXPECT_EQ(batches, 0);
}

} // namespace
