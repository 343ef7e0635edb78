#include "App/AppDelegate.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/AssistantAccessibilityControls.hpp"
#include "Services/FullDiskAccessGate.hpp"
#include "Services/FullDiskAccessSnapshotStore.hpp"
#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

// The program's own start-up on the demo desktop hands out the assistant controls, and a call
// through them changes what the assistants show.

using namespace quaymark;

namespace {

constexpr qint32 divedPid = 1012;
constexpr qint32 dshPid = 1040;

class AssistantControlsStartup : public ::testing::Test {
protected:
    void SetUp() override
    {
        QuaymarkDiagnostics::installStore(&log);
        auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"),
                                                           scheduler.clock());
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error().message());
        desktop = *loaded;
        configuration = std::make_unique<QuaymarkConfigurationStore>(dir.filePath("data/configuration.json"));
        delegate = std::make_unique<AppDelegate>(desktop->platform(), scheduler, configuration.get());
        gate = std::make_unique<FullDiskAccessGate>(FullDiskAccessGate::platformReaders(desktop->platform().permissions),
                                                    scheduler.clock(), FullDiskAccessGate::inlineExecutor());
        delegate->useFullDiskAccess(gate.get(), &fullDiskAccessStore);
        delegate->applicationDidFinishLaunching();
        scheduler.advance(std::chrono::seconds(1));
        QCoreApplication::processEvents();
        ASSERT_TRUE(delegate->didStart());
        controls = delegate->appState()->assistantControls();
        ASSERT_NE(controls, nullptr);
    }
    void TearDown() override
    {
        delegate.reset();
        QuaymarkDiagnostics::installStore(nullptr);
    }

    template <typename T>
    T await(QFuture<T> future)
    {
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
        return future.result();
    }

    // The texts of the rows below an element of the simulated application, "*" before the selected one.
    QStringList rows(qint32 pid, const QString& identifier)
    {
        const auto guard = desktop->lock();
        QStringList result;
        std::function<void(const platform::SimulatedElement&)> collect = [&](const platform::SimulatedElement& element) {
            for (const auto& child : element.children) {
                if (child.role == QLatin1String("AXRow") && !child.isHidden) {
                    bool selected = false;
                    for (const auto& [name, value] : child.attributes)
                        selected = selected || (name == QLatin1String("AXSelected") && value.toBool() == true);
                    result << (selected ? QStringLiteral("*") : QString()) + child.children.value(0).value->toString().value_or(QString());
                }
                collect(child);
            }
        };
        if (const auto* element = desktop->elementWithIdentifier(pid, identifier))
            collect(*element);
        return result;
    }

    QTemporaryDir dir;
    DiagnosticLogStore log{dir.filePath("data/diagnostics.log"), SystemClock::shared(), Duration(std::chrono::hours(1))};
    ManualScheduler scheduler;
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    FullDiskAccessSnapshotStore fullDiskAccessStore;
    std::unique_ptr<FullDiskAccessGate> gate;
    std::unique_ptr<AppDelegate> delegate;
    AssistantAccessibilityControls* controls = nullptr;
};

} // namespace

TEST_F(AssistantControlsStartup, OpensASessionInAFoldedWorkspaceAndStartsANewOneInDSH)
{
    // Workspace headers included; "Trip budget" is in the folded "Personal".
    EXPECT_EQ(rows(dshPid, "sessions"), QStringList({"Work", "*Refactor the platform layer", "Release notes draft", "Personal"}));

    EXPECT_TRUE(await(controls->selectDSHSessionInBackground(dshPid, "Trip budget")));
    EXPECT_EQ(rows(dshPid, "sessions"),
              QStringList({"Work", "Refactor the platform layer", "Release notes draft", "Personal", "*Trip budget"}));

    EXPECT_EQ(await(controls->startNewDSHSessionInBackground(dshPid)), AssistantAccessibilityControls::SessionStart::confirmed);
    EXPECT_EQ(rows(dshPid, "sessions"), QStringList({"Work", "Refactor the platform layer", "Release notes draft", "Personal",
                                                     "Trip budget", "*New session"}));
}

TEST_F(AssistantControlsStartup, StartsANewChatInADivedProject)
{
    EXPECT_TRUE(await(controls->pressDivedSectionNewThreadButtonInBackground(divedPid, "Travel")));
    EXPECT_EQ(rows(divedPid, "project-travel"), QStringList({"*New chat"}));
    EXPECT_TRUE(rows(divedPid, "project-quaymark").isEmpty());
}
