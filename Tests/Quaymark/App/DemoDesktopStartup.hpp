#pragma once

#include "App/AppDelegate.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Permissions/FullDiskAccessGate.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Apps/AppNameTooltip.hpp"

#include "Support/OwnUserFolders.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <vector>
#include "Support/InlineExecutors.hpp"
#include "Support/LogSince.hpp"

namespace quaymark {

// Two of the stock demo's browsers.
inline const QString edgeBundle = QStringLiteral("com.microsoft.edgemac");
inline const QString diaBundle = QStringLiteral("company.thebrowser.dia");

// A mouse event sent to the widget at this point of it, as the window system delivers one.
inline void sendMouseEvent(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(point), QPointF(widget->mapToGlobal(point)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Runs `work` on a worker thread and waits for its result: the services that block on an
// application run off the main thread in the program, and so they do in the tests.
template <typename Work>
auto offMainThread(Work work)
{
    return std::async(std::launch::async, std::move(work)).get();
}

// The process-wide state a started program leaves behind, cleared before the next test starts one:
// the earlier program's worker jobs and the announcements they posted, the runtime store's values
// (the auto-quit history, window layouts, the dock's state), the tooltips' suppression,
// measured on the clock of whoever set it, and mouse buttons a test pressed and never released.
class FreshProcessState {
public:
    FreshProcessState()
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QuaymarkRuntimeStore& runtime = QuaymarkRuntimeStore::shared();
        for (const QString& key : runtime.keys())
            runtime.removeValue(key);
        releaseHeldMouseButtons();
    }

    // A right press that opened a menu is released on the menu, which a test leaves out; Qt keeps
    // the button down for the whole process (the notes lists wait while a button is down, and
    // QTest turns the next moves into drags). Released on a hidden widget of no program.
    static void releaseHeldMouseButtons()
    {
        const Qt::MouseButtons held = QGuiApplication::mouseButtons();
        if (held == Qt::NoButton)
            return;
        QWidget releaseTarget;
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton, Qt::ForwardButton}) {
            if (held.testFlag(button))
                QTest::mouseRelease(&releaseTarget, button, Qt::NoModifier, QPoint(1, 1));
        }
    }
};

// The base folders of one test, in the environment the program reads them from: home, data,
// configuration, state, cache and runtime folders below `root`, the earlier ones put back afterwards.
class OwnBaseFolders {
public:
    explicit OwnBaseFolders(const QTemporaryDir& root)
    {
        const auto use = [&](const char* name, const QString& path) {
            m_variables.push_back(std::make_unique<testing::ScopedEnvironmentVariable>(name, QFile::encodeName(path)));
        };
        // A home as a new user's: there, and empty.
        QDir().mkpath(root.filePath("home"));
        use("HOME", root.filePath("home"));
        for (const auto& [name, folder] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data-home"},
                                            std::pair{"XDG_STATE_HOME", "state"}, std::pair{"XDG_CACHE_HOME", "cache"}}) {
            QDir().mkpath(root.filePath(QLatin1String(folder)));
            use(name, root.filePath(QLatin1String(folder)));
        }
        // The runtime folder is the user's alone.
        const QString runtime = root.filePath("run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        use("XDG_RUNTIME_DIR", runtime);
    }
    OwnBaseFolders(const OwnBaseFolders&) = delete;
    OwnBaseFolders& operator=(const OwnBaseFolders&) = delete;

private:
    std::vector<std::unique_ptr<testing::ScopedEnvironmentVariable>> m_variables;
};

// The program started on the demo desktop, as it starts for a new user. A test loads the desktop,
// adjusts `platform` if it needs to, then starts the delegate.
class DemoDesktopStartup : public ::testing::Test {
protected:
    void TearDown() override
    {
        delegate.reset();
    }

