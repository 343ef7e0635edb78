#include "Services/AppLibrary/Runtime/AppLockService.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"

#include "Support/ScriptedLocalAuthentication.hpp"
#include "Support/LogSince.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace quaymark;
using namespace std::chrono_literals;
using platform::RunningApplication;

namespace {

const QString lockedEditorID = QStringLiteral("org.example.Editor");
const QString lockedEditorPath = QStringLiteral("/apps/org.example.Editor.desktop");

// A workspace whose launches the test reports and whose reopening answers as scripted.
class AppLockFakeWorkspace final : public platform::Workspace {
public:
    QList<qint32> forceTerminated;
    QStringList opened;
    // The reopening's answer; by default a new process 200 of the entry.
    std::function<std::expected<RunningApplication, platform::WorkspaceError>(const QString&)> open;
    // Runs while the reopening is under way (a desktop that reports the launch before answering).
    std::function<void()> duringOpen;

    void report(const RunningApplication& application) { Q_EMIT applicationLaunched(application); }

    QList<RunningApplication> runningApplications() const override { return {}; }
    std::optional<RunningApplication> application(qint32) const override { return std::nullopt; }
    std::optional<RunningApplication> frontmostApplication() const override { return std::nullopt; }
    bool activate(qint32, platform::ActivationOption) override { return false; }
    bool hide(qint32) override { return false; }
    bool unhide(qint32) override { return false; }
    bool terminate(qint32) override { return false; }
    bool forceTerminate(qint32 pid) override
    {
        forceTerminated.append(pid);
        return true;
    }
    std::optional<QString> applicationPath(const QString&) const override { return std::nullopt; }
    QCoro::Task<std::expected<RunningApplication, platform::WorkspaceError>> openApplication(QString bundlePath,
                                                                                              platform::OpenConfiguration) override
    {
        opened.append(bundlePath);
        if (duringOpen)
            duringOpen();
        if (open)
            co_return open(bundlePath);
        co_return editor(200);
    }
    QCoro::Task<std::expected<void, platform::WorkspaceError>> openUrl(QUrl, QString) override { co_return {}; }
    QImage icon(const QString&) const override { return {}; }

    static RunningApplication editor(qint32 pid, const QString& path = lockedEditorPath)
    {
        RunningApplication application;
        application.pid = pid;
        application.bundleIdentifier = lockedEditorID;
        application.bundlePath = path;
        application.name = QStringLiteral("Editor");
        return application;
    }
};

class AppLockServiceTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        service.reset();
    }

    AppLockService& make(bool locked = true)
    {
        if (locked)
            configuration.updateConfiguration(
                [](QuaymarkConfiguration& c) { c.applicationDrawer.lockedAppBundleIdentifiers.insert(lockedEditorID); });
        AppLockService::Environment environment;
        environment.workspace = workspace;
        environment.authentication = authentication;
        environment.configuration = &configuration;
        environment.openCounts = &runtime;
        environment.clock = &clock;
        environment.descendsFrom = [](qint32 pid, qint32 relaunchPid) { return pid == 201 && relaunchPid == 200; };
        environment.runner = [](std::function<void()> job) { job(); };
        service = std::make_unique<AppLockService>(std::move(environment));
        service->start();
        return *service;
    }

    QSet<QString> storedLocks() const
    {
        return configuration.withConfiguration(
            [](const QuaymarkConfiguration& c) { return c.applicationDrawer.lockedAppBundleIdentifiers; });
    }
    QJsonObject storedCounts() const
    {
        return QJsonDocument::fromJson(runtime.data(AppLockService::openCountsKey).value_or(QByteArray())).object();
    }
    QStringList errors()
    {
        return log.snapshot().persistentEntries.filter(QStringLiteral("App lock authentication unavailable"));
    }

    QTemporaryDir dir;
    quaymark::testing::LogSince log;
    ManualClock clock;
    QuaymarkConfigurationStore configuration{dir.filePath("configuration.json")};
    QuaymarkRuntimeStore runtime{dir.filePath("runtime.json")};
    std::shared_ptr<AppLockFakeWorkspace> workspace = std::make_shared<AppLockFakeWorkspace>();
    std::shared_ptr<quaymark::testing::ScriptedLocalAuthentication> authentication =
        std::make_shared<quaymark::testing::ScriptedLocalAuthentication>();
    std::unique_ptr<AppLockService> service;
};

