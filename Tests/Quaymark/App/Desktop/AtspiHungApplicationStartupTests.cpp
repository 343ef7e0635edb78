// The program started on a real X11 desktop with the session's accessibility on and a GTK program
// whose tree it reads; the program is stopped (SIGSTOP) while the panel refreshes and its tile is
// hovered: the main thread keeps turning, the reads pending on it end at their time-outs, and it
// is read again once it goes on.
#include "Quaymark/App/Desktop/ProgramDesktop.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/Desktop/DesktopChoice.hpp"
#include "Freedesktop/Accessibility/AtspiAccessibility.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"

#include "AtspiStartupRequest.hpp"
#include "Support/PrivateAtspiSession.hpp"
#include "Support/X11TestDesktop.hpp"
#include "Support/X11TestServer.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <deque>

using namespace quaymark;

namespace {

class AtspiHungApplicationStartup : public DemoDesktopStartup {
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
        ASSERT_NE(loaded->atspi, nullptr);
        atspi = loaded->atspi;
        platform = loaded->platform;
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override
    {
        if (session)
            session->continueNotebook();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
    }
    bool runUntil(const std::function<bool()>& condition)
    {
        return quaymark::testing::processEventsUntil([&] {
            scheduler.advance(std::chrono::milliseconds(50));
            return condition();
        }, 60000);
    }
    std::optional<RunningAppInfo> app() const
    {
        for (const RunningAppInfo& candidate : state->runningApps())
            if (candidate.pid == pid)
                return candidate;
        return std::nullopt;
    }

    quaymark::testing::PrivateX11Desktop x11;
    std::unique_ptr<quaymark::testing::PrivateAtspiSession> session;
    std::shared_ptr<platform::AtspiAccessibility> atspi;
    AppState* state = nullptr;
    qint32 pid = 0;
};

// The titles of the notebook's tabs as a main-thread caller of the started program's
// accessibility reads them: its window (the window manager's), the window's tab list, its tabs.
QStringList tabTitles(const platform::Accessibility& accessibility, qint32 pid)
{
    namespace ax = platform::ax;
    const auto value = [&](const platform::AccessibilityElement& element, const QString& name) {
        return accessibility.copyAttribute(element, name).value_or(platform::AccessibilityValue());
    };
    const auto windows = value(accessibility.applicationElement(pid), ax::kWindows).toElements().value_or(QList<platform::AccessibilityElement>{});
    if (windows.isEmpty())
        return {};
    std::deque<platform::AccessibilityElement> queue{windows.front()};
    for (int seen = 0; !queue.empty() && seen < 200; ++seen) {
        const auto current = queue.front();
        queue.pop_front();
        if (value(current, ax::kRole).toString() == QStringLiteral("AXTabGroup")) {
            QStringList titles;
            for (const auto& tab : value(current, QStringLiteral("AXTabs")).toElements().value_or(QList<platform::AccessibilityElement>{}))
                titles << value(tab, ax::kTitle).toString().value_or(QString());
            return titles;
        }
        for (const auto& child : value(current, ax::kChildren).toElements().value_or(QList<platform::AccessibilityElement>{}))
            queue.push_back(child);
    }
    return {};
}

TEST_F(AtspiHungApplicationStartup, AStoppedApplicationCostsNoFrameAndIsReadAgainOnceItGoesOn)
{
    ASSERT_TRUE(runUntil([&] { return app().has_value() && atspi->knowsApplication(pid); }));
    PanelController& panel = delegate->mainPanel()->panel();
    if (!panel.isShown())
        panel.toggleFromKeyboardShortcut();
    ASSERT_TRUE(runUntil([&] { return panel.isShown(); }));
    WindowPreviewDrawerController& previews = delegate->mainPanel()->hoverDrawers()->windowPreview();
    previews.drawer().animationsAllowed = [] { return false; };
    const QPointF pointer = platform.displays->pointerLocation();
    const QRectF tile(pointer - QPointF(24, 24), QSizeF(48, 48));
    const QStringList expected{"Inbox", "Drafts", "Sent"};
    ASSERT_TRUE(runUntil([&] { return tabTitles(*platform.accessibility, pid) == expected; })) << "the notebook's tabs were never read";
    previews.hover(*app(), true, tile, {}, {});
    ASSERT_TRUE(runUntil([&] { return previews.isDrawerShowing(); })) << "hovering the notebook's tile opened no drawer";

    session->stopNotebook();
    quint64 ticks = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    heartbeat.start(16);
    // The panel refreshes, its tile is hovered again and its tree read on every turn: the last
    // answers come at once while the reads sent to the stopped program wait beside the loop.
    state->refreshRunningAppsSoon(true, true);
    previews.hover(*app(), true, tile, {}, {});
    std::optional<quint64> pendingAt;
    bool lastKnown = true;
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] {
        scheduler.advance(std::chrono::milliseconds(16));
        lastKnown = lastKnown && tabTitles(*platform.accessibility, pid) == expected;
        if (!pendingAt && atspi->pendingReads() > 0)
            pendingAt = ticks;
        return pendingAt && atspi->timedOutCalls() > 0 && atspi->pendingReads() == 0;
    }, 120000)) << "the reads of the stopped program did not end";
    EXPECT_TRUE(lastKnown) << "a read on the main thread did not give the last answers";
    EXPECT_GE(ticks - *pendingAt, 3u) << "the main thread stood still while reads were pending";
    EXPECT_EQ(atspi->mainThreadWaits(), 0u);
    EXPECT_TRUE(app().has_value()) << "the stopped program left the panel";

    // It is not asked again on every tick: refused until its probe hears it.
    const quint64 timedOut = atspi->timedOutCalls();
    for (int round = 0; round < 20; ++round) {
        scheduler.advance(std::chrono::milliseconds(16));
        EXPECT_EQ(tabTitles(*platform.accessibility, pid), expected);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(atspi->pendingReads(), 0);
    EXPECT_EQ(atspi->timedOutCalls(), timedOut);

    // Once it goes on, it is read again: a tab added since shows.
    session->continueNotebook();
    session->send("add");
    EXPECT_TRUE(runUntil([&] { return tabTitles(*platform.accessibility, pid).contains(QStringLiteral("Added")); }))
        << qPrintable(tabTitles(*platform.accessibility, pid).join(u','));
    EXPECT_EQ(atspi->mainThreadWaits(), 0u);
}

} // namespace
