// The user's own X11 desktop as the program loads it, with a GTK application that answers on the
// session's accessibility bus: its window comes from the window manager, what is inside it from
// AT-SPI (the notebook's tabs, the menu bar), and both act on the application.
#include "Quaymark/App/Desktop/ProgramDesktop.hpp"
#include "App/Desktop/DesktopChoice.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Services/Apps/AppMenuService.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"

#include "AtspiStartupRequest.hpp"
#include "Support/PrivateAtspiSession.hpp"
#include "Support/X11TestDesktop.hpp"
#include "Support/X11TestServer.hpp"

#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

using namespace quaymark;

namespace atspi_desktop_test {

namespace ax = quaymark::platform::ax;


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

        DesktopRequest request = quaymark::testing::atspiX11DesktopRequest(x11.display(), *session);
        auto loaded = quaymark::testing::loadProgramDesktop(request);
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

    // On the main thread what the tree holds comes in over turns of the loop, never waited for.
    QList<platform::AccessibilityElement> tabs;
    QStringList titles;
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
        const auto group = find(window, QStringLiteral("AXTabGroup"));
        tabs = group ? elements(*group, QStringLiteral("AXTabs")) : QList<platform::AccessibilityElement>{};
        titles.clear();
        for (const auto& tab : tabs)
            titles << text(tab, ax::kTitle);
        return titles == QStringList{"Inbox", "Drafts", "Sent"};
    }, 60000)) << qPrintable(titles.join(u','));
    ASSERT_EQ(tabs.size(), 3);
    // Each tab is named by the application's own tree, the same name by a second walk's handle.
    QStringList identities;
    for (const auto& tab : tabs)
        identities << accessibility->elementIdentity(tab).value_or(QString());
    EXPECT_FALSE(identities.contains(QString())) << qPrintable(identities.join(u','));
    EXPECT_EQ(QSet<QString>(identities.cbegin(), identities.cend()).size(), 3) << qPrintable(identities.join(u','));
    const auto again = find(window, QStringLiteral("AXTabGroup"));
    const auto tabsAgain = again ? elements(*again, QStringLiteral("AXTabs")) : QList<platform::AccessibilityElement>{};
    ASSERT_EQ(tabsAgain.size(), 3);
    EXPECT_EQ(accessibility->elementIdentity(tabsAgain[1]), std::optional(identities[1]));
    // The window manager's own elements are named too, apart from the application's.
    const auto windowIdentity = accessibility->elementIdentity(window);
    ASSERT_TRUE(windowIdentity.has_value());
    EXPECT_FALSE(identities.contains(*windowIdentity));
    ASSERT_TRUE(accessibility->performAction(tabs[1], ax::kPress).has_value());
    EXPECT_TRUE(session->waitForLine("page 1"));

    // The application's menus as the program's menu service reads and runs them.
    const AppMenuService menus(accessibility);
    RunningAppInfo app;
    app.pid = pid;
    app.isRunning = true;
    QList<AppMenuItem> items;
    QStringList commands;
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
        items = menus.menuItems(app, true);
        commands.clear();
        for (const AppMenuItem& item : items.isEmpty() ? QList<AppMenuItem>{} : items.front().children)
            commands << item.title;
        return items.size() == 1 && commands == QStringList{"Mark", "Add Tab"};
    }, 60000)) << qPrintable(commands.join(u','));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.front().title, QStringLiteral("File"));
    ASSERT_FALSE(items.front().children.isEmpty());
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] { return menus.perform(items.front().children.front(), app, true); }, 60000));
    EXPECT_TRUE(session->waitForLine("marked"));
}

TEST_F(AtspiDesktop, AnObserverOfTheApplicationHearsOfAnAddedTab)
{
    // The application's element is the window manager's, as the program observes it.
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] {
        return !elements(accessibility->applicationElement(pid), ax::kWindows).isEmpty()
            && value(accessibility->applicationElement(pid), QStringLiteral("AXMenuBar")).has_value();
    }, 60000));
    const auto application = accessibility->applicationElement(pid);
    EXPECT_EQ(text(application, ax::kRole), QStringLiteral("AXApplication"));
    auto observer = accessibility->createObserver(pid);
    ASSERT_TRUE(observer.has_value());
    ASSERT_TRUE((*observer)->addNotification(application, ax::kCreated).has_value());
    QList<platform::AccessibilityElement> created;
    QObject::connect(observer->get(), &platform::AccessibilityObserver::notified,
                     [&](const platform::AccessibilityElement& element, const QString& name) {
                         if (name == ax::kCreated && created.size() < 100)
                             created << element;
                     });
    // Tabs are added until one is heard of: the application learns of the listener on its own time
    // (and the main thread learns the titles over turns of the loop).
    int added = 0;
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
        if (std::any_of(created.cbegin(), created.cend(), [&](const auto& element) { return text(element, ax::kTitle) == QStringLiteral("Added"); }))
            return true;
        if (added < 20) {
            session->send("add");
            ++added;
        }
        QThread::msleep(50);
        return false;
    }, 60000));
}

} // namespace atspi_desktop_test
