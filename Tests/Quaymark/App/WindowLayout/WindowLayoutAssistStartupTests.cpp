// The started program on the demo desktop holds one window layout assist: its pill counts down on
// the program's clock, a click grows it into the list of the demo's running applications and the
// installed ones, typed keys search it and Return picks the best hit. On a real X server, the
// click and the keys go through XTest, the keys to the window the server gives the keyboard to.
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "App/WindowLayout/WindowLayoutAssistWiring.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssist.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssistPill.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssistView.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QThread>

#include <optional>

using namespace quaymark;
using namespace std::chrono_literals;

namespace window_layout_assist_startup_test {

class WindowLayoutAssistStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
    }
    // What the program's main adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
    }
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 400 && !done(); ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(20ms);
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return done();
    }
};

// On a real X server: the screens and the pointer are the server's. Runs as
// WindowLayoutAssistStartupOnX11 under Xvfb (skipped elsewhere).
class WindowLayoutAssistOnX11 : public WindowLayoutAssistStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as WindowLayoutAssistStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        WindowLayoutAssistStartup::SetUp();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }

    // The events only: the pill's countdown runs on the test's own steps of the clock.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(WindowLayoutAssistOnX11, ThePillGrowsIntoASearchableListOfTheDemosApplications)
{
    WindowLayoutAssist* assist = WindowLayoutAssistWiring::of(delegate.get());
    ASSERT_NE(assist, nullptr);
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(settleUntil([&] { return !library->apps().isEmpty(); }));

    const QList<platform::RunningApplication> running = platform.workspace->runningApplications();
    ASSERT_FALSE(running.isEmpty());
    int expansions = 0;
    QList<WindowLayoutAssistItem> picked;
    const QPointF center(960, 540);
    const auto showList = [&] {
        assist->showList(running, library->apps(), {}, center,
                         [&](const WindowLayoutAssistItem& item) { picked.append(item); }, [] {});
    };
    assist->showPill(center, [&] {
        ++expansions;
        showList();
    });
    ASSERT_EQ(assist->mode(), WindowLayoutAssist::Mode::pill);
    auto* pill = qobject_cast<WindowLayoutAssistPill*>(assist->content());
    ASSERT_NE(pill, nullptr);
    scheduler.advance(1s);
    EXPECT_NEAR(pill->ringShare(), 0.75, 1e-9);

    // Where the server shows the pill once the window manager has placed its window.
    const std::optional<QPoint> onPill = user.onScreen(pill, pill->rect().center());
    ASSERT_TRUE(onPill) << "the pill's window came to rest";
    user.moveAlong(*onPill);
    user.click();
    ASSERT_TRUE(settleUntil([&] { return expansions == 1; })) << "the click on the pill grew it";
    ASSERT_EQ(assist->mode(), WindowLayoutAssist::Mode::list);
    auto* list = qobject_cast<WindowLayoutAssistView*>(assist->content());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rows().size(), running.size());

    ASSERT_TRUE(user.holdsTheKeyboard(assist->panel()->windowHandle())) << "the list has the keyboard: " << user.keyboard().inputFocus();
    ASSERT_TRUE(settleUntil([&] { return QApplication::focusWidget() == list->searchField(); }))
        << "the keys are with " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no widget");
    const LaunchpadAppInfo& wanted = library->apps().first();
    user.type(wanted.name);
    ASSERT_TRUE(settleUntil([&] { return list->searchField()->text() == wanted.name; }))
        << "the typed keys reached the field: " << list->searchField()->text().toStdString();
    ASSERT_FALSE(list->rows().isEmpty());
    user.key(quaymark::testing::X11StartupUser::keysymReturn);
    ASSERT_TRUE(settleUntil([&] { return !picked.isEmpty(); })) << "Return picked the best hit";
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].name, wanted.name);

    assist->hide();
    EXPECT_EQ(assist->mode(), WindowLayoutAssist::Mode::hidden);
    EXPECT_FALSE(assist->panel()->isVisible());
}

} // namespace window_layout_assist_startup_test
