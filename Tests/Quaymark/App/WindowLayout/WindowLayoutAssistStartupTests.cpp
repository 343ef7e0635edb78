// The started program on the demo desktop holds one window layout assist: its pill counts down on
// the program's clock, a click grows it into the list of the demo's running applications and the
// installed ones, typed keys search it and Return picks the best hit.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/WindowLayout/WindowLayoutAssistWiring.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssist.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssistPill.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssistView.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;

namespace window_layout_assist_startup_test {

class WindowLayoutAssistStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
    }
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

TEST_F(WindowLayoutAssistStartup, ThePillGrowsIntoASearchableListOfTheDemosApplications)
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

    QTest::mouseClick(pill, Qt::LeftButton);
    EXPECT_EQ(expansions, 1);
    ASSERT_EQ(assist->mode(), WindowLayoutAssist::Mode::list);
    auto* list = qobject_cast<WindowLayoutAssistView*>(assist->content());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rows().size(), running.size());

    ASSERT_TRUE(QTest::qWaitForWindowActive(assist->panel(), 5000));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_EQ(focused, list->searchField());
    const LaunchpadAppInfo& wanted = library->apps().first();
    QTest::keyClicks(focused, wanted.name);
    ASSERT_FALSE(list->rows().isEmpty());
    QTest::keyClick(focused, Qt::Key_Return);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].name, wanted.name);

    assist->hide();
    EXPECT_EQ(assist->mode(), WindowLayoutAssist::Mode::hidden);
    EXPECT_FALSE(assist->panel()->isVisible());
}

} // namespace window_layout_assist_startup_test
