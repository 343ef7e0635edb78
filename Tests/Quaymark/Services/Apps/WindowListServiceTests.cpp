#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Apps/WindowListService.hpp"

#include "Quaymark/Services/QtPrinters.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace desktopbuilder;

namespace {

QStringList titles(const QList<WindowInfo>& windows)
{
    QStringList result;
    for (const auto& w : windows)
        result << w.title;
    return result;
}

class WindowList : public ::testing::Test {
protected:
    void build(SimulatedDesktopState state)
    {
        desktop = make(std::move(state));
        platform = desktop->platform();
        accessibility = std::make_shared<AccessibilityService>(
            AccessibilityService::Dependencies{platform.accessibility, platform.windowServer, {}, {}, nullptr});
        service = std::make_unique<WindowListService>(
            WindowListService::Dependencies{platform.windowServer, platform.workspace, accessibility, &clock});
    }

    ManualClock clock;
    std::shared_ptr<SimulatedDesktop> desktop;
    Platform platform;
    std::shared_ptr<AccessibilityService> accessibility;
    std::unique_ptr<WindowListService> service;
};

TEST_F(WindowList, KeepsOrdinaryWindowsOfAUsefulSizeFrontToBack)
{
    auto state = trustedState();
    state.applications = {app(100, "com.example.pages", "Pages"), app(200, "com.example.dock", "Dock")};
    state.windows = {
        window(1, 100, "Report - Pages", QRectF(10, 10, 800, 600)),
        window(2, 100, "Narrow", QRectF(10, 10, 40, 300)),
        window(3, 100, "Small", QRectF(10, 10, 41, 41)),
        window(4, 200, "Dock", QRectF(0, 900, 1500, 80)),
    };
    state.windows[3].layer = 20;
    build(state);

    const auto result = service->windowsByPID({});
    EXPECT_EQ(numbers(result.value(100)), (QList<quint32>{1, 3}));
    EXPECT_EQ(titles(result.value(100)), (QStringList{"Report", "Small"}));
    EXPECT_FALSE(result.contains(200)); // not layer 0
    EXPECT_EQ(result.value(100).front().ownerName, QString("Pages"));
    EXPECT_EQ(result.value(100).front().bundleIdentifier, QString("com.example.pages"));

    EXPECT_FALSE(service->windowsByPID({100}).contains(100));
}

TEST_F(WindowList, WithoutWindowServerTitlesTitlesComeFromAccessibility)
{
    auto state = trustedState();
    state.permissions.screenRecording = PermissionStatus::Denied; // the window server withholds names
    state.applications = {app(100, "com.example.pages", "Pages")};
    state.windows = {window(1, 100, "Report - Pages", QRectF(10, 10, 800, 600)),
                     window(2, 100, "Budget", QRectF(300, 200, 700, 500))};
    build(state);

    auto result = service->windowsByPID({});
    EXPECT_EQ(titles(result.value(100)), (QStringList{"Report", "Budget"}));

    // Retitled: the cached title holds for 2 s, then the new one is read.
    desktop->retitleWindow(2, "Budget 2027");
    EXPECT_EQ(titles(service->windowsByPID({}).value(100)), (QStringList{"Report", "Budget"}));
    clock.advance(seconds(2));
    EXPECT_EQ(titles(service->windowsByPID({}).value(100)), (QStringList{"Report", "Budget 2027"}));

    desktop->retitleWindow(1, "Report final");
    service->clearTitleCache(100);
    EXPECT_EQ(titles(service->windowsByPID({}).value(100)), (QStringList{"Report final", "Budget 2027"}));
}

TEST_F(WindowList, WindowsWithoutNumbersAreMatchedByFrameAfterAMove)
{
    auto state = trustedState();
    state.permissions.screenRecording = PermissionStatus::Denied;
    state.windowNumberLookupAvailable = false; // accessibility gives no window numbers
    SimulatedDisplay second = state.displays.front();
    second.display.id = 2;
    second.display.isPrimary = false;
    second.display.frame = QRectF(1512, 0, 1920, 1080);
    second.display.visibleFrame = second.display.frame;
    state.displays.append(second);
    state.applications = {app(100, "com.example.pages", "Pages")};
    state.windows = {window(1, 100, "Report", QRectF(10, 10, 800, 600)),
                     window(2, 100, "Budget", QRectF(300, 200, 700, 500))};
    build(state);
    EXPECT_EQ(titles(service->windowsByPID({}).value(100)), (QStringList{"Report", "Budget"}));

    ASSERT_TRUE(desktop->moveWindow(2, QRectF(1700, 100, 700, 500))); // onto the second display
    clock.advance(seconds(2));
    const auto moved = service->windowsByPID({}).value(100);
    EXPECT_EQ(titles(moved), (QStringList{"Report", "Budget"}));
    EXPECT_EQ(moved[1].frame, QRectF(1700, 100, 700, 500));
}

TEST_F(WindowList, UntitledCompanionsOfTitledWindowsAreDropped)
{
    auto state = trustedState();
    state.applications = {app(100, "com.example.editor", "Editor")};
    state.windows = {window(1, 100, "main.cpp", QRectF(10, 10, 800, 600)),
                     window(2, 100, "", QRectF(820, 10, 300, 600)),
                     window(3, 100, "Find", QRectF(100, 100, 300, 200))};
    state.windows[2].subrole = "AXDialog"; // titled, but not a standard window
    build(state);
    // The untitled standard window has no accessibility title either: only the titled one stays.
    // The dialog is titled but no standard window, so it goes as well.
    EXPECT_EQ(numbers(service->windowsByPID({}).value(100)), (QList<quint32>{1}));
}

TEST_F(WindowList, FinderKeepsEveryWindow)
{
    auto state = trustedState();
    state.applications = {app(100, "com.apple.finder", "Finder")};
    state.windows = {window(1, 100, "", QRectF(0, 0, 1512, 982)), window(2, 100, "Documents", QRectF(50, 50, 700, 400))};
    state.windows[0].subrole = "AXUnknown";
    build(state);
    EXPECT_EQ(numbers(service->windowsByPID({}).value(100)), (QList<quint32>{1, 2}));
}

TEST_F(WindowList, WithoutTrustUntitledWindowsAllStay)
{
    auto state = trustedState();
    state.permissions.accessibility = PermissionStatus::Denied;
    state.permissions.screenRecording = PermissionStatus::Denied;
    state.applications = {app(100, "com.example.pages", "Pages")};
    state.windows = {window(1, 100, "A", QRectF(10, 10, 800, 600)), window(2, 100, "B", QRectF(30, 30, 800, 600))};
    build(state);
    const auto windows = service->windowsByPID({}).value(100);
    EXPECT_EQ(numbers(windows), (QList<quint32>{1, 2}));
    EXPECT_EQ(titles(windows), (QStringList{"", ""}));
}

TEST(VisibleWindows, TitledAndUntitledWindowsAgainstStandardAccessibilityWindows)
{
    using Raw = WindowListService::RawWindowInfo;
    const QRectF a(0, 0, 500, 400), b(600, 0, 500, 400);
    const QList<Raw> records{{1, 7, "Editor", QString("com.example.editor"), "Doc", "Doc", false, a},
                             {2, 7, "Editor", QString("com.example.editor"), "", "", true, b}};
    const auto standard = [](quint32 id, std::optional<QString> title, QRectF frame) {
        return AccessibilityWindowDetails{id, title, frame, QString("AXWindow"), QString("AXStandardWindow"), false, false};
    };
    EXPECT_EQ(WindowListService::visibleWindowIDs(records, QList{standard(1, "Doc", a), standard(2, std::nullopt, b)}),
              (QSet<quint32>{1}));
    EXPECT_EQ(WindowListService::visibleWindowIDs(records, QList{standard(1, "Doc", a), standard(2, "Inspector", b)}),
              (QSet<quint32>{1, 2}));
    // Only the untitled one is matched: only it remains.
    EXPECT_EQ(WindowListService::visibleWindowIDs(records, QList{standard(2, "Inspector", b)}), (QSet<quint32>{2}));
    // No accessibility list: the titled windows.
    EXPECT_EQ(WindowListService::visibleWindowIDs(records, std::nullopt), (QSet<quint32>{1}));
}

} // namespace
