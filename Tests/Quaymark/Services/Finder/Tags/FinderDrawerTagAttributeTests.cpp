#include "Quaymark/Services/Finder/Tags/FinderDrawerTagTestSupport.hpp"
#include "Services/Finder/Tags/FinderDrawerTagAttribute.hpp"
#include "Services/Finder/Tags/FinderDrawerTagWriter.hpp"
#include "Services/Finder/Tags/FinderTaggedFileSearch.hpp"

#include "Files/ExtendedAttributes.hpp"
#include "Files/WalkingFileNameSearch.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/xattr.h>

using namespace quaymark;
using namespace quaymark::tag_tests;
namespace Tags = FinderDrawerTagAttribute;

namespace {

const QString kTagFile = QStringLiteral("/tagged/report.pdf");

int readError(const std::expected<QStringList, int>& values)
{
    return values ? 0 : values.error();
}

TEST(FinderDrawerTagAttribute, RemovingATagWritesOnlyWhenTheListChanged)
{
    struct Case {
        const char* what;
        std::optional<QByteArray> before; // none: no attribute
        QString removed;
        std::optional<QByteArray> after;
        bool wrote;
        int writes;
        int removals;
    };
    const Case cases[] = {
        {"no attribute", std::nullopt, QStringLiteral("Work"), std::nullopt, false, 0, 0},
        {"Work with its label goes, Home stays", QByteArray("Work\n6,Home"), QStringLiteral("Work"), QByteArray("Home"), true, 1, 0},
        {"another case is another tag", QByteArray("Work\n6,Home"), QStringLiteral("work"), QByteArray("Work\n6,Home"), false, 0, 0},
        {"the only tag removes the attribute", QByteArray("Work\n6"), QStringLiteral("Work"), std::nullopt, true, 0, 1},
        {"a name is compared trimmed", QByteArray(" Work \n6,Home"), QStringLiteral("Work"), QByteArray("Home"), true, 1, 0},
        {"a wildcard is only a character", QByteArray("a*,abc"), QStringLiteral("a*"), QByteArray("abc"), true, 1, 0},
        {"a name that is not there", QByteArray("Home"), QStringLiteral("Ho"), QByteArray("Home"), false, 0, 0},
    };
    for (const Case& c : cases) {
        FakeTagAttributes fake;
        if (c.before)
            fake.values.insert(kTagFile, *c.before);
        const auto outcome = Tags::removeFinderTag(c.removed, kTagFile, fake.store());
        EXPECT_EQ(outcome, (Tags::WriteOutcome{0, c.wrote})) << c.what;
        EXPECT_EQ(fake.values.contains(kTagFile), c.after.has_value()) << c.what;
        if (c.after) {
            EXPECT_EQ(fake.values.value(kTagFile), *c.after) << c.what;
        }
        EXPECT_EQ(fake.writes, c.writes) << c.what;
        EXPECT_EQ(fake.removals, c.removals) << c.what;
    }
}

TEST(FinderDrawerTagAttribute, AnUnreadableOrOversizedAttributeIsAnErrorAndNothingIsWritten)
{
    FakeTagAttributes fake;
    fake.readErrors.insert(kTagFile, EACCES);
    EXPECT_EQ(readError(Tags::finderTagValues(kTagFile, fake.store())), EACCES);
    EXPECT_EQ(Tags::removeFinderTag(QStringLiteral("Work"), kTagFile, fake.store()), (Tags::WriteOutcome{EACCES, false}));
    EXPECT_EQ(Tags::editFinderTagValues(kTagFile, fake.store(), [](const QStringList&) { return QStringList{QStringLiteral("Home")}; }).error,
              EACCES);

    fake.readErrors.clear();
    fake.values.insert(kTagFile, QByteArray("Work,") + QByteArray(Tags::kMaximumValueBytes, 'x'));
    EXPECT_EQ(readError(Tags::finderTagValues(kTagFile, fake.store())), EFBIG);
    EXPECT_EQ(Tags::removeFinderTag(QStringLiteral("Work"), kTagFile, fake.store()).error, EFBIG);
    EXPECT_EQ(fake.writes + fake.removals, 0);
}

TEST(FinderDrawerTagAttribute, ValuesRoundTripWithoutBlanksOrCommasInsideAName)
{
    EXPECT_EQ(Tags::decode(QByteArray("Work\n6,,  ,Home")), (QStringList{QStringLiteral("Work\n6"), QStringLiteral("Home")}));
    EXPECT_EQ(Tags::encode({QStringLiteral("a,b\n2"), QString(), QStringLiteral("Home")}), QByteArray("ab\n2,Home"));
    QByteArray many;
    for (int i = 0; i < Tags::kMaximumValues + 10; ++i)
        many += "t" + QByteArray::number(i) + ",";
    EXPECT_EQ(Tags::decode(many).size(), Tags::kMaximumValues);
}

TEST(FinderDrawerTagWriter, EveryWriteReReadsTheFileFirstAndSkipsAnUnchangedList)
{
    FakeTagAttributes fake;
    fake.values.insert(kTagFile, QByteArray("Work"));
    FinderDrawerTagWriter writer(fake.store());
    // Another program changed the file since the drawer read it.
    fake.values.insert(kTagFile, QByteArray("Home"));
    QList<Tags::WriteOutcome> outcomes;
    const auto replacing = [](QStringList values) { return [values](const QStringList&) { return values; }; };
    writer.editValues(kTagFile, replacing({QStringLiteral("Home")}), [&](Tags::WriteOutcome outcome) { outcomes.append(outcome); });
    writer.editValues(kTagFile, replacing({QStringLiteral("Home"), QStringLiteral("Red\n6")}),
                      [&](Tags::WriteOutcome outcome) { outcomes.append(outcome); });
    writer.waitUntilIdle();
    const QDeadlineTimer deadline(30'000);
    while (outcomes.size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[0], (Tags::WriteOutcome{0, false})) << "the file already holds the list";
    EXPECT_EQ(outcomes[1], (Tags::WriteOutcome{0, true}));
    EXPECT_EQ(fake.writes, 1);
    EXPECT_EQ(fake.values.value(kTagFile), QByteArray("Home,Red\n6"));
}

TEST_F(FinderDrawerTagFiles, TagsAreWrittenReadAndRemovedOnRealFiles)
{
    const QString path = make(QStringLiteral("report.pdf"));
    const FinderDrawerTagStore store = FinderDrawerTagStore::real();
    EXPECT_EQ(Tags::finderTagValues(path, store).value_or(QStringList{QStringLiteral("error")}), QStringList());
    ASSERT_EQ(Tags::writeFinderTagValues({QStringLiteral("Work\n6"), QStringLiteral("Home")}, path, store), 0);
    EXPECT_EQ(platform::ExtendedAttributes::read(path, platform::ExtendedAttributes::tagsName), QByteArray("Work\n6,Home"));
    EXPECT_EQ(Tags::removeFinderTag(QStringLiteral("work"), path, store), (Tags::WriteOutcome{0, false}));
    EXPECT_EQ(Tags::removeFinderTag(QStringLiteral("Work"), path, store), (Tags::WriteOutcome{0, true}));
    EXPECT_EQ(Tags::finderTagValues(path, store).value_or(QStringList()), QStringList{QStringLiteral("Home")});
    EXPECT_EQ(Tags::removeFinderTag(QStringLiteral("Home"), path, store), (Tags::WriteOutcome{0, true}));
    const auto gone = platform::ExtendedAttributes::readValue(path, platform::ExtendedAttributes::tagsName);
    EXPECT_FALSE(gone.value.has_value());
    EXPECT_TRUE(platform::ExtendedAttributes::isMissingAttribute(gone.error)) << "the attribute itself is gone";
    EXPECT_EQ(Tags::writeFinderTagValues({}, path, store), 0) << "removing what is gone is no error";
    EXPECT_EQ(readError(Tags::finderTagValues(m_dir->filePath(QStringLiteral("missing")), store)), ENOENT);
}

TEST_F(FinderDrawerTagFiles, TheTaggedSearchFindsExactlyTheFilesCarryingTheName)
{
    const FinderDrawerTagStore store = FinderDrawerTagStore::real();
    const struct {
        const char* name;
        const char* tags;
    } files[] = {{"star.txt", "a*"},          {"abc.txt", "abc"},         {"quote.txt", "it's\n2"},
                 {"slash.txt", "back\\slash"}, {"deep/down/in.txt", "a*,x"}, {"plain.txt", nullptr}};
    for (const auto& file : files) {
        const QString path = make(QString::fromUtf8(file.name));
        if (file.tags) {
            ASSERT_EQ(Tags::writeFinderTagValues(Tags::decode(file.tags), path, store), 0);
        }
    }
    QtScheduler scheduler;
    FinderTaggedFileSearch search(std::make_shared<platform::WalkingFileNameSearch>(FinderTaggedFileSearch::walkLimits()),
                                  [this] { return QStringList{root()}; }, scheduler);
    const auto found = [&](const QString& tag) {
        std::optional<QStringList> names;
        search.search(tag, [&](const QList<QUrl>& urls) {
            QStringList relative;
            for (const QUrl& url : urls)
                relative.append(QDir(root()).relativeFilePath(url.toLocalFile()));
            relative.sort();
            names = relative;
        });
        const QDeadlineTimer deadline(30'000);
        while (!names && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return names.value_or(QStringList{QStringLiteral("no answer")});
    };
    EXPECT_EQ(found(QStringLiteral("a*")), (QStringList{QStringLiteral("deep/down/in.txt"), QStringLiteral("star.txt")}));
    EXPECT_EQ(found(QStringLiteral("it's")), QStringList{QStringLiteral("quote.txt")});
    EXPECT_EQ(found(QStringLiteral("back\\slash")), QStringList{QStringLiteral("slash.txt")});
    EXPECT_EQ(found(QStringLiteral("ab")), QStringList());
    EXPECT_EQ(found(QString()), QStringList());
}

TEST(FinderTaggedFileSearch, ASlowWalkIsStoppedAfterTheTimeOutKeepingWhatItFound)
{
    ManualScheduler scheduler;
    auto walker = std::make_shared<ScriptedWalker>();
    FakeTagAttributes fake;
    fake.values.insert(QStringLiteral("/home/u/a.txt"), QByteArray("Work"));
    fake.values.insert(QStringLiteral("/home/u/b.txt"), QByteArray("Home,Work\n6"));
    fake.values.insert(QStringLiteral("/home/u/c.txt"), QByteArray("Workshop"));
    FinderTaggedFileSearch search(walker, [] { return QStringList{QStringLiteral("/home/u"), QStringLiteral("/media/u/disk")}; },
                                  scheduler, fake.store());
    std::optional<QList<QUrl>> answer;
    search.search(QStringLiteral("Work"), [&](QList<QUrl> urls) { answer = std::move(urls); });
    ASSERT_EQ(walker->started.size(), 1);
    const platform::FileNameQuery& query = walker->started[0].query;
    EXPECT_EQ(query.home, QStringLiteral("/home/u"));
    EXPECT_EQ(query.moreScopes(), QStringList{QStringLiteral("/media/u/disk")});
    EXPECT_TRUE(query.text.isEmpty()) << "the tag never becomes query text";
    ASSERT_TRUE(query.accepts);
    EXPECT_TRUE(query.accepts(QStringLiteral("/home/u/a.txt")));
    EXPECT_TRUE(query.accepts(QStringLiteral("/home/u/b.txt")));
    EXPECT_FALSE(query.accepts(QStringLiteral("/home/u/c.txt")));
    EXPECT_FALSE(query.accepts(QStringLiteral("/home/u/none.txt")));

    walker->send(0, {QStringLiteral("/home/u/a.txt")}, false);
    scheduler.advance(FinderTaggedFileSearch::timeout - Duration(1));
    EXPECT_FALSE(answer.has_value()) << "the walk still runs";
    walker->send(0, {QStringLiteral("/home/u/b.txt"), QStringLiteral("/home/u/./a.txt")}, false);
    scheduler.advance(Duration(1));
    ASSERT_TRUE(answer.has_value()) << "the time-out answers";
    EXPECT_EQ(*answer, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/u/a.txt")), QUrl::fromLocalFile(QStringLiteral("/home/u/b.txt"))}));
    EXPECT_TRUE(walker->started[0].run->isStopped());
    EXPECT_EQ(search.runningCount(), 0);

    // A walk that ends in time answers then, and its timer is gone.
    answer.reset();
    search.search(QStringLiteral("Home"), [&](QList<QUrl> urls) { answer = std::move(urls); });
    walker->send(1, {QStringLiteral("/home/u/b.txt")}, true);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/u/b.txt"))});
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

// Batches larger than a slice, as a walk over many tagged files delivers them: applied over several
// turns of the event loop, with other events between, to the answer one pass would give.
TEST(FinderTaggedFileSearch, LargeBatchesAreAppliedInSlicesToTheSameAnswer)
{
    constexpr int slice = FinderTaggedFileSearch::sliceSize;
    const auto numbered = [](int from, int to) {
        QStringList paths;
        for (int i = from; i < to; ++i)
            paths.append(QStringLiteral("/home/u/f%1/file%2.txt").arg(i / 500).arg(i));
        return paths;
    };
    // Repeats across slice and batch boundaries, some spelled uncleanly.
    QStringList repeats = numbered(0, slice + 3);
    repeats.append(numbered(slice - 2, slice + 1));
    repeats.append(QStringLiteral("/home/u/f0/./file1.txt"));
    repeats.append(QStringLiteral("/home/u//f0/file2.txt"));
    repeats.append(numbered(slice + 3, 3 * slice));

    struct Case {
        const char* what;
        QList<QStringList> batches; // the last one ends the walk, unless the time-out does
        bool timeOut;
        QStringList answer;
    };
    const Case cases[] = {
        {"one batch of several slices, repeats dropped in order", {repeats, {}}, false, numbered(0, 3 * slice)},
        {"a batch that comes while the one before is still applied", {numbered(0, 2 * slice + 7), numbered(2 * slice + 7, 3 * slice), {}},
         false, numbered(0, 3 * slice)},
        {"more than a search answers with", {numbered(0, FinderTaggedFileSearch::maximumResults + slice)}, false,
         numbered(0, FinderTaggedFileSearch::maximumResults)},
        {"the time-out still applies what came before it", {numbered(0, 2 * slice), numbered(2 * slice, 4 * slice + 1)}, true,
         numbered(0, 4 * slice + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManualScheduler scheduler;
        auto walker = std::make_shared<ScriptedWalker>();
        FinderTaggedFileSearch search(walker, [] { return QStringList{QStringLiteral("/home/u")}; }, scheduler, FakeTagAttributes().store());
        QStringList events;
        std::optional<QStringList> answer;
        search.searchPaths(QStringLiteral("Work"), [&](QStringList paths) {
            events.append(QStringLiteral("answer"));
            answer = std::move(paths);
        });
        ASSERT_EQ(walker->started.size(), 1);
        for (qsizetype i = 0; i < c.batches.size(); ++i)
            walker->send(0, c.batches[i], !c.timeOut && i + 1 == c.batches.size());
        EXPECT_FALSE(answer.has_value()) << "one slice, then the rest on later turns";
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { events.append(QStringLiteral("other")); }, Qt::QueuedConnection);
        if (c.timeOut) {
            scheduler.advance(FinderTaggedFileSearch::timeout);
            EXPECT_TRUE(walker->started[0].run->isStopped());
            // A batch the walk had sent before it stopped counts no more.
            walker->started[0].sink({{QStringLiteral("/home/u/late.txt"), std::nullopt}}, true);
        }
        const QDeadlineTimer deadline(30'000);
        while (!answer && !deadline.hasExpired())
            QCoreApplication::processEvents();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->size(), c.answer.size());
        EXPECT_EQ(*answer, c.answer);
        EXPECT_EQ(events, (QStringList{QStringLiteral("other"), QStringLiteral("answer")})) << "an event posted meanwhile ran first";
        EXPECT_TRUE(walker->started[0].run->isStopped());
        EXPECT_EQ(search.runningCount(), 0);
    }
}

TEST(FinderTaggedFileSearch, ACancelWhileSlicesWaitNeverAnswers)
{
    ManualScheduler scheduler;
    auto walker = std::make_shared<ScriptedWalker>();
    FinderTaggedFileSearch search(walker, [] { return QStringList{QStringLiteral("/home/u")}; }, scheduler, FakeTagAttributes().store());
    QStringList many;
    for (int i = 0; i < 3 * FinderTaggedFileSearch::sliceSize; ++i)
        many.append(QStringLiteral("/home/u/file%1.txt").arg(i));
    bool answered = false;
    const quint64 number = search.searchPaths(QStringLiteral("Work"), [&](const QStringList&) { answered = true; });
    walker->send(0, many, true);
    search.cancel(number);
    EXPECT_TRUE(walker->started[0].run->isStopped());
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    EXPECT_EQ(search.runningCount(), 0);
}

TEST(FinderTaggedFileSearch, SearchesBeyondTheBoundAnswerAtOnceWithNothing)
{
    ManualScheduler scheduler;
    auto walker = std::make_shared<ScriptedWalker>();
    FinderTaggedFileSearch search(walker, [] { return QStringList{QStringLiteral("/home/u")}; }, scheduler, FakeTagAttributes().store());
    int answered = 0;
    for (int i = 0; i < FinderTaggedFileSearch::maximumRunning + 1; ++i)
        search.search(QStringLiteral("Work"), [&](const QList<QUrl>& urls) { answered += urls.isEmpty() ? 1 : 100; });
    EXPECT_EQ(walker->started.size(), FinderTaggedFileSearch::maximumRunning);
    EXPECT_EQ(answered, 1);
    scheduler.advance(FinderTaggedFileSearch::timeout);
    EXPECT_EQ(answered, 1 + FinderTaggedFileSearch::maximumRunning);
}

} // namespace
