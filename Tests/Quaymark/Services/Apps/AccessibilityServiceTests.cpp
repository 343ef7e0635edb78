#include "Services/Accessibility/AccessibilityService.hpp"

#include "Foundation/Scheduler.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"

#include "Quaymark/Services/QtPrinters.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace quaymark;
using namespace desktopbuilder;

namespace {

class MemoryPromptRecord final : public AccessibilityPromptRecord {
public:
    bool prompted = false;
    bool wasPrompted() const override { return prompted; }
    void markPrompted() override { prompted = true; }
};

WindowInfo info(const SimulatedDesktop& desktop, quint32 number, const QString& title = {})
{
    const auto* w = desktop.window(number);
    return WindowInfo{w->number, w->ownerPid, desktop.runningApplication(w->ownerPid)->info.name, std::nullopt, title,
                      w->bounds};
}

class AccessibilityWindows : public ::testing::Test {
protected:
    void build(SimulatedDesktopState state)
    {
        desktop = make(std::move(state));
        platform = desktop->platform();
        keyEvents = std::shared_ptr<platform::KeyEvents>(desktop, &desktop->keyEvents());
        service = std::make_unique<AccessibilityService>(AccessibilityService::Dependencies{
            platform.accessibility, platform.windowServer, keyEvents, prompts, &scheduler});
    }
    SimulatedDesktopState twoWindows()
    {
        auto state = trustedState();
        state.applications = {app(100, "com.example.pages", "Pages"), app(200, "com.example.mail", "Mail")};
        state.windows = {window(1, 100, "Report - Pages", QRectF(10, 10, 800, 600)),
                         window(2, 100, "Budget", QRectF(300, 200, 700, 500)),
                         window(3, 200, "Inbox", QRectF(50, 50, 900, 700))};
        state.applications[1].info.isActive = true;
        return state;
    }
    const SimulatedWindow* front(qint32 pid) const { return desktop->focusedWindow(pid); }

