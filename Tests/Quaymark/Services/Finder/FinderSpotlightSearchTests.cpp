#include "Services/Finder/FinderSpotlightSearch.hpp"

#include "Files/WalkingFileNameSearch.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace quaymark;
using platform::FileNameMatch;

namespace {

// An index whose runs the test answers by hand.
class ScriptedFileIndex final : public platform::FileNameSearch {
public:
    struct Started {
        platform::FileNameQuery query;
        Sink sink;
        std::shared_ptr<platform::FileNameSearchRun> run;
    };
    std::shared_ptr<platform::FileNameSearchRun> start(platform::FileNameQuery query, QObject*, Sink sink) override
    {
        auto run = std::make_shared<platform::FileNameSearchRun>();
        started.append({std::move(query), std::move(sink), run});
        return run;
    }
    // What a run sends; a stopped run sends nothing, as the real ones.
    void send(qsizetype index, QList<FileNameMatch> batch, bool finished)
    {
        const Started& run = started.at(index);
        if (!run.run->isStopped())
            run.sink(std::move(batch), finished);
    }
    QList<Started> started;
};

const QDateTime spotlightBase(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc());

FileNameMatch usedAt(const QString& path, int minutes)
{
    return {path, spotlightBase.addSecs(minutes * 60)};
}

QStringList pathsOf(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls)
        paths << url.toLocalFile();
    return paths;
}

TEST(FinderSpotlightSearchAccepts, TwoCharactersOrOneOfAnotherScript)
{
    struct Case {
        QString text;
        bool accepted;
    };
    const Case cases[] = {
        {QString(), false},
        {QStringLiteral("a"), false},
        {QStringLiteral(" "), false},
        {QStringLiteral("\r\n"), false},
        {QStringLiteral("ab"), true},
        {QStringLiteral(" a"), true},
        {QStringLiteral("\r\na"), true},
        {QStringLiteral("文"), true},
        {QStringLiteral("é"), true},
        {QStringLiteral("e\u0301"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FinderSpotlightSearch::accepts(c.text), c.accepted) << qPrintable(c.text.toUtf8().toHex());
}

TEST(FinderSpotlightSearchChosen, FiltersThePathsTheDrawerDoesNotShow)
{
    struct Case {
        const char* path;
        bool shown;
    };
    const Case cases[] = {
        {"/home/me/Documents/report.txt", true},
        {"/home/me/Library/Caches/report.txt", false},
        {"/home/me/LibraryNotes/report.txt", true},
        {"/home/me/.config/report.txt", false},
        {"/home/me/.report", false},
        {"/home/me/web/node_modules/report.js", false},
        {"/home/me/Apps/Report.app/Contents/report", false},
        {"/home/me/Apps/Report.app", true},
        {"/media/me/Stick/report.txt", true},
    };
    for (const Case& c : cases) {
        const QList<QUrl> urls = FinderSpotlightSearch::chosen({usedAt(QString::fromUtf8(c.path), 0)}, QStringLiteral("/home/me"));
        EXPECT_EQ(urls.size(), c.shown ? 1 : 0) << c.path;
    }
}

TEST(FinderSpotlightSearchChosen, TheThirtyMostRecentlyUsedNewestFirst)
{
    QList<FileNameMatch> matches;
    matches << FileNameMatch{QStringLiteral("/home/me/undated"), std::nullopt};
    for (int i = 0; i < 45; ++i)
        matches << usedAt(QStringLiteral("/home/me/f%1").arg(i), (i * 7) % 45); // scrambled order
    const QList<QUrl> urls = FinderSpotlightSearch::chosen(matches, QStringLiteral("/home/me"));
    ASSERT_EQ(urls.size(), FinderSpotlightSearch::maximumResults);
    QStringList expected;
    for (int minute = 44; expected.size() < 30; --minute) {
        for (int i = 0; i < 45; ++i) {
            if ((i * 7) % 45 == minute)
                expected << QStringLiteral("/home/me/f%1").arg(i);
        }
    }
    EXPECT_EQ(pathsOf(urls), expected);
}

struct FinderSpotlightSearchRuns : ::testing::Test {
    std::shared_ptr<ScriptedFileIndex> index = std::make_shared<ScriptedFileIndex>();
    FinderSpotlightSearch search{index, QStringLiteral("/home/me"), [] { return QStringList{QStringLiteral("/media/me/Stick")}; }};
};

TEST_F(FinderSpotlightSearchRuns, ANewSearchEndsTheOldOneAndALateCancelOfTheOldLeavesTheNew)
{
    std::optional<QList<QUrl>> first;
    std::optional<QList<QUrl>> second;
    const auto firstToken = search.search(QStringLiteral("alpha"), [&](QList<QUrl> urls) { first = urls; });
    const auto secondToken = search.search(QStringLiteral("beta"), [&](QList<QUrl> urls) { second = urls; });
    ASSERT_EQ(index->started.size(), 2);
    EXPECT_EQ(index->started.at(0).query.text, QStringLiteral("alpha"));
    EXPECT_EQ(index->started.at(1).query.home, QStringLiteral("/home/me"));
    EXPECT_EQ(index->started.at(1).query.moreScopes(), QStringList{QStringLiteral("/media/me/Stick")});
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isEmpty());
    EXPECT_TRUE(index->started.at(0).run->isStopped());

    search.cancel(firstToken);
    index->send(0, {usedAt(QStringLiteral("/home/me/alpha"), 1)}, true);
    EXPECT_TRUE(search.isRunning());
    EXPECT_FALSE(second);

    index->send(1, {usedAt(QStringLiteral("/home/me/beta-old"), 1)}, false);
    index->send(1, {usedAt(QStringLiteral("/home/me/beta-new"), 2)}, true);
    ASSERT_TRUE(second);
    EXPECT_EQ(pathsOf(*second), (QStringList{"/home/me/beta-new", "/home/me/beta-old"}));
    EXPECT_FALSE(search.isRunning());
    EXPECT_NE(firstToken, secondToken);
}

TEST_F(FinderSpotlightSearchRuns, CancellingEndsItsOwnSearchWithTheEmptyList)
{
    std::optional<QList<QUrl>> answer;
    int answers = 0;
    const auto token = search.search(QStringLiteral("alpha"), [&](QList<QUrl> urls) {
        answer = urls;
        ++answers;
    });
    index->send(0, {usedAt(QStringLiteral("/home/me/alpha"), 1)}, false);
    search.cancel(token);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->isEmpty());
    EXPECT_TRUE(index->started.at(0).run->isStopped());
    search.cancel(token);
    index->send(0, {}, true);
    EXPECT_EQ(answers, 1);
}

