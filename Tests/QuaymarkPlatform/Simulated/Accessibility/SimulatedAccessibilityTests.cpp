#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/SimulatedDesktop.hpp"

#include "QuaymarkPlatform/SignalLog.hpp"
#include "Support/RequiredValue.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>


using namespace quaymark;
using namespace quaymark::platform;

namespace {

std::shared_ptr<SimulatedDesktop> accessibilityDesktop()
{
    auto desktop = SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_TEST_FIXTURES "/Desktop/minimal.json"));
    if (!desktop)
        quaymark::test_checks::endCase(desktop.error().message().toStdString());
    return *desktop;
}

class AccessibilityTree : public ::testing::Test {
protected:
    std::shared_ptr<SimulatedDesktop> desktop = accessibilityDesktop();
    Accessibility& ax = desktop->accessibility();

    AccessibilityValue value(const AccessibilityElement& element, const char* attribute)
    {
        auto result = ax.copyAttribute(element, QString::fromLatin1(attribute));
        EXPECT_TRUE(result.has_value()) << attribute << ": " << qPrintable(result ? QString() : toString(result.error()));
        return result.value_or(AccessibilityValue());
    }
    QString text(const AccessibilityElement& element, const char* attribute) { return value(element, attribute).toString().value_or(QStringLiteral("<none>")); }
    QList<AccessibilityElement> elements(const AccessibilityElement& element, const char* attribute)
    {
        return value(element, attribute).toElements().value_or(QList<AccessibilityElement>());
    }
};

} // namespace

TEST_F(AccessibilityTree, ApplicationListsWindowsOfTheCurrentSpaceWithTheirGeometry)
{
    const auto finder = ax.applicationElement(401);
    EXPECT_EQ(text(finder, "AXRole"), QStringLiteral("AXApplication"));
    EXPECT_EQ(text(finder, "AXTitle"), QStringLiteral("Finder"));
    const auto windows = elements(finder, "AXWindows");
    ASSERT_EQ(windows.size(), 1); // "Archive" lives on the other Space
    const auto downloads = windows[0];
    EXPECT_EQ(downloads, desktop->accessibility().windowElement(101));
    EXPECT_EQ(text(downloads, "AXRole"), QStringLiteral("AXWindow"));
    EXPECT_EQ(text(downloads, "AXSubrole"), QStringLiteral("AXStandardWindow"));
    EXPECT_EQ(text(downloads, "AXTitle"), QStringLiteral("Downloads"));
    EXPECT_EQ(value(downloads, "AXPosition").toPoint(), QPointF(100, 100));
    EXPECT_EQ(value(downloads, "AXSize").toSize(), QSizeF(800, 500));
    EXPECT_EQ(value(downloads, "AXMinimized").toBool(), false);
    EXPECT_EQ(value(finder, "AXFocusedWindow").toElement(), downloads);
    EXPECT_EQ(ax.copyAttribute(downloads, QStringLiteral("AXWindowNumber")).error(), AccessibilityError::AttributeUnsupported);

    // The private lookup gives the number; without it there is no lookup at all.
    EXPECT_EQ(ax.windowNumber(downloads).value(), 101u);
    EXPECT_EQ(ax.windowNumber(finder).value().error(), AccessibilityError::IllegalArgument);
    desktop->setWindowNumberLookupAvailable(false);
    EXPECT_FALSE(ax.windowNumber(downloads).has_value());

    // A window on another Space is reached only through the remote lookup.
    const auto archive = ax.remoteWindowElement(401, 102, seconds(0.18));
    ASSERT_TRUE(archive.has_value());
    EXPECT_EQ(text(*archive, "AXTitle"), QStringLiteral("Archive"));
    EXPECT_FALSE(ax.remoteWindowElement(500, 102, seconds(0.18)).has_value()); // not that process's window
}

