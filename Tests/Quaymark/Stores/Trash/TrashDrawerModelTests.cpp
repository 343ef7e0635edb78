#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Stores/Trash/TrashDrawerModel.hpp"
#include "Support/Formatting.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QSet>

#include <condition_variable>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

using namespace appstatetest;
using namespace std::chrono_literals;

namespace trash_drawer_model_test {

using LoadState = TrashDrawerModel::LoadState;
using Confirmation = TrashDrawerModel::Confirmation;

TrashItem item(const QString& name, std::optional<qint64> bytes = 10)
{
    TrashItem i;
    i.url = QUrl::fromLocalFile(QStringLiteral("/trash/files/") + name);
    i.name = name;
    i.bytes = bytes;
    return i;
}

// The model over a central state, with every background step and command held until the test runs it.
struct ModelHarness {
    Harness h;
    AppState* state = nullptr;
    std::vector<std::function<std::function<void()>()>> jobs;
    TrashItemsReadResult nextRead = TrashItemsReadResult::items({});
    int reads = 0;
    std::vector<std::function<void(TrashCommandResult)>> empties;
    std::vector<std::function<void(const TrashEmptyProgress&)>> emptyProgress;
    TrashItemActionResult actionResult = TrashItemActionResult::succeeded;
    QStringList actions; // "restore:<name>" / "delete:<name>"
    std::optional<TrashPutBackRefusal> refusal; // why a failed Put Back was refused
    QList<bool> failures; // restoring, per failure shown
    QList<std::optional<TrashPutBackRefusal>> refusals; // per failure shown
    int alerts = 0;       // the central state's own alerts
    int contentChanges = 0;
    std::unique_ptr<TrashDrawerModel> model;

    ModelHarness()
    {
        h.beforeCreate = [this](AppState::Environment& env) {
            env.runModalAlert = [this](QMessageBox&) {
                ++alerts;
                return 0;
            };
        };
        state = &h.create();
        TrashDrawerModel::Services s;
        s.items = [this](const FullDiskAccessSnapshot&) {
            ++reads;
            return nextRead;
        };
        s.restore = [this](const TrashItem& i) {
            actions.append(QStringLiteral("restore:") + i.name);
            return TrashRestoreOutcome(actionResult, actionResult == TrashItemActionResult::succeeded ? std::nullopt : refusal);
        };
        s.deletePermanently = [this](const TrashItem& i) {
            actions.append(QStringLiteral("delete:") + i.name);
            return actionResult;
        };
        s.emptyTrash = [this](std::function<void(TrashCommandResult)> done, std::function<void(const TrashEmptyProgress&)> progress) {
            empties.push_back(std::move(done));
            emptyProgress.push_back(std::move(progress));
        };
        s.background = [this](std::function<std::function<void()>()> work) { jobs.push_back(std::move(work)); };
        s.fullDiskAccessSnapshot = [] { return FullDiskAccessSnapshot::unavailable(); };
        s.showFailure = [this](bool restoring, const std::optional<TrashPutBackRefusal>& why) {
            failures.append(restoring);
            refusals.append(why);
        };
        s.scheduler = &h.scheduler;
        model = std::make_unique<TrashDrawerModel>(*state, std::move(s));
        model->contentDidChange = [this] { ++contentChanges; };
    }