    ManualScheduler scheduler;
    std::shared_ptr<MemoryPromptRecord> prompts = std::make_shared<MemoryPromptRecord>();
    std::shared_ptr<SimulatedDesktop> desktop;
    Platform platform;
    std::shared_ptr<platform::KeyEvents> keyEvents;
    std::unique_ptr<AccessibilityService> service;
};

TEST_F(AccessibilityWindows, ListsEveryWindowButTheInventoryOnlyStandardOnes)
{
    auto state = twoWindows();
    state.windows[1].subrole = "AXDialog";
    build(state);
    const auto all = service->windowsByPID({100, 200, 300});
    ASSERT_EQ(all.value(100).size(), 2);
    EXPECT_EQ(all.value(100)[0].id, 1u);
    EXPECT_EQ(all.value(100)[0].title, QString("Report - Pages"));
    EXPECT_EQ(all.value(100)[0].frame, QRectF(10, 10, 800, 600));
    EXPECT_FALSE(all.contains(300));

    const auto inventory = service->trustedWindowInventory({100, 300});
    ASSERT_TRUE(inventory.value(100).isVerified());
    ASSERT_EQ(inventory.value(100).windows().size(), 1);
    EXPECT_EQ(inventory.value(100).windows()[0].id, 1u);
    EXPECT_FALSE(inventory.value(300).isVerified()); // no such process
}

TEST_F(AccessibilityWindows, AnUnresponsiveApplicationIsUnavailable)
{
    build(twoWindows());
    desktop->setAccessibilityResponds(200, false);
    const auto inventory = service->trustedWindowInventory({100, 200});
    EXPECT_TRUE(inventory.value(100).isVerified());
    EXPECT_FALSE(inventory.value(200).isVerified());
}

TEST_F(AccessibilityWindows, WithoutTrustNothingIsReadAndThePromptComesOnce)
{
    auto state = twoWindows();
    state.permissions.accessibility = PermissionStatus::Denied;
    build(state);
    EXPECT_TRUE(service->windowsByPID({100}).isEmpty());
    EXPECT_FALSE(service->trustedWindowInventory({100}).value(100).isVerified());
    EXPECT_FALSE(service->restoreAllWindows({100}));

    service->raise(info(*desktop, 2));
    service->close(info(*desktop, 2));
    EXPECT_TRUE(prompts->prompted);
    EXPECT_EQ(desktop->accessibility().promptCount(), 1);
    EXPECT_TRUE(desktop->window(2)); // nothing was done

    // A new service (a restart) with the remembered flag does not ask again.
    build(state);
    service->raise(info(*desktop, 2));
    EXPECT_EQ(desktop->accessibility().promptCount(), 0);
}

TEST_F(AccessibilityWindows, RaiseFindsTheWindowByNumberTitleOrFrame)
{
    auto state = twoWindows();
    state.windowNumberLookupAvailable = false;
    build(state);
    // By title, after the application-name suffix is removed.
    service->raise(WindowInfo{999, 100, "Pages", std::nullopt, "Report", QRectF()});
    EXPECT_EQ(front(100)->number, 1u);
    EXPECT_TRUE(desktop->runningApplication(100)->info.isActive);
    // By frame: 3 points off in position and 4 in size.
    service->raise(WindowInfo{999, 100, "Pages", std::nullopt, "", QRectF(303, 197, 704, 496)});
    EXPECT_EQ(front(100)->number, 2u);
    // 5 points off finds nothing.
    service->raise(WindowInfo{999, 100, "Pages", std::nullopt, "", QRectF(15, 10, 800, 600)});
    EXPECT_EQ(front(100)->number, 2u);
}

TEST_F(AccessibilityWindows, CloseUsesTheCloseButtonAndFallsBackToCommandW)
{
    auto state = twoWindows();
    state.windows[1].hasCloseButton = false;
    build(state);
    service->close(info(*desktop, 1, "Report - Pages"));
    EXPECT_FALSE(desktop->window(1));
    scheduler.advance(seconds(0.6)); // the window went: no keystroke
    EXPECT_TRUE(desktop->keyEvents().posted().isEmpty());

    // No close button: raised and sent command-W at once.
    service->close(info(*desktop, 2, "Budget"));
    ASSERT_EQ(desktop->keyEvents().posted().size(), 2);
    EXPECT_EQ(desktop->keyEvents().posted()[0].event,
              (platform::KeyEvent{platform::VirtualKey::W, true, static_cast<quint64>(platform::KeyModifier::Command)}));
    EXPECT_FALSE(desktop->window(2));
}

TEST_F(AccessibilityWindows, CommandWGoesToTheWindowsOwnProcessAndNotAgainWhileASheetAsks)
{
    // Two documents of Pages whose close buttons take the press and leave them up; Mail is in front.
    auto state = twoWindows();
    state.windows[0].closeButtonCloses = false;
    state.windows[1].closeButtonCloses = false;
    SimulatedElement sheet;
    sheet.role = "AXSheet";
    sheet.title = "Do you want to keep this document?";
    state.windows[1].elements = {sheet};
    build(state);

    service->close(info(*desktop, 1, "Report - Pages"));
    EXPECT_TRUE(desktop->keyEvents().posted().isEmpty());
    scheduler.advance(seconds(0.6));
    // The fallback: command-W to Pages once its window has the focus; Mail's window stays.
    ASSERT_EQ(desktop->keyEvents().posted().size(), 2);
    EXPECT_EQ(desktop->keyEvents().posted()[0].targetPid, 100);
    EXPECT_FALSE(desktop->window(1));
    EXPECT_TRUE(desktop->window(3));

    // The document that shows a sheet is asked nothing more.
    desktop->keyEvents().clear();
    service->close(info(*desktop, 2, "Budget"));
    scheduler.advance(seconds(1.2));
    EXPECT_TRUE(desktop->keyEvents().posted().isEmpty());
    EXPECT_TRUE(desktop->window(2));
}

TEST_F(AccessibilityWindows, RestoresMinimisedWindowsAndReadsTheFocusedTitle)
{
    auto state = twoWindows();
    state.windows[1].isMinimized = true;
    build(state);
    EXPECT_TRUE(service->restoreAllWindows({100, 200}));
    EXPECT_FALSE(desktop->window(2)->isMinimized);
    EXPECT_FALSE(service->restoreAllWindows({100, 200}));

    EXPECT_EQ(service->focusedWindowTitle(200), QString("Inbox"));
    desktop->retitleWindow(3, "   ");
    EXPECT_EQ(service->focusedWindowTitle(200), std::nullopt);
}

TEST(AccessibilityPromptRecord, SurvivesARestartInTheRuntimeStore)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("runtime.json");
    {
        QuaymarkRuntimeStore store(path);
        RuntimeStoreAccessibilityPromptRecord record(store);
        EXPECT_FALSE(record.wasPrompted());
        record.markPrompted();
    }
    QuaymarkRuntimeStore reopened(path);
    EXPECT_TRUE(RuntimeStoreAccessibilityPromptRecord(reopened).wasPrompted());
    EXPECT_EQ(reopened.value<bool>("Quaymark.accessibilityPermissionPrompted", false), true);
}

} // namespace
