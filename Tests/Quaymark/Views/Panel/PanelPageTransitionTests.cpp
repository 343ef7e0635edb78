#include "Views/Panel/PanelPageTransition.hpp"

#include "Support/Widgets/SnapshotOverlay.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QScrollArea>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

// A list of rows in a scroll view inside a shown window, with a transition on the manual timers.
class PanelPageTransitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(240, 300);
        scroll = new QScrollArea(&window);
        scroll->setGeometry(window.rect());
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        document = new QWidget;
        rows = new QVBoxLayout(document);
        addRows(QStringLiteral("old"), 20);
        scroll->setWidget(document);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        transition.setScrollView(scroll);
    }

    void addRows(const QString& name, int count)
    {
        for (int i = 0; i < count; ++i)
            rows->addWidget(new QLabel(QStringLiteral("%1 %2").arg(name).arg(i), document));
    }

    // Runs a page change and records the order of what it called.
    void run(bool towardNext, std::function<void()> swap = {})
    {
        transition.run(
            towardNext,
            [this, swap] {
                calls << QStringLiteral("swap");
                if (swap)
                    swap();
            },
            [this] { calls << QStringLiteral("completion"); });
    }

    QWidget window;
    QScrollArea* scroll = nullptr;
    QWidget* document = nullptr;
    QVBoxLayout* rows = nullptr;
    ManualScheduler scheduler;
    PanelPageTransition transition{scheduler};
    QStringList calls;
};

} // namespace

TEST_F(PanelPageTransitionTest, WithoutAPictureOfTheOldPageTheChangeHappensAtOnce)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const QList<Case> cases{
        {"no scroll view", [this] { transition.setScrollView(nullptr); }},
        {"scroll view outside a window", [this] { scroll->setParent(nullptr); }},
        {"no document", [this] { delete scroll->takeWidget(); }},
    };
    for (const Case& c : cases) {
        SetUp();
        c.arrange();
        calls.clear();
        run(true);
        EXPECT_EQ(calls, (QStringList{"swap", "completion"})) << c.name;
        EXPECT_FALSE(transition.isActive()) << c.name;
        delete scroll;
    }
}

TEST_F(PanelPageTransitionTest, SlidesTheOldPageOutAndTheNewOneInThenShowsTheList)
{
    for (const bool towardNext : {true, false}) {
        calls.clear();
        run(towardNext, [this] { addRows(QStringLiteral("new"), 3); });
        EXPECT_EQ(calls, QStringList{"swap"}) << "the model changed under the cover";
        SnapshotOverlay* overlay = transition.overlay();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->geometry(), scroll->viewport()->geometry());
        EXPECT_EQ(overlay->layers().size(), 1);
        auto* hidden = qobject_cast<QGraphicsOpacityEffect*>(scroll->viewport()->graphicsEffect());
        ASSERT_NE(hidden, nullptr);
        EXPECT_EQ(hidden->opacity(), 0);

        // The new page is ready at once, but it is pictured after two frames, not sooner.
        scheduler.advance(16ms);
        EXPECT_EQ(overlay->layers().size(), 1);
        scheduler.advance(16ms);
        ASSERT_EQ(overlay->layers().size(), 2);
        const double width = overlay->width();
        const double d = towardNext ? -width : width;
        EXPECT_DOUBLE_EQ(overlay->layers()[1].offset.x(), -d) << "the new page waits beside the old one";

        scheduler.advance(150ms);
        const double oldX = overlay->layers()[0].offset.x();
        const double newX = overlay->layers()[1].offset.x();
        EXPECT_GT(std::abs(oldX), 0);
        EXPECT_LT(std::abs(oldX), width);
        EXPECT_EQ(oldX < 0, towardNext) << "the old page leaves toward the side the swipe went";
        EXPECT_NEAR(newX - oldX, -d, 1e-6) << "the pages move together";
        EXPECT_EQ(calls, QStringList{"swap"});

        scheduler.advance(200ms);
        EXPECT_EQ(calls, (QStringList{"swap", "completion"}));
        EXPECT_FALSE(transition.isActive());
        EXPECT_EQ(scroll->viewport()->graphicsEffect(), nullptr);
    }
}

