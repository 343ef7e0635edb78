// The user's own X11 desktop as the program loads it, with a GTK application that answers on the
// session's accessibility bus: its window comes from the window manager, what is inside it from
// AT-SPI (the notebook's tabs, the menu bar), and both act on the application.
#include "App/Desktop/DesktopChoice.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"

#include "Support/PrivateAtspiSession.hpp"
#include "Support/X11TestDesktop.hpp"
#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <deque>

using namespace quaymark;

namespace atspi_desktop_test {

namespace ax = quaymark::platform::ax;

const QString atspiDemoDesktopFile = QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json");

class AtspiDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (x11.display().isEmpty())
            GTEST_SKIP() << x11.skipReason().toStdString();
        session = std::make_unique<quaymark::testing::PrivateAtspiSession>(x11.display());
        if (!session->isUp())
            GTEST_SKIP() << session->skipReason().toStdString();
        pid = session->startNotebook({"Inbox", "Drafts", "Sent"});
        ASSERT_NE(pid, 0) << "the GTK notebook did not start (python3-gi, gir1.2-gtk-3.0)";

        DesktopRequest request;
        request.windowSystem = QStringLiteral("xcb");
        request.setting = QStringLiteral("x11");
        request.displayName = x11.display();
        request.demoPath = atspiDemoDesktopFile;
        request.sessionBus = session->sessionBus();
        auto loaded = loadDesktop(request);
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error());
        ASSERT_EQ(loaded->choice.kind, DesktopChoice::Kind::X11);
        accessibility = loaded->platform.accessibility;
        ASSERT_NE(accessibility, nullptr);
    }

    std::optional<platform::AccessibilityValue> value(const platform::AccessibilityElement& element, const QString& name) const
    {
        const auto answer = accessibility->copyAttribute(element, name);
        return answer ? std::optional(*answer) : std::nullopt;
    }
    QString text(const platform::AccessibilityElement& element, const QString& name) const
    {
        const auto answer = value(element, name);
        return answer ? answer->toString().value_or(QString()) : QString();
    }
    QList<platform::AccessibilityElement> elements(const platform::AccessibilityElement& element, const QString& name) const
    {
        const auto answer = value(element, name);
        return answer ? answer->toElements().value_or(QList<platform::AccessibilityElement>{}) : QList<platform::AccessibilityElement>{};
    }
    std::optional<platform::AccessibilityElement> find(const platform::AccessibilityElement& start, const QString& role) const
    {
        std::deque<platform::AccessibilityElement> queue{start};
        for (int seen = 0; !queue.empty() && seen < 200; ++seen) {
            const auto current = queue.front();
            queue.pop_front();
            if (text(current, ax::kRole) == role)
                return current;
            for (const auto& child : elements(current, ax::kChildren))
                queue.push_back(child);
        }
        return std::nullopt;
    }

    quaymark::testing::PrivateX11Desktop x11;
    std::unique_ptr<quaymark::testing::PrivateAtspiSession> session;
    std::shared_ptr<platform::Accessibility> accessibility;
    qint32 pid = 0;
};

TEST_F(AtspiDesktop, TheWindowManagersWindowShowsTheApplicationsTabsAndMenus)
{
    // The window is the window manager's; its children are the application's, once the
    // application joined the accessibility bus.
    platform::AccessibilityElement window;
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] {
        const auto application = accessibility->applicationElement(pid);
        const auto windows = elements(application, ax::kWindows);
        if (windows.isEmpty())
            return false;
        window = windows.front();
        return !elements(window, ax::kChildren).isEmpty();
    }, 60000)) << "the window shows no children";
    EXPECT_EQ(text(window, ax::kTitle), QStringLiteral("Notebook Test"));
    const auto number = accessibility->windowNumber(window);
    ASSERT_TRUE(number && number->has_value()) << "the window is the window manager's";

    const auto group = find(window, QStringLiteral("AXTabGroup"));
    ASSERT_TRUE(group.has_value());
    const auto tabs = elements(*group, QStringLiteral("AXTabs"));
    QStringList titles;
    for (const auto& tab : tabs)
        titles << text(tab, ax::kTitle);
    EXPECT_EQ(titles, (QStringList{"Inbox", "Drafts", "Sent"}));
    ASSERT_EQ(tabs.size(), 3);
    ASSERT_TRUE(accessibility->performAction(tabs[1], ax::kPress).has_value());
    EXPECT_TRUE(session->waitForLine("page 1"));

    // The application's menu bar, through its window manager's application element.
    const auto bar = value(accessibility->applicationElement(pid), QStringLiteral("AXMenuBar"));
    ASSERT_TRUE(bar && bar->toElement());
    const auto menus = elements(*bar->toElement(), ax::kChildren);
    ASSERT_EQ(menus.size(), 1);
    const auto items = elements(menus.front(), ax::kChildren);
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(text(items.front(), ax::kTitle), QStringLiteral("Mark"));
    ASSERT_TRUE(accessibility->performAction(items.front(), ax::kPress).has_value());
    EXPECT_TRUE(session->waitForLine("marked"));
}

} // namespace atspi_desktop_test