TEST_F(AccessibilityTree, BrowserWindowsHoldATabStripAndTheActivePage)
{
    const auto window = desktop->accessibility().windowElement(201);
    const auto children = elements(window, "AXChildren");
    QStringList roles;
    for (const auto& child : children)
        roles << text(child, "AXRole");
    EXPECT_EQ(roles, QStringList({QStringLiteral("AXButton"), QStringLiteral("AXTabGroup"), QStringLiteral("AXWebArea")}));

    const auto tabs = elements(children[1], "AXTabs");
    ASSERT_EQ(tabs.size(), 3);
    QStringList titles;
    QList<bool> selected;
    for (const auto& tab : tabs) {
        EXPECT_EQ(text(tab, "AXRole"), QStringLiteral("AXRadioButton"));
        EXPECT_EQ(text(tab, "AXSubrole"), QStringLiteral("AXTabButton"));
        titles << text(tab, "AXTitle");
        selected << value(tab, "AXValue").toBool().value_or(false);
    }
    EXPECT_EQ(titles, QStringList({QStringLiteral("Issues"), QStringLiteral("Docs"), QStringLiteral("Loading page")}));
    EXPECT_EQ(selected, QList<bool>({false, true, false}));
    EXPECT_EQ(value(children[2], "AXURL").toUrl(), QUrl(QStringLiteral("https://docs.example.org/")));

    // Pressing a tab selects it: the window takes its title and observers hear of it.
    auto observer = ax.createObserver(500);
    ASSERT_TRUE(observer.has_value());
    ASSERT_TRUE((*observer)->addNotification(window, QStringLiteral("AXTitleChanged")).has_value());
    SignalLog<AccessibilityElement, QString> notified(observer->get(), &AccessibilityObserver::notified);
    ASSERT_TRUE(ax.performAction(tabs[0], QStringLiteral("AXPress")).has_value());
    EXPECT_EQ(text(window, "AXTitle"), QStringLiteral("Issues"));
    EXPECT_EQ(text(children[2], "AXTitle"), QStringLiteral("Issues"));
    ASSERT_EQ(notified.count(), 1);
    EXPECT_EQ(std::get<0>(notified.at(0)), window);

    // Setting a tab's value true selects it as well; the close button closes the window.
    ASSERT_TRUE(ax.setAttribute(tabs[2], QStringLiteral("AXValue"), true).has_value());
    EXPECT_EQ(desktop->browserWindowFor(201)->activeTabIndex, 3);
    ASSERT_TRUE(ax.performAction(children[0], QStringLiteral("AXPress")).has_value());
    EXPECT_EQ(desktop->window(201), nullptr);
    EXPECT_EQ(ax.copyAttribute(tabs[0], QStringLiteral("AXTitle")).error(), AccessibilityError::InvalidElement);
}

TEST_F(AccessibilityTree, MenuBarStartsWithTheSystemMenuAndCarriesKeyEquivalents)
{
    const auto menuBar = value(ax.applicationElement(401), "AXMenuBar").toElement();
    ASSERT_TRUE(menuBar.has_value());
    const auto bar = elements(*menuBar, "AXChildren");
    QStringList titles;
    for (const auto& item : bar)
        titles << text(item, "AXTitle");
    EXPECT_EQ(titles, QStringList({QStringLiteral("Apple"), QStringLiteral("Finder"), QStringLiteral("File")}));

    const auto finderMenu = elements(bar[1], "AXChildren");
    ASSERT_EQ(finderMenu.size(), 1);
    EXPECT_EQ(text(finderMenu[0], "AXRole"), QStringLiteral("AXMenu"));
    const auto items = elements(finderMenu[0], "AXChildren");
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(text(items[1], "AXTitle"), QString());
    EXPECT_EQ(value(items[1], "AXEnabled").toBool(), false); // a separator
    EXPECT_EQ(text(items[2], "AXMenuItemCmdChar"), QStringLiteral(","));
    EXPECT_EQ(value(items[2], "AXMenuItemCmdModifiers").toNumber(), 0.0);
    EXPECT_EQ(value(items[2], "AXMenuItemCmdVirtualKey").toNumber(), 43.0);
    EXPECT_EQ(text(items[2], "AXIdentifier"), QStringLiteral("settings"));
    EXPECT_EQ(ax.copyAttribute(items[0], QStringLiteral("AXMenuItemCmdChar")).error(), AccessibilityError::AttributeUnsupported);

    SignalLog<qint32, QStringList> pressed(desktop.get(), &SimulatedDesktop::menuItemPressed);
    ASSERT_TRUE(ax.performAction(items[2], QStringLiteral("AXPress")).has_value());
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(std::get<1>(pressed.at(0)), QStringList({QStringLiteral("Finder"), QStringLiteral("Settings…")}));

    const auto fileItems = elements(elements(bar[2], "AXChildren")[0], "AXChildren");
    EXPECT_EQ(ax.performAction(fileItems[1], QStringLiteral("AXPress")).error(), AccessibilityError::CannotComplete); // disabled
    const auto recent = elements(elements(fileItems[2], "AXChildren")[0], "AXChildren");
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(value(recent[0], "AXParent").toElement(), elements(fileItems[2], "AXChildren")[0]);
    EXPECT_EQ(pressed.count(), 1);
}