    // The demo desktop, on the test's clock unless `clock` names another; `platform` is its platform.
    void loadDemoDesktop(const Clock* clock = nullptr)
    {
        log.mark();
        auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"),
                                                           clock ? *clock : scheduler.clock());
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error().message());
        desktop = *loaded;
        platform = desktop->platform();
    }

    // The delegate over `platform`, with Full Disk Access read at once, launched and given a second
    // for its start-up job.
    void startDelegate(QuaymarkConfigurationStore::Options options = {})
    {
        configuration = std::make_unique<QuaymarkConfigurationStore>(dir.filePath("data/configuration.json"), options);
        // The dock row's first-run import keeps the Dock list's applications; only its own tests run it.
        if (!runsFirstRunImport)
            configuration->set(true, QStringLiteral("Quaymark.systemDockImported.v1"));
        if (pinsNoShortcuts)
            configuration->updateConfiguration([](QuaymarkConfiguration& c) {
                c.appSettings.shortcuts.clear();
                c.settingsDrawerShortcutEnabled = false;
                c.finderDrawerShortcutEnabled = false;
                c.applicationDrawerShortcutEnabled = false;
            });
        delegate = std::make_unique<AppDelegate>(platform, scheduler, configuration.get());
        if (prepareDelegate)
            prepareDelegate(*delegate);
        gate = std::make_unique<FullDiskAccessGate>(FullDiskAccessGate::platformReaders(platform.permissions),
                                                    scheduler.clock(), quaymark::testing::inlineReadings<FullDiskAccessGate::Reading>());
        delegate->useFullDiskAccess(gate.get(), &fullDiskAccessStore);
        delegate->applicationDidFinishLaunching();
        scheduler.advance(std::chrono::seconds(1));
        QCoreApplication::processEvents();
    }

    // Runs the main loop until the worker jobs of the shared pool are done and nothing they posted
    // is left to hand on (two quiet rounds in a row), or until `condition` holds. The two minutes
    // only bound a job that never ends: this waits for the work, not for a time.
    bool settleWork(const std::function<bool()>& condition = {})
    {
        const QDeadlineTimer bound(std::chrono::minutes(2));
        for (int quietRounds = 0; quietRounds < 2 && !bound.hasExpired();) {
            if (condition && condition())
                return true;
            const bool idle = SerialQueue::waitForSharedPoolWork(std::chrono::milliseconds(std::max<qint64>(1, bound.remainingTime())));
            const bool handled = QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
            const bool stillIdle = SerialQueue::waitForSharedPoolWork(std::chrono::milliseconds(0));
            quietRounds = idle && !handled && stillIdle ? quietRounds + 1 : 0;
        }
        return condition && condition();
    }

    // Runs the main loop, without moving the program's clock, until `condition` holds: for what
    // comes from outside the program (a file system event); two minutes bound it.
    static bool waitForEvent(const std::function<bool()>& condition)
    {
        const QDeadlineTimer bound(std::chrono::minutes(2));
        QTimer wake; // the main loop sleeps until an event comes, and at least looks at the bound
        wake.start(100);
        while (!condition() && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return condition();
    }

    // The program's folders, each below the test's folder.
    // The program's folders: those of this test's environment (OwnBaseFolders).
    static QuaymarkFolders folders() { return QuaymarkFolders::fromEnvironment(); }

    // Full Disk Access granted and in force, as the gate reports it once the user allowed it.
    void applyEffectiveFullDiskAccess()
    {
        FullDiskAccessSnapshot effective;
        effective.systemStatus = platform::PermissionStatus::Allowed;
        effective.effectiveState = FullDiskAccessEffectiveState::effective;
        effective.generation = fullDiskAccessStore.snapshot().generation + 1;
        fullDiskAccessStore.apply(effective);
    }

    // First: every start-up test writes its own cache and data folders, not the run's.
    OwnUserFolders userFolders;
    FreshProcessState processState;
    QTemporaryDir dir;
    OwnBaseFolders baseFolders{dir};
    quaymark::testing::LogSince log;
    ManualScheduler scheduler;
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    platform::Platform platform;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    FullDiskAccessSnapshotStore fullDiskAccessStore;
    std::unique_ptr<FullDiskAccessGate> gate;
    std::unique_ptr<AppDelegate> delegate;
    // False: the configuration says the first-run import of the desktop's pinned applications is past.
    bool runsFirstRunImport = false;
    // True: the user pins no shortcuts, not even the drawers', so the dock row holds only its
    // applications and the Trash
    // (for tests that need the panel's room for the list or a drawer's room below a tile).
    bool pinsNoShortcuts = false;
    // Runs on the delegate before it launches (for what a test sets before start-up).
    std::function<void(AppDelegate&)> prepareDelegate;
};

} // namespace quaymark
