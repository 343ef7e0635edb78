#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Apps/WindowListService.hpp"

#include "Quaymark/Services/ForwardingAccessibility.hpp"
#include "Quaymark/Services/QtPrinters.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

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

// The desktop's accessibility as a window manager's is: it cannot tell when its answers change
// (no answer generation). Counts the windows whose role is read, that is, read in full.
class UntoldAccessibility : public ForwardingAccessibility {
public:
    using ForwardingAccessibility::ForwardingAccessibility;
    int windowReads = 0;

    std::expected<platform::AccessibilityValue, platform::AccessibilityError>
    copyAttribute(const platform::AccessibilityElement& element, const QString& attribute) const override
    {
        if (attribute == QLatin1String("AXRole"))
            ++const_cast<UntoldAccessibility*>(this)->windowReads;
        return inner().copyAttribute(element, attribute);
    }
    // Withheld: the point of this backend.
    std::optional<quint64> answerGeneration() const override { return std::nullopt; }
};

class WindowList : public ::testing::Test {
protected:
    void build(SimulatedDesktopState state, bool untold = false)
    {
        desktop = make(std::move(state));
        platform = desktop->platform();
        std::shared_ptr<platform::Accessibility> ax = platform.accessibility;
        if (untold) {
            untoldAccessibility = std::make_shared<UntoldAccessibility>(ax);
            ax = untoldAccessibility;
        }
        accessibility = std::make_shared<AccessibilityService>(
            AccessibilityService::Dependencies{ax, platform.windowServer, {}, {}, nullptr});
        service = std::make_unique<WindowListService>(
            WindowListService::Dependencies{platform.windowServer, platform.workspace, accessibility, &clock});
    }

    ManualClock clock;
    std::shared_ptr<SimulatedDesktop> desktop;
    Platform platform;
    std::shared_ptr<UntoldAccessibility> untoldAccessibility;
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

TEST_F(WindowList, AChangeReadsOnlyTheWindowsThatChanged)
{
    auto state = trustedState();
    state.applications = {app(100, "com.example.pages", "Pages"), app(200, "com.example.notes", "Notes"),
                          app(300, "com.example.mail", "Mail")};
    state.windows = {window(1, 100, "Report", QRectF(10, 10, 800, 600)),
                     window(2, 100, "Budget", QRectF(300, 200, 700, 500)),
                     window(3, 200, "Groceries", QRectF(50, 50, 600, 400))};
    build(state, /*untold*/ true);
    service->windowsByPID({});
    EXPECT_EQ(service->lastReadProcesses(), (QSet<qint32>{100, 200}));
    EXPECT_EQ(untoldAccessibility->windowReads, 3);

    struct Step {
        const char* what;
        std::function<void()> change;
        QSet<qint32> read;
        int windowReads;
        QStringList pages, notes, mail;
    };
    const std::vector<Step> steps{
        {"nothing changed", [] {}, {}, 0, {"Report", "Budget"}, {"Groceries"}, {}},
        {"a title", [&] { desktop->retitleWindow(3, "Groceries - Friday"); }, {200}, 1, {"Report", "Budget"},
         {"Groceries - Friday"}, {}},
        {"a new process's window", [&] { desktop->openWindow(window(7, 300, "Inbox", QRectF(40, 40, 900, 700))); }, {300},
         1, {"Report", "Budget"}, {"Groceries - Friday"}, {"Inbox"}},
        {"one frame of two", [&] { desktop->moveWindow(2, QRectF(320, 220, 700, 500)); }, {100}, 1, {"Report", "Budget"},
         {"Groceries - Friday"}, {"Inbox"}},
        {"one title of two", [&] { desktop->retitleWindow(1, "Report final"); }, {100}, 1, {"Report final", "Budget"},
         {"Groceries - Friday"}, {"Inbox"}},
        {"a process's last window closed", [&] { desktop->closeWindow(3); }, {}, 0, {"Report final", "Budget"}, {},
         {"Inbox"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        untoldAccessibility->windowReads = 0;
        step.change();
        const auto result = service->windowsByPID({});
        EXPECT_EQ(service->lastReadProcesses(), step.read);
        EXPECT_EQ(untoldAccessibility->windowReads, step.windowReads);
        EXPECT_EQ(titles(result.value(100)), step.pages);
        EXPECT_EQ(titles(result.value(200)), step.notes);
        EXPECT_EQ(titles(result.value(300)), step.mail);
        EXPECT_EQ(result.contains(200), !step.notes.isEmpty());
    }
    EXPECT_EQ(service->windowsByPID({}).value(100).at(1).frame, QRectF(320, 220, 700, 500));

    // Cleared: read again in full.
    untoldAccessibility->windowReads = 0;
    service->clearTitleCache(100);
    service->windowsByPID({});
    EXPECT_EQ(service->lastReadProcesses(), (QSet<qint32>{100}));
    EXPECT_EQ(untoldAccessibility->windowReads, 2);
}

TEST_F(WindowList, AccessibilityThatTellsOfNewAnswersIsReadAgainInFull)
{
    auto state = trustedState();
    state.applications = {app(100, "com.example.pages", "Pages"), app(200, "com.example.notes", "Notes")};
    state.windows = {window(1, 100, "Report", QRectF(10, 10, 800, 600)),
                     window(3, 200, "Groceries", QRectF(50, 50, 600, 400))};
    build(state);
    ASSERT_TRUE(platform.accessibility->answerGeneration().has_value());
    service->windowsByPID({});
    service->windowsByPID({});
    EXPECT_TRUE(service->lastReadProcesses().isEmpty());
    desktop->retitleWindow(3, "Groceries - Friday");
    EXPECT_EQ(titles(service->windowsByPID({}).value(200)), (QStringList{"Groceries - Friday"}));
    EXPECT_EQ(service->lastReadProcesses(), (QSet<qint32>{100, 200}));
}

TEST_F(WindowList, TitlesFromAccessibilityAreReadAgainOnceTheirCacheEnds)
{
    auto state = trustedState();
    state.permissions.screenRecording = PermissionStatus::Denied;
    state.applications = {app(100, "com.example.pages", "Pages")};
    state.windows = {window(1, 100, "Report", QRectF(10, 10, 800, 600))};
    build(state, /*untold*/ true);
    EXPECT_EQ(titles(service->windowsByPID({}).value(100)), (QStringList{"Report"}));
    desktop->retitleWindow(1, "Report final"); // the window server shows no titles: nothing it lists changed
    EXPECT_EQ(titles(service->windowsByPID({}).value(100)), (QStringList{"Report"}));
    EXPECT_TRUE(service->lastReadProcesses().isEmpty());
    clock.advance(seconds(2));
    EXPECT_EQ(titles(service->windowsByPID({}).value(100)), (QStringList{"Report final"}));
    EXPECT_EQ(service->lastReadProcesses(), (QSet<qint32>{100}));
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