    // Runs the held background steps, each with its main-thread step (in order).
    void runJobs()
    {
        while (!jobs.empty()) {
            auto work = jobs.front();
            jobs.erase(jobs.begin());
            work()();
        }
    }
    // Shows the drawer and reads the given list.
    void open(QList<TrashItem> list)
    {
        model->setVisible(true);
        nextRead = TrashItemsReadResult::items(std::move(list));
        model->refresh();
        runJobs();
        contentChanges = 0;
    }
};

TEST(TrashDrawerModel, RefreshStartsOneReadOnlyWhileShownAndIdle)
{
    ModelHarness m;
    m.model->refresh();
    EXPECT_TRUE(m.jobs.empty()) << "hidden: nothing is read";

    m.model->setVisible(true);
    m.model->refresh();
    m.model->refresh();
    EXPECT_EQ(m.jobs.size(), 1u) << "two quick calls start one read";
    m.runJobs();
    EXPECT_EQ(m.model->loadState(), LoadState::ready);

    m.model->setConfirmation(Confirmation::all());
    m.model->emptyTrash();
    ASSERT_TRUE(m.model->isBusy());
    m.model->refresh();
    EXPECT_TRUE(m.jobs.empty()) << "no read while a command runs";
}

TEST(TrashDrawerModel, ReadResultsUpdateTheListStateAndConfirmation)
{
    const TrashItem a = item("a"), b = item("b");
    struct Case {
        const char* name;
        QList<TrashItem> before;
        std::optional<Confirmation> confirmation;
        TrashItemsReadResult read;
        QList<TrashItem> items;
        LoadState state;
        std::optional<Confirmation> confirmationAfter;
        int contentChanges;
    };
    const Case cases[] = {
        {"the same list is not assigned again", {a, b}, Confirmation::all(), TrashItemsReadResult::items({a, b}), {a, b},
         LoadState::ready, Confirmation::all(), 0},
        {"an empty list withdraws the empty confirmation", {a}, Confirmation::all(), TrashItemsReadResult::items({}), {},
         LoadState::ready, std::nullopt, 1},
        {"a list without the confirmed item withdraws it", {a, b}, Confirmation::item(a.id()),
         TrashItemsReadResult::items({b}), {b}, LoadState::ready, std::nullopt, 1},
        {"a list still holding the confirmed item keeps it", {a, b}, Confirmation::item(a.id()),
         TrashItemsReadResult::items({a}), {a}, LoadState::ready, Confirmation::item(a.id()), 1},
        {"unavailable keeps the list", {a}, Confirmation::all(), TrashItemsReadResult::unavailable(), {a},
         LoadState::unavailable, std::nullopt, 1},
        {"failed keeps the list", {a}, Confirmation::item(a.id()), TrashItemsReadResult::failed(), {a}, LoadState::failed,
         std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelHarness m;
        m.open(c.before);
        m.model->setConfirmation(c.confirmation);
        m.nextRead = c.read;
        m.model->refresh();
        m.runJobs();
        EXPECT_EQ(m.model->items(), c.items);
        EXPECT_EQ(m.model->loadState(), c.state);
        EXPECT_EQ(m.model->confirmation(), c.confirmationAfter);
        EXPECT_EQ(m.contentChanges, c.contentChanges);
    }
}

TEST(TrashDrawerModel, AFirstReadIsAnnouncedOnceWithAllItSet)
{
    ModelHarness m;
    m.model->setVisible(true);
    m.nextRead = TrashItemsReadResult::items({item("a"), item("b")});
    m.model->refresh();
    int announced = 0;
    QList<TrashItem> seenItems;
    LoadState seenState = LoadState::loading;
    QObject::connect(m.model.get(), &TrashDrawerModel::changed, [&] {
        ++announced;
        seenItems = m.model->items();
        seenState = m.model->loadState();
    });
    m.runJobs();
    EXPECT_EQ(announced, 1) << "one presentation for the list and its state";
    EXPECT_EQ(seenItems.size(), 2);
    EXPECT_EQ(seenState, LoadState::ready);
    EXPECT_EQ(m.contentChanges, 2) << "the window is still re-fitted after each assignment";
}

TEST(TrashDrawerModel, PauseDropsTheReadUnderWayAndTheConfirmation)
{
    ModelHarness m;
    m.open({item("a")});
    m.model->setConfirmation(Confirmation::all());
    m.nextRead = TrashItemsReadResult::items({});
    m.model->refresh();
    m.model->pause();
    EXPECT_FALSE(m.model->isReading());
    EXPECT_FALSE(m.model->confirmation());
    m.runJobs();
    EXPECT_EQ(m.model->items().size(), 1) << "the paused read's answer is dropped";
    EXPECT_EQ(m.contentChanges, 0);

    // Shown again: a new read starts and its answer applies, the old one's does not.
    m.model->setVisible(true);
    m.model->refresh();
    m.runJobs();
    EXPECT_TRUE(m.model->items().isEmpty());
}

TEST(TrashDrawerModel, EmptyingActsOnlyOnTheEmptyConfirmation)
{
    for (const std::optional<Confirmation>& confirmation :
         {std::optional<Confirmation>(), std::optional<Confirmation>(Confirmation::item(item("a").id()))}) {
        ModelHarness m;
        m.open({item("a")});
        m.model->setConfirmation(confirmation);
        m.model->emptyTrash();
        EXPECT_TRUE(m.empties.empty());
        EXPECT_FALSE(m.model->isBusy());
        EXPECT_EQ(m.model->confirmation(), confirmation);
    }
}

TEST(TrashDrawerModel, ASuccessfulEmptyingClearsTheListThenReadsAgain)
{
    ModelHarness m;
    m.open({item("a"), item("b")});
    m.model->setConfirmation(Confirmation::all());
    m.model->emptyTrash();
    EXPECT_FALSE(m.model->confirmation());
    ASSERT_EQ(m.empties.size(), 1u);
    EXPECT_TRUE(m.model->isBusy());
    m.empties[0](TrashCommandResult::succeeded);
    EXPECT_FALSE(m.model->isBusy());
    EXPECT_TRUE(m.model->items().isEmpty());
    EXPECT_EQ(m.model->loadState(), LoadState::ready);
    EXPECT_EQ(m.contentChanges, 2) << "the list, then the load state";
    EXPECT_EQ(m.state->trashInfo().itemCount, 0);
    EXPECT_EQ(m.jobs.size(), 1u) << "the Trash is read again";
}

TEST(TrashDrawerModel, AStuckEmptyingEndsFailedAtItsTimeOutAndFreesTheDrawer)
{
    ModelHarness m;
    m.open({item("a")});
    m.model->setConfirmation(Confirmation::all());
    m.model->emptyTrash();
    ASSERT_TRUE(m.model->isBusy());
    m.h.scheduler.advance(TrashDrawerModel::defaultCommandTimeout() - 1ms);
    EXPECT_TRUE(m.model->isBusy());
    m.h.scheduler.advance(1ms);
    EXPECT_FALSE(m.model->isBusy()) << "the drawer may close and act again";
    EXPECT_EQ(m.alerts, 1) << "the failure is reported";
    EXPECT_EQ(m.model->items().size(), 1);
    ASSERT_EQ(m.jobs.size(), 1u);
    m.runJobs();

    // The stuck command answers at last: nothing of it applies.
    m.contentChanges = 0;
    m.empties[0](TrashCommandResult::succeeded);
    EXPECT_EQ(m.model->items().size(), 1);
    EXPECT_EQ(m.contentChanges, 0);
    EXPECT_TRUE(m.jobs.empty());
}

// A slow disk: the emptying removes 500 items every 10 s of 10,000, far longer than the time-out,
// and is not cut short while it goes on; once it stops for the time-out it ends failed.
TEST(TrashDrawerModel, AnEmptyingThatGoesOnIsShownAndNotCutShortButOneThatStopsFails)
{
    struct Case {
        const char* what;
        qint64 stopsAfter; // items removed before the removal stops
    };
    const Case cases[] = {{"goes on to the end", 10'000}, {"stops after 7,500", 7'500}};
    for (const Case& c : cases) {
        ModelHarness m;
        m.open({item("a")});
        m.model->setConfirmation(Confirmation::all());
        m.model->emptyTrash();
        ASSERT_EQ(m.emptyProgress.size(), 1u) << c.what;
        const auto report = m.emptyProgress[0];
        EXPECT_EQ(m.model->emptyProgress(), std::nullopt) << c.what << ": no count before the first";
        report(TrashEmptyProgress{0, 10'000});
        int changes = 0;
        QObject::connect(m.model.get(), &TrashDrawerModel::changed, [&] { ++changes; });
        for (qint64 removed = 500; removed <= c.stopsAfter; removed += 500) {
            m.h.scheduler.advance(10s);
            report(TrashEmptyProgress{removed, 10'000});
            ASSERT_TRUE(m.model->isBusy()) << c.what << " at " << removed;
            ASSERT_EQ(m.model->emptyProgress(), (TrashEmptyProgress{removed, 10'000})) << c.what;
        }
        EXPECT_EQ(m.alerts, 0) << c.what << ": nothing failed while items went";
        EXPECT_GT(changes, 0) << c.what << ": the drawer hears each count";
        if (c.stopsAfter < 10'000) {
            report(TrashEmptyProgress{c.stopsAfter, 10'000}); // the same count again is no progress
            m.h.scheduler.advance(TrashDrawerModel::defaultCommandTimeout() - 1ms);
            EXPECT_TRUE(m.model->isBusy()) << c.what;
            m.h.scheduler.advance(1ms);
            EXPECT_FALSE(m.model->isBusy()) << c.what << ": a removal that stopped ends";
            EXPECT_EQ(m.alerts, 1) << c.what << ": and is reported";
            EXPECT_EQ(m.model->emptyProgress(), std::nullopt) << c.what;
            continue;
        }
        m.empties[0](TrashCommandResult::succeeded);
        EXPECT_FALSE(m.model->isBusy()) << c.what;
        EXPECT_TRUE(m.model->items().isEmpty()) << c.what;
        EXPECT_EQ(m.model->emptyProgress(), std::nullopt) << c.what;
        EXPECT_EQ(m.alerts, 0) << c.what;
    }
}

// A large item put back to another file system: the bytes copied show in the drawer and keep the
// Put Back from its time-out while they grow, far beyond it; a copy that stops for the time-out
// ends failed, and its late answer changes nothing.
TEST(TrashDrawerModel, APutBackThatCopiesIsShownAndNotCutShortButOneThatStopsFails)
{
    struct Case {
        const char* what;
        qint64 stopsAfter; // megabytes copied before the copy stops
    };
    const Case cases[] = {{"goes on to the end", 100}, {"stops after 60 MB", 60}};
    constexpr qint64 megabyte = 1'000'000;
    for (const Case& c : cases) {
        ModelHarness m;
        const TrashItem big = item("video.bin", 100 * megabyte);
        // The copy runs on a thread of its own until the test lets it answer.
        std::mutex lock;
        std::condition_variable wake;
        bool answers = false;
        std::function<void(qint64, qint64)> tell;
        {
            TrashDrawerModel::Services s;
            s.items = [&m](const FullDiskAccessSnapshot&) { return m.nextRead; };
            s.restore = [](const TrashItem&) { return TrashRestoreOutcome(TrashItemActionResult::failed); };
            s.restoreWithProgress = [&](const TrashItem&, std::function<void(qint64, qint64)> progress) {
                std::unique_lock held(lock);
                tell = std::move(progress);
                wake.notify_all();
                wake.wait(held, [&] { return answers; });
                return TrashRestoreOutcome(TrashItemActionResult::succeeded);
            };
            s.deletePermanently = [](const TrashItem&) { return TrashItemActionResult::failed; };
            s.emptyTrash = [](std::function<void(TrashCommandResult)>, std::function<void(const TrashEmptyProgress&)>) {};
            s.background = [&m](std::function<std::function<void()>()> work) { m.jobs.push_back(std::move(work)); };
            s.fullDiskAccessSnapshot = [] { return FullDiskAccessSnapshot::unavailable(); };
            s.showFailure = [&m](bool restoring, const std::optional<TrashPutBackRefusal>&) { m.failures.append(restoring); };
            s.scheduler = &m.h.scheduler;
            m.model = std::make_unique<TrashDrawerModel>(*m.state, std::move(s));
        }
        m.open({big, item("b")});
        m.model->restore(big);
        ASSERT_EQ(m.jobs.size(), 1u) << c.what;
        auto work = m.jobs.front();
        m.jobs.clear();
        std::function<void()> then;
        std::thread copier([&] { then = work(); });
        {
            std::unique_lock held(lock);
            ASSERT_TRUE(wake.wait_for(held, std::chrono::minutes(2), [&] { return bool(tell); })) << c.what;
        }
        EXPECT_EQ(m.model->restoreProgress(), std::nullopt) << c.what << ": no count before the first";
        // 5 MB every 10 s, each step reaching the main thread.
        for (qint64 copied = 5; copied <= c.stopsAfter; copied += 5) {
            m.h.scheduler.advance(10s);
            tell(copied * megabyte, 100 * megabyte);
            QCoreApplication::processEvents();
            ASSERT_TRUE(m.model->isBusy()) << c.what << " at " << copied << " MB";
            ASSERT_EQ(m.model->restoreProgress(), (TrashDrawerModel::CopyProgress{copied * megabyte, 100 * megabyte})) << c.what;
        }
        EXPECT_TRUE(m.failures.isEmpty()) << c.what << ": nothing failed while bytes went";
        if (c.stopsAfter < 100) {
            m.h.scheduler.advance(TrashDrawerModel::defaultCommandTimeout());
            EXPECT_FALSE(m.model->isBusy()) << c.what << ": a copy that stopped ends";
            EXPECT_EQ(m.failures, QList<bool>{true}) << c.what << ": and is reported as a failed Put Back";
            EXPECT_EQ(m.model->restoreProgress(), std::nullopt) << c.what;
        }
        {
            const std::lock_guard held(lock);
            answers = true;
        }
        wake.notify_all();
        copier.join();
        then();
        QCoreApplication::processEvents();
        EXPECT_FALSE(m.model->isBusy()) << c.what;
        EXPECT_EQ(m.model->restoreProgress(), std::nullopt) << c.what;
        if (c.stopsAfter < 100) {
            EXPECT_EQ(m.model->items().size(), 2) << c.what << ": the late answer is dropped";
        } else {
            EXPECT_EQ(m.model->items().size(), 1) << c.what << ": the item left the list";
            EXPECT_TRUE(m.failures.isEmpty()) << c.what;
        }
    }
}

TEST(TrashDrawerModel, DeletingActsOnlyOnItsOwnConfirmationAndRemovesEveryCopy)
{
    const TrashItem a = item("a"), b = item("b");
    ModelHarness m;
    m.open({a, b, a});
    m.model->setConfirmation(Confirmation::item(a.id()));
    m.model->deleteItem(b);
    m.runJobs();
    EXPECT_TRUE(m.actions.isEmpty());
    EXPECT_EQ(m.model->confirmation(), Confirmation::item(a.id()));

    m.model->deleteItem(a);
    EXPECT_FALSE(m.model->confirmation());
    EXPECT_TRUE(m.model->isBusy());
    m.nextRead = TrashItemsReadResult::items({b});
    ASSERT_EQ(m.jobs.size(), 1u);
    auto work = m.jobs.front();
    m.jobs.clear();
    work()();
    EXPECT_EQ(m.actions, QStringList{"delete:a"});
    EXPECT_EQ(m.model->items(), QList<TrashItem>{b}) << "every element with the id goes, the rest keep their order";
    EXPECT_EQ(m.contentChanges, 1);
    EXPECT_EQ(m.jobs.size(), 1u) << "then the list is read again";
    EXPECT_TRUE(m.h.reads->trashReads.empty());
    m.h.advance(120ms);
    EXPECT_EQ(m.h.reads->trashReads.size(), 1u) << "the summary is read again soon";
}

TEST(TrashDrawerModel, PutBackNeedsNoConfirmationAndSkipsAVanishedItem)
{
    ModelHarness m;
    m.open({item("a")});
    m.model->setConfirmation(Confirmation::all());
    m.model->restore(item("gone"));
    m.runJobs();
    EXPECT_TRUE(m.actions.isEmpty());
    EXPECT_EQ(m.model->confirmation(), Confirmation::all());

    m.model->restore(item("a"));
    EXPECT_FALSE(m.model->confirmation()) << "acting withdraws the confirmation";
    m.nextRead = TrashItemsReadResult::items({});
    m.runJobs();
    EXPECT_EQ(m.actions, QStringList{"restore:a"});
    EXPECT_TRUE(m.model->items().isEmpty());
}

TEST(TrashDrawerModel, FailedActionsShowTheirAlertAndReadAgain)
{
    struct Case {
        TrashItemActionResult result;
        bool restoring;
        QList<bool> failures;
        bool asksForTrashDetails;
    };
    const Case cases[] = {
        {TrashItemActionResult::failed, true, {true}, false},
        {TrashItemActionResult::failed, false, {false}, false},
        {TrashItemActionResult::fileAccessDenied, false, {false}, false},
        {TrashItemActionResult::accessibilityPermissionDenied, true, {true}, false},
        {TrashItemActionResult::finderPermissionDenied, true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        ModelHarness m;
        const TrashItem a = item("a");
        m.open({a});
        m.actionResult = c.result;
        if (c.restoring) {
            m.model->restore(a);
        } else {
            m.model->setConfirmation(Confirmation::item(a.id()));
            m.model->deleteItem(a);
        }
        auto work = m.jobs.front();
        m.jobs.clear();
        work()();
        EXPECT_FALSE(m.model->isBusy());
        EXPECT_EQ(m.failures, c.failures);
        EXPECT_EQ(m.model->items().size(), 1) << "nothing is removed";
        EXPECT_EQ(m.h.reads->trashReads.size(), c.asksForTrashDetails ? 1u : 0u);
        EXPECT_EQ(m.jobs.size(), 1u) << "the list is read again";
    }
}

TEST(TrashDrawerModel, AFailedPutBackShowsWhyTheTrashKeptTheItem)
{
    ModelHarness m;
    const TrashItem a = item("a");
    m.open({a});
    m.actionResult = TrashItemActionResult::failed;
    m.refusal = TrashPutBackRefusal{TrashPutBackRefusal::Reason::nameTaken, QStringLiteral("/home/u/Documents/a")};
    m.model->restore(a);
    auto work = m.jobs.front();
    m.jobs.clear();
    work()();
    ASSERT_EQ(m.refusals.size(), 1);
    EXPECT_EQ(m.refusals[0], m.refusal) << "the reason reaches the alert";
}

// Each refusal has words of its own, naming the place where it knows one; an unknown one (or
// none) has the general text.
TEST(TrashDrawerModel, EachPutBackRefusalSaysItsOwnReason)
{
    using Reason = TrashPutBackRefusal::Reason;
    const QString original = QStringLiteral("/home/u/Projects/old/plan.txt");
    const struct {
        Reason reason;
        const char* says;
    } cases[] = {
        {Reason::originalFolderGone, "The folder it came from, /home/u/Projects/old, is gone"},
        {Reason::otherFileSystem, "/home/u/Projects/old, is on another disk than the Trash"},
        {Reason::informationNotTrusted, "is a link or no plain file"},
        {Reason::informationUnreadable, "is missing or cannot be read"},
        {Reason::nameTaken, "An item named “plan.txt” already exists in /home/u/Projects/old."},
        {Reason::placeInTrash, "came from inside the Trash itself"},
        {Reason::accessDenied, "permission to put it back into /home/u/Projects/old."},
    };
    const QString general = TrashDrawerModel::putBackFailureMessage(std::nullopt);
    EXPECT_EQ(TrashDrawerModel::putBackFailureMessage(TrashPutBackRefusal{Reason::unknown, original}), general);
    QSet<QString> texts{general};
    for (const auto& c : cases) {
        const QString text = TrashDrawerModel::putBackFailureMessage(TrashPutBackRefusal{c.reason, original});
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << static_cast<int>(c.reason) << ": " << text.toStdString();
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), qsizetype(std::size(cases)) + 1) << "no two reasons share a text";
}

TEST(TrashDrawerModel, AStuckActionEndsFailedAtItsTimeOut)
{
    ModelHarness m;
    m.open({item("a")});
    m.model->restore(item("a"));
    ASSERT_TRUE(m.model->isBusy());
    auto stuck = m.jobs.front();
    m.jobs.clear();
    m.h.scheduler.advance(TrashDrawerModel::defaultCommandTimeout());
    EXPECT_FALSE(m.model->isBusy());
    EXPECT_EQ(m.failures, QList<bool>{true});
    m.runJobs();
    stuck()(); // answers at last
    EXPECT_EQ(m.model->items().size(), 1) << "the late success is dropped";
    EXPECT_EQ(m.failures.size(), 1);
}

TEST(TrashDrawerModel, PreviewLayoutFollowsTheLoadStateAndTheSummaryWhileLoading)
{
    ModelHarness m;
    EXPECT_FALSE(m.model->showsPreview());
    m.state->refreshTrashInfo();
    std::exchange(m.h.reads->trashReads, {})[0]({TrashInfo{3, 30}});
    EXPECT_TRUE(m.model->showsPreview()) << "loading with items counted on the panel";
    m.model->showFinderPermissionCard(std::nullopt);
    EXPECT_FALSE(m.model->showsPreview());
    m.model->showTrashList();
    m.open({});
    EXPECT_FALSE(m.model->showsPreview()) << "ready and empty";
    m.open({item("a")});
    EXPECT_TRUE(m.model->showsPreview());
    m.nextRead = TrashItemsReadResult::failed();
    m.model->refresh();
    m.runJobs();
    EXPECT_FALSE(m.model->showsPreview());
}

TEST(TrashDrawerModel, SummaryIsNoneForAnUnknownSizeOrAnOverflow)
{
    ModelHarness m;
    m.open({});
    EXPECT_TRUE(m.model->summaryText().has_value()) << "zero bytes";
    m.open({item("a", 1000), item("b", 500)});
    EXPECT_EQ(m.model->summaryText(), Formatting::byteCount(1500));
    m.open({item("a", 1000), item("b", std::nullopt)});
    EXPECT_FALSE(m.model->summaryText());
    m.open({item("a", std::numeric_limits<qint64>::max()), item("b", 1)});
    EXPECT_FALSE(m.model->summaryText());
}

TEST(TrashDrawerModel, FirstShowOfAnUnavailableTrashShowsThePermissionLayoutAtOnce)
{
    ModelHarness m;
    m.state->refreshTrashInfo();
    std::exchange(m.h.reads->trashReads, {})[0]({std::nullopt});
    ASSERT_TRUE(m.state->isTrashInfoUnavailable());
    m.model->prepareForFirstShow();
    EXPECT_EQ(m.model->loadState(), LoadState::unavailable);
    EXPECT_EQ(m.contentChanges, 1);
}

} // namespace trash_drawer_model_test

namespace trash_drawer_model_test {

// What the central state asks of the Trash drawer.
class CountingTrashDrawer final : public TrashDrawerSeam {
public:
    bool visible = false;
    int refreshes = 0;
    bool isVisible() const override { return visible; }
    void show() override {}
    void pauseAndHide() override {}
    void refreshContent() override { ++refreshes; }
};

TEST(TrashDrawerModel, ANewSummaryReadsTheShownDrawerAgain)
{
    Harness h;
    auto drawer = std::make_shared<CountingTrashDrawer>();
    h.beforeCreate = [&](AppState::Environment& env) { env.seams.trashDrawer = drawer; };
    AppState& state = h.create();
    for (const bool visible : {false, true}) {
        drawer->visible = visible;
        drawer->refreshes = 0;
        state.refreshTrashInfo();
        ASSERT_EQ(h.reads->trashReads.size(), 1u);
        std::exchange(h.reads->trashReads, {})[0]({TrashInfo{visible ? 4 : 3, 40}});
        EXPECT_EQ(drawer->refreshes, visible ? 1 : 0);
    }
    // A failed read publishes nothing: the list is not read again for it.
    state.refreshTrashInfo();
    BackgroundReadsSeam::TrashRead failed;
    failed.failed = true;
    std::exchange(h.reads->trashReads, {})[0](failed);
    EXPECT_EQ(drawer->refreshes, 1);
}

} // namespace trash_drawer_model_test