TEST_F(FinderSpotlightSearchRuns, ASilentSearchEndsAfterTheDelayWithWhatHasArrived)
{
    struct Case {
        const char* what;
        QList<FileNameMatch> arrived;
        QStringList answer;
    };
    const Case cases[] = {
        {"nothing arrived", {}, {}},
        {"one batch arrived", {usedAt(QStringLiteral("/home/me/partial"), 3)}, {QStringLiteral("/home/me/partial")}},
    };
    for (const Case& c : cases) {
        std::optional<QList<QUrl>> answer;
        search.search(QStringLiteral("slow"), [&](QList<QUrl> urls) { answer = urls; });
        if (!c.arrived.isEmpty())
            index->send(index->started.size() - 1, c.arrived, false);
        EXPECT_FALSE(answer) << c.what;
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000)) << c.what;
        EXPECT_EQ(pathsOf(*answer), c.answer) << c.what;
        EXPECT_TRUE(index->started.back().run->isStopped()) << c.what;
        EXPECT_FALSE(search.isRunning());
    }
}

TEST(FinderSpotlightSearchWalk, FindsFilesOfATemporaryHomeThroughTheWalker)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const auto touch = [&](const QString& relative) {
        const QString path = home.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    };
    const QString wanted = touch(QStringLiteral("Documents/Budget 2026.ods"));
    touch(QStringLiteral("Library/Caches/budget.db"));
    touch(QStringLiteral("Documents/notes.txt"));
    FinderSpotlightSearch search(std::make_shared<platform::WalkingFileNameSearch>(), home.path());
    std::optional<QList<QUrl>> answer;
    search.search(QStringLiteral("BUDGET"), [&](QList<QUrl> urls) { answer = urls; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    EXPECT_EQ(pathsOf(*answer), QStringList{wanted});
}

} // namespace