TEST_F(PanelPageTransitionTest, ANewPageShorterThanTheVisibleAreaIsWaitedForHalfASecondAtMost)
{
    scroll->setWidgetResizable(false);
    document->resize(240, 600);
    run(true, [this] { document->resize(240, 100); });
    scheduler.advance(480ms);
    ASSERT_NE(transition.overlay(), nullptr);
    EXPECT_EQ(transition.overlay()->layers().size(), 1) << "still waiting for the rows";
    scheduler.advance(20ms);
    EXPECT_EQ(transition.overlay()->layers().size(), 2) << "pictured as it is";
    scheduler.advance(320ms);
    EXPECT_EQ(calls, (QStringList{"swap", "completion"}));
}

TEST_F(PanelPageTransitionTest, TheModelSayingEveryRowIsBuiltEndsTheWait)
{
    bool complete = false;
    transition.setPageCompleteProbe([&] { return complete; });
    scroll->setWidgetResizable(false);
    document->resize(240, 600);
    run(false, [this] { document->resize(240, 100); });
    scheduler.advance(100ms);
    EXPECT_EQ(transition.overlay()->layers().size(), 1);
    complete = true;
    transition.pageMayBeReady();
    EXPECT_EQ(transition.overlay()->layers().size(), 2);
}

TEST_F(PanelPageTransitionTest, ANewPageThatCannotBePicturedJustShows)
{
    run(true, [this] { delete scroll->takeWidget(); });
    // Without a document nothing fills the visible area: the wait runs to its end.
    scheduler.advance(499ms);
    ASSERT_TRUE(transition.isActive());
    scheduler.advance(1ms);
    EXPECT_FALSE(transition.isActive());
    EXPECT_EQ(calls, (QStringList{"swap", "completion"}));
    EXPECT_EQ(scroll->viewport()->graphicsEffect(), nullptr);
}

TEST_F(PanelPageTransitionTest, WithinTheGuardARunIsDroppedAndAfterItTheOldSlideFinishesFirst)
{
    ManualClock stamps;
    PanelPageTransition guarded(scheduler, &stamps);
    guarded.setScrollView(scroll);
    QStringList order;
    guarded.run(true, [&] { order << "swap 1"; }, [&] { order << "done 1"; });
    ASSERT_TRUE(guarded.blocksNewTransition());

    stamps.advance(1499ms);
    guarded.run(false, [&] { order << "swap 2"; }, [&] { order << "done 2"; });
    EXPECT_EQ(order, QStringList{"swap 1"}) << "dropped: neither part runs";

    stamps.advance(1ms);
    EXPECT_FALSE(guarded.blocksNewTransition());
    guarded.run(false, [&] { order << "swap 3"; }, [&] { order << "done 3"; });
    EXPECT_EQ(order, (QStringList{"swap 1", "done 1", "swap 3"}));
    EXPECT_EQ(guarded.generation(), 2u);

    scheduler.advance(1s);
    EXPECT_EQ(order, (QStringList{"swap 1", "done 1", "swap 3", "done 3"}));
}

TEST_F(PanelPageTransitionTest, AListTornDownDuringTheSlideEndsItsTransition)
{
    run(true);
    scheduler.advance(100ms);
    ASSERT_TRUE(transition.isActive());
    delete scroll;
    EXPECT_FALSE(transition.isActive());
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, (QStringList{"swap", "completion"}));
    scheduler.advance(1s);
    EXPECT_EQ(calls, (QStringList{"swap", "completion"})) << "and nothing more";
}

TEST_F(PanelPageTransitionTest, AnOpacityTheClipHadComesBack)
{
    auto* own = new QGraphicsOpacityEffect(scroll->viewport());
    own->setOpacity(0.8);
    scroll->viewport()->setGraphicsEffect(own);
    run(true);
    EXPECT_EQ(own->opacity(), 0);
    scheduler.advance(1s);
    EXPECT_EQ(scroll->viewport()->graphicsEffect(), own);
    EXPECT_DOUBLE_EQ(own->opacity(), 0.8);
}
