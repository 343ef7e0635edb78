// The drawer's keystroke search of a long catalogue runs off the main thread: the sections
// follow the newest query's answer, an older answer is dropped, and Return opens what the typed
// query finds even before the answer came.
#include "Quaymark/Views/AppLibrary/ApplicationDrawerSectionGridFakes.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QTest>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

class ApplicationDrawerPooledSearchTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    NotificationCenter notifications;
    QList<std::function<void()>> heldSearches;
    QStringList opened;

    void SetUp() override { quaymark::testing::forceReduceMotion(true); }
    void TearDown() override { quaymark::testing::forceReduceMotion(std::nullopt); }

    // Programs outside the library are searchable too: they stand in for a catalogue here.
    ApplicationDrawerViewEnvironment environment(bool holdSearches)
    {
        ApplicationDrawerViewEnvironment made;
        made.scheduler = &scheduler;
        made.notifications = &notifications;
        made.makeGrid = [](QWidget* parent) { return std::make_unique<PaintedSectionGrid>(parent); };
        made.closeDrawerAndPanel = [] {};
        made.beep = [] {};
        made.open = [this](const LaunchpadAppInfo& app, std::function<void(bool)> done) {
            opened.append(app.name);
            done(true);
        };
        made.runtime = [](const QList<LaunchpadAppInfo>&) {
            ApplicationDrawerRuntimeState state;
            for (const QString& name : {QStringLiteral("Mail"), QStringLiteral("Maps"), QStringLiteral("Music"), QStringLiteral("Notes")}) {
                ApplicationDrawerRuntimeItem item;
                item.app.id = QStringLiteral("runtime:") + name.toLower();
                item.app.name = name;
                item.app.appURL = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/") + name.toLower() + QStringLiteral(".desktop"));
                state.extraItems.append(item);
            }
            return state;
        };
        made.pooledSearchMinimumEntries = 1;
        if (holdSearches)
            made.searchRunner = [this](std::function<void()> job) { heldSearches.append(std::move(job)); };
        return made;
    }

    // The index replaced when the new one came is let go on the runner too.
    void runReleases()
    {
        for (std::function<void()>& job : std::exchange(heldSearches, {}))
            job();
    }

    static bool runUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    static QStringList resultNames(const ApplicationDrawerView& view)
    {
        QStringList names;
        for (const LaunchpadAppInfo& app : view.searchResultApps())
            names.append(app.name);
        return names;
    }

    static void type(ApplicationDrawerView& view, const QString& text)
    {
        QTest::keyClicks(view.searchField(), text);
        QCoreApplication::processEvents();
    }
};

TEST_F(ApplicationDrawerPooledSearchTest, TheNewestQuerysAnswerWinsAndAnOlderOneIsDropped)
{
    ApplicationDrawerView view(environment(true));
    view.resize(400, 600);
    view.show();
    // Everything the runtime seam lists is indexed before typing starts.
    ASSERT_TRUE(runUntil([&] { return view.isIndexReady(); }));
    runReleases();

    type(view, QStringLiteral("m"));
    ASSERT_EQ(heldSearches.size(), 1) << "the keystroke's search waits on the pool";
    EXPECT_TRUE(view.searchResultApps().isEmpty()) << "nothing is searched on the main thread";
    // The answer for "m" is on its way when "a" is typed.
    heldSearches.takeFirst()();
    type(view, QStringLiteral("a"));
    ASSERT_EQ(heldSearches.size(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.pooledAnswerCount(), 0) << "the answer for an older query is dropped";
    EXPECT_TRUE(view.searchResultApps().isEmpty());

    heldSearches.takeFirst()();
    ASSERT_TRUE(runUntil([&] { return view.pooledAnswerCount() == 1; }));
    EXPECT_EQ(resultNames(view), (QStringList{QStringLiteral("Mail"), QStringLiteral("Maps")}));

    // Two keys before the pool gets to either: the older search does not even run.
    type(view, QStringLiteral("i"));
    type(view, QStringLiteral("l"));
    ASSERT_EQ(heldSearches.size(), 2);
    heldSearches.takeLast()();
    heldSearches.takeFirst()();
    ASSERT_TRUE(runUntil([&] { return view.pooledAnswerCount() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.pooledAnswerCount(), 2);
    EXPECT_EQ(resultNames(view), QStringList{QStringLiteral("Mail")});
}

TEST_F(ApplicationDrawerPooledSearchTest, ReturnBeforeTheAnswerOpensWhatTheTypedQueryFinds)
{
    ApplicationDrawerView view(environment(true));
    view.resize(400, 600);
    view.show();
    ASSERT_TRUE(runUntil([&] { return view.isIndexReady(); }));
    runReleases();
    type(view, QStringLiteral("m"));
    heldSearches.takeFirst()();
    ASSERT_TRUE(runUntil([&] { return view.pooledAnswerCount() == 1; }));
    ASSERT_EQ(resultNames(view).first(), QStringLiteral("Mail")) << "the sections show the answer for \"m\"";

    type(view, QStringLiteral("u"));
    ASSERT_EQ(heldSearches.size(), 1);
    QTest::keyClick(view.searchField(), Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{QStringLiteral("Music")}) << "not the first result of the older query";
    // The pool's answer, should it still come, changes nothing.
    heldSearches.takeFirst()();
    QCoreApplication::processEvents();
    EXPECT_EQ(resultNames(view), QStringList{QStringLiteral("Music")});
}

TEST_F(ApplicationDrawerPooledSearchTest, ThePoolsAnswerArrivesAndClearingTheFieldShowsEverythingAgain)
{
    ApplicationDrawerView view(environment(false));
    view.resize(400, 600);
    view.show();
    ASSERT_TRUE(runUntil([&] { return view.isIndexReady(); }));
    type(view, QStringLiteral("notes"));
    ASSERT_TRUE(runUntil([&] { return !view.searchResultApps().isEmpty(); })) << "the pool's answer arrives";
    EXPECT_EQ(resultNames(view), QStringList{QStringLiteral("Notes")});
    EXPECT_GE(view.pooledSearchCount(), 1);
    view.searchField()->clear();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.isSearchActive());
    EXPECT_TRUE(view.searchResultApps().isEmpty());
}

} // namespace