TEST_F(AccessibilityTree, FixtureElementsAnswerTheirActions)
{
    const auto window = desktop->accessibility().windowElement(301);
    const auto children = elements(window, "AXChildren");
    ASSERT_EQ(children.size(), 2); // close button, then the fixture's button
    EXPECT_EQ(text(children[1], "AXDescription"), QStringLiteral("New chat in Research"));
    EXPECT_EQ(ax.actionNames(children[1]).value(), QStringList({QStringLiteral("AXPress")}));
    SignalLog<qint32, QString, QString> performed(desktop.get(), &SimulatedDesktop::elementActionPerformed);
    ASSERT_TRUE(ax.performAction(children[1], QStringLiteral("AXPress")).has_value());
    ASSERT_EQ(performed.count(), 1);
    EXPECT_EQ(std::get<1>(performed.at(0)), QStringLiteral("new-chat"));
    EXPECT_EQ(ax.performAction(children[1], QStringLiteral("AXRaise")).error(), AccessibilityError::ActionUnsupported);
}

TEST_F(AccessibilityTree, WindowAttributesMoveAndFocusTheWindow)
{
    const auto finder = ax.applicationElement(401);
    const auto downloads = desktop->accessibility().windowElement(101);
    ASSERT_TRUE(ax.setAttribute(downloads, QStringLiteral("AXPosition"), QPointF(5, 30)).has_value());
    ASSERT_TRUE(ax.setAttribute(downloads, QStringLiteral("AXSize"), QSizeF(640, 480)).has_value());
    EXPECT_EQ(desktop->window(101)->bounds, QRectF(5, 30, 640, 480));
    EXPECT_EQ(ax.setAttribute(downloads, QStringLiteral("AXPosition"), QStringLiteral("left")).error(), AccessibilityError::IllegalArgument);
    EXPECT_EQ(ax.setAttribute(downloads, QStringLiteral("AXTitle"), QStringLiteral("x")).error(), AccessibilityError::AttributeUnsupported);

    ASSERT_TRUE(ax.setAttribute(finder, QStringLiteral("AXFrontmost"), true).has_value());
    EXPECT_EQ(desktop->frontmostPid(), 401);
    EXPECT_EQ(value(downloads, "AXFocused").toBool(), true);
    ASSERT_TRUE(ax.setAttribute(downloads, QStringLiteral("AXMinimized"), true).has_value());
    EXPECT_EQ(ax.copyAttribute(finder, QStringLiteral("AXFocusedWindow")).error(), AccessibilityError::NoValue);
    ASSERT_TRUE(ax.performAction(downloads, QStringLiteral("AXRaise")).has_value());
    EXPECT_EQ(value(finder, "AXFocusedWindow").toElement(), downloads);
}