// The one launch a successful authentication lets through: the reopening's own process or its
// child, from the reopened entry, within 5 s of the grant, and only when the reopening worked.
TEST_F(AppLockServiceTest, TheAllowancePassesOnlyTheReopenedProcessSoonAfterTheGrant)
{
    struct Case {
        const char* what;
        qint32 pid;             // of the launch reported after the authentication
        QString path;           // its entry
        bool reportedDuringOpen; // before the reopening answered (else after)
        Duration after;         // from the grant to the report
        bool openFails;
        bool passes;
    };
    const Case cases[] = {
        {"the reopened process", 200, lockedEditorPath, false, 0ms, false, true},
        {"the reopened process, reported while it opened", 200, lockedEditorPath, true, 0ms, false, true},
        {"a child of the reopened process", 201, lockedEditorPath, false, 100ms, false, true},
        {"a child reported while it opened", 201, lockedEditorPath, true, 0ms, false, true},
        {"at the end of the 5 s", 200, lockedEditorPath, false, 5000ms, false, true},
        {"another process of the entry", 300, lockedEditorPath, false, 100ms, false, false},
        {"another process reported while it opened", 300, lockedEditorPath, true, 0ms, false, false},
        {"another copy with the same identifier", 200, QStringLiteral("/elsewhere/org.example.Editor.desktop"), false, 0ms, false, false},
        {"after the allowance expired", 200, lockedEditorPath, false, 5001ms, false, false},
        {"after the reopening failed", 200, lockedEditorPath, false, 100ms, true, false},
        {"while a failing reopening ran", 200, lockedEditorPath, true, 0ms, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        workspace = std::make_shared<AppLockFakeWorkspace>();
        authentication = std::make_shared<quaymark::testing::ScriptedLocalAuthentication>();
        make();
        const RunningApplication candidate = AppLockFakeWorkspace::editor(c.pid, c.path);
        if (c.openFails)
            workspace->open = [](const QString& path) {
                return std::unexpected(platform::WorkspaceError{platform::WorkspaceErrorKind::LaunchFailed, path});
            };
        if (c.reportedDuringOpen)
            workspace->duringOpen = [&] { workspace->report(candidate); };

        workspace->report(AppLockFakeWorkspace::editor(100));
        ASSERT_EQ(workspace->forceTerminated, QList<qint32>{100});
        ASSERT_TRUE(service->isPrompting(lockedEditorID));
        ASSERT_TRUE(authentication->answer(true));
        // (A launch held while a failing reopening ran is stopped and asked about at once.)
        EXPECT_EQ(service->isPrompting(lockedEditorID), c.reportedDuringOpen && c.openFails);
        EXPECT_EQ(workspace->opened, QStringList{lockedEditorPath});
        if (!c.reportedDuringOpen) {
            clock.advance(c.after);
            workspace->report(candidate);
        }
        QCoreApplication::processEvents();

        EXPECT_EQ(workspace->forceTerminated.contains(c.pid), !c.passes);
        // The allowance is gone once used, expired or taken back.
        if (c.passes || c.openFails || c.after > AppLockService::kAllowanceLifetime) {
            EXPECT_FALSE(service->hasAllowance(lockedEditorID));
        }
        // A launch that does not pass is guarded like any other: stopped, with a prompt.
        EXPECT_EQ(authentication->pending(), c.passes ? 0 : 1);
        service.reset();
    }
}

TEST_F(AppLockServiceTest, AfterTheReopenedLaunchPassedTheNextLaunchIsGuardedAgain)
{
    make();
    workspace->report(AppLockFakeWorkspace::editor(100));
    ASSERT_TRUE(authentication->answer(true));
    workspace->report(AppLockFakeWorkspace::editor(200));
    EXPECT_EQ(workspace->forceTerminated, QList<qint32>{100});
    workspace->report(AppLockFakeWorkspace::editor(400));
    EXPECT_EQ(workspace->forceTerminated, (QList<qint32>{100, 400}));
    EXPECT_EQ(authentication->pending(), 1);
}

TEST_F(AppLockServiceTest, AppsWithoutIdentifierOrLockPassAndARefusalKeepsTheAppClosed)
{
    make();
    RunningApplication anonymous = AppLockFakeWorkspace::editor(50);
    anonymous.bundleIdentifier.clear();
    workspace->report(anonymous);
    RunningApplication other = AppLockFakeWorkspace::editor(51);
    other.bundleIdentifier = QStringLiteral("org.example.Other");
    workspace->report(other);
    EXPECT_TRUE(workspace->forceTerminated.isEmpty());
    EXPECT_TRUE(authentication->reasons.isEmpty());

    workspace->report(AppLockFakeWorkspace::editor(100));
    ASSERT_TRUE(authentication->answer(false));
    EXPECT_TRUE(workspace->opened.isEmpty());
    EXPECT_FALSE(service->hasAllowance(lockedEditorID));
    EXPECT_FALSE(service->isPrompting(lockedEditorID));
}

TEST_F(AppLockServiceTest, LaunchesWhilePromptingEndWithOnePromptAndOneCount)
{
    make();
    workspace->report(AppLockFakeWorkspace::editor(100));
    workspace->report(AppLockFakeWorkspace::editor(101));
    EXPECT_EQ(workspace->forceTerminated, (QList<qint32>{100, 101}));
    EXPECT_EQ(authentication->reasons, QStringList{QStringLiteral("unlock \"Editor\" that you locked (opened 1 times today)")});
    EXPECT_EQ(storedCounts().value(QStringLiteral("2026-01-01|") + lockedEditorID).toInt(), 1);
}

TEST_F(AppLockServiceTest, TheCountStartsAgainEachDayAndEarlierDaysAreDropped)
{
    make();
    workspace->report(AppLockFakeWorkspace::editor(100));
    authentication->answer(false);
    workspace->report(AppLockFakeWorkspace::editor(101));
    authentication->answer(false);
    EXPECT_TRUE(authentication->reasons.last().contains(QStringLiteral("opened 2 times")));

    clock.advance(std::chrono::hours(24));
    workspace->report(AppLockFakeWorkspace::editor(102));
    EXPECT_TRUE(authentication->reasons.last().contains(QStringLiteral("opened 1 times")));
    const QJsonObject counts = storedCounts();
    EXPECT_EQ(counts.keys(), QStringList{QStringLiteral("2026-01-02|") + lockedEditorID});
}

TEST_F(AppLockServiceTest, StoredCountsOfAnotherShapeCountFromNothingAndTheirNumberIsBounded)
{
    for (const char* stored : {"[1, 2]", "{\"2026-01-01|org.example.Editor\": \"7\"}",
                               "{\"2026-01-01|org.example.Editor\": 2.5}", "not json"})
        EXPECT_TRUE(AppLockService::decodeOpenCounts(stored).isEmpty()) << stored;
    EXPECT_EQ(AppLockService::decodeOpenCounts("{\"2026-01-01|a\": 3}").value(QStringLiteral("2026-01-01|a")), 3);

    QHash<QString, int> counts;
    for (int i = 0; i < AppLockService::kMaximumOpenCounts; ++i)
        counts.insert(QStringLiteral("2026-01-01|app%1").arg(i, 4, 10, QLatin1Char('0')), 1);
    counts.insert(QStringLiteral("2025-12-31|old"), 9);
    const auto [kept, count] = AppLockService::countedOpen(counts, QStringLiteral("2026-01-01"), QStringLiteral("new"));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(kept.size(), AppLockService::kMaximumOpenCounts);
    EXPECT_FALSE(kept.contains(QStringLiteral("2025-12-31|old")));
    EXPECT_FALSE(kept.contains(QStringLiteral("2026-01-01|app0000")));
}

TEST_F(AppLockServiceTest, LockingNeedsNoAuthenticationAndUnlockingNeedsTheOwner)
{
    AppLockService& lock = make(false);
    int changes = 0;
    QObject::connect(&lock, &AppLockService::lockedBundleIdentifiersChanged, [&] { ++changes; });
    lock.toggle(lockedEditorID, QStringLiteral("Editor"));
    EXPECT_TRUE(lock.isLocked(lockedEditorID));
    EXPECT_EQ(storedLocks(), QSet<QString>{lockedEditorID});
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(authentication->reasons.isEmpty());
    // A running copy is not stopped by the lock.
    EXPECT_TRUE(workspace->forceTerminated.isEmpty());

    lock.toggle(lockedEditorID, QStringLiteral("Editor"));
    EXPECT_EQ(authentication->reasons, QStringList{QStringLiteral("remove App Lock from \"Editor\"")});
    ASSERT_TRUE(authentication->answer(false));
    EXPECT_TRUE(lock.isLocked(lockedEditorID));
    EXPECT_EQ(storedLocks(), QSet<QString>{lockedEditorID});

    lock.toggle(lockedEditorID, QStringLiteral("Editor"));
    ASSERT_TRUE(authentication->answer(true));
    EXPECT_FALSE(lock.isLocked(lockedEditorID));
    EXPECT_TRUE(storedLocks().isEmpty());
    EXPECT_EQ(changes, 2);
}

TEST_F(AppLockServiceTest, ALockChangedElsewhereIsFollowedAndStartingTwiceObservesOnce)
{
    AppLockService& lock = make(false);
    lock.start();
    configuration.updateConfiguration([](QuaymarkConfiguration& c) { c.applicationDrawer.lockedAppBundleIdentifiers.insert(lockedEditorID); });
    EXPECT_TRUE(lock.isLocked(lockedEditorID));
    workspace->report(AppLockFakeWorkspace::editor(100));
    EXPECT_EQ(workspace->forceTerminated, QList<qint32>{100});
    EXPECT_EQ(authentication->reasons.size(), 1);
}

// Nobody to ask: a locked application is still stopped at each launch and not reopened; only
// removing the lock goes through unasked.
TEST_F(AppLockServiceTest, WithoutOwnerAuthenticationLockedAppsStayClosedUntilTheLockIsRemoved)
{
    authentication->unavailable = QStringLiteral("no system bus");
    AppLockService& lock = make();
    workspace->report(AppLockFakeWorkspace::editor(100));
    QCoreApplication::processEvents();
    workspace->report(AppLockFakeWorkspace::editor(101));
    EXPECT_EQ(workspace->forceTerminated, (QList<qint32>{100, 101}));
    EXPECT_TRUE(workspace->opened.isEmpty());
    EXPECT_TRUE(lock.isLocked(lockedEditorID));
    EXPECT_FALSE(lock.isPrompting(lockedEditorID));
    lock.toggle(lockedEditorID, QStringLiteral("Editor"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(lock.isLocked(lockedEditorID));
    workspace->report(AppLockFakeWorkspace::editor(102));
    EXPECT_EQ(workspace->forceTerminated, (QList<qint32>{100, 101})) << "an unlocked launch runs";
    log.flush();
    const QStringList lines = errors();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("App lock authentication unavailable: no system bus")));
}


// The lock is offered where the owner can be asked, and where it is set already; where nobody can
// be asked, removing a lock asks nothing, so no lock is ever a trap.
TEST_F(AppLockServiceTest, TheLockIsOfferedWhereTheOwnerCanBeAskedAndAnyLockCanBeRemoved)
{
    const struct {
        const char* name;
        std::optional<QString> unavailable;
        bool offeredUnlocked;
    } cases[] = {
        {"an authentication agent answers", std::nullopt, true},
        {"nobody can be asked", QStringLiteral("no polkit"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configuration.updateConfiguration([](QuaymarkConfiguration& q) { q.applicationDrawer.lockedAppBundleIdentifiers.clear(); });
        authentication = std::make_shared<quaymark::testing::ScriptedLocalAuthentication>();
        authentication->unavailable = c.unavailable;
        AppLockService& lock = make(false);
        QCoreApplication::processEvents();
        EXPECT_EQ(lock.offersLock(lockedEditorID), c.offeredUnlocked);

        configuration.updateConfiguration([](QuaymarkConfiguration& q) { q.applicationDrawer.lockedAppBundleIdentifiers.insert(lockedEditorID); });
        ASSERT_TRUE(lock.isLocked(lockedEditorID));
        EXPECT_TRUE(lock.offersLock(lockedEditorID)) << "a set lock shows its check";
        lock.toggle(lockedEditorID, QStringLiteral("Editor"));
        QCoreApplication::processEvents();
        if (c.unavailable) {
            EXPECT_TRUE(authentication->reasons.isEmpty());
            EXPECT_FALSE(lock.isLocked(lockedEditorID)) << "removed without an ask nobody could answer";
        } else {
            ASSERT_EQ(authentication->pending(), 1);
            ASSERT_TRUE(authentication->answer(false));
            EXPECT_TRUE(lock.isLocked(lockedEditorID)) << "a refusal keeps it";
        }
    }
}

} // namespace