TEST_F(AccessibilityTree, TrustTimeOutsAndDeadProcessesGiveTheirErrors)
{
    const auto editor = ax.applicationElement(600);
    ASSERT_TRUE(ax.setMessagingTimeout(editor, seconds(0.2)).has_value());
    EXPECT_EQ(desktop->accessibility().messagingTimeout(editor), seconds(0.2));

    desktop->setAccessibilityResponds(600, false);
    EXPECT_EQ(ax.copyAttribute(editor, QStringLiteral("AXWindows")).error(), AccessibilityError::CannotComplete);
    desktop->setAccessibilityResponds(600, true);

    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    EXPECT_EQ(ax.copyAttribute(editor, QStringLiteral("AXWindows")).error(), AccessibilityError::ApiDisabled);
    EXPECT_EQ(ax.createObserver(600).error(), AccessibilityError::ApiDisabled);
    EXPECT_FALSE(ax.remoteWindowElement(401, 102, seconds(0.18)).has_value());
    EXPECT_FALSE(ax.promptForTrust());
    EXPECT_EQ(desktop->accessibility().promptCount(), 1);
    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Allowed);

    auto observer = ax.createObserver(600);
    ASSERT_TRUE(observer.has_value());
    const auto name = QStringLiteral("AXWindowCreated");
    ASSERT_TRUE((*observer)->addNotification(editor, name).has_value());
    EXPECT_EQ((*observer)->addNotification(editor, name).error(), AccessibilityError::NotificationAlreadyRegistered);
    EXPECT_EQ((*observer)->addNotification(ax.applicationElement(401), name).error(), AccessibilityError::IllegalArgument);
    ASSERT_TRUE((*observer)->removeNotification(editor, name).has_value());
    EXPECT_EQ((*observer)->removeNotification(editor, name).error(), AccessibilityError::NotificationNotRegistered);

    ASSERT_TRUE(desktop->quit(600, true));
    EXPECT_EQ(ax.copyAttribute(editor, QStringLiteral("AXTitle")).error(), AccessibilityError::InvalidElement);
    EXPECT_EQ(ax.createObserver(600).error(), AccessibilityError::IllegalArgument);
}

TEST_F(AccessibilityTree, WorkersReadTreesWhileTheDesktopChanges)
{
    std::atomic<bool> done = false;
    std::atomic<int> reads = 0;
    std::thread worker([&] {
        const auto finder = ax.applicationElement(401);
        while (!done) {
            if (const auto windows = ax.copyAttribute(finder, QStringLiteral("AXWindows")); windows) {
                for (const auto& window : windows->toElements().value_or(QList<AccessibilityElement>()))
                    (void)ax.copyAttribute(window, QStringLiteral("AXTitle"));
            }
            ++reads;
        }
    });
    for (int i = 0; i < 300; ++i) {
        SimulatedWindow window;
        window.ownerPid = 401;
        window.title = QStringLiteral("Window %1").arg(i);
        const auto number = desktop->openWindow(window);
        ASSERT_TRUE(number.has_value());
        desktop->retitleWindow(*number, QStringLiteral("Renamed %1").arg(i));
        desktop->closeWindow(*number);
    }
    while (reads < 50)
        std::this_thread::yield();
    done = true;
    worker.join();
    EXPECT_EQ(desktop->windowsOf(401).size(), 2);
}

// An element's identity is asked on one worker while another worker's reads hand out new
// elements: the table of known elements grows under both (the sanitized build sees a read of
// freed memory where the identity is read unguarded).
TEST_F(AccessibilityTree, IdentitiesAreReadWhileOtherReadsMakeNewElements)
{
    auto& simulated = desktop->accessibility();
    const auto window = simulated.windowElement(101);
    const std::optional<QString> identity = ax.elementIdentity(window);
    ASSERT_TRUE(identity.has_value());
    std::atomic<bool> done = false;
    std::atomic<int> asked = 0;
    std::thread reader([&] {
        while (!done) {
            EXPECT_EQ(ax.elementIdentity(window), identity);
            ++asked;
        }
    });
    for (int i = 0; i < 20000; ++i)
        (void)simulated.tabElement(401, QStringLiteral("tab-%1").arg(i));
    while (asked < 50)
        std::this_thread::yield();
    done = true;
    reader.join();
}
