#include "Views/Panel/List/PanelListScrollSpy.hpp"
#include "Views/Panel/PanelPageTransition.hpp"
#include "Views/Panel/List/PanelScrollActivityReporter.hpp"
#include "Views/Panel/List/PanelScrollOffsetReporter.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <limits>
#include <string>

using namespace quaymark;

namespace {

// A 200-point-high scroll view in a shown window over a document `height` points high.
class ScrollReportersTest : public ::testing::Test {
protected:
    QScrollArea* makeScrollView(QWidget* parent, int height)
    {
        auto* scroll = new QScrollArea(parent);
        scroll->setGeometry(0, 0, 240, 200);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* document = new QWidget;
        document->setMinimumHeight(height);
        scroll->setWidget(document);
        return scroll;
    }
    void show()
    {
        window.resize(480, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }

    ManualScheduler scheduler;
    PanelPageTransition transition{scheduler};
    PanelListScrollSpy spy;
    QWidget window;
};

} // namespace

TEST_F(ScrollReportersTest, TheScrollHandlerKeepsTheTargetWithinTheDocument)
{
    QScrollArea* tall = makeScrollView(&window, 1000);
    QScrollArea* shortList = makeScrollView(&window, 120);
    shortList->move(240, 0);
    show();
    struct Case {
        std::string name;
        QScrollArea* view;
        double y;
        double answer;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"above the top", tall, -20, 0},
        {"inside", tall, 300, 300},
        {"beyond the end", tall, 5000, 800},
        {"not a number", tall, nan, 0},
        {"a document shorter than the clip view", shortList, 50, 0},
        {"no scroll view", nullptr, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(PanelScrollOffsetReporter::scroll(c.view, c.y), c.answer);
        if (c.view) {
            EXPECT_EQ(c.view->verticalScrollBar()->value(), int(c.answer));
        }
    }

    // The spy's handler is the same rule on the attached view, and holds it only weakly.
    new PanelScrollOffsetReporter(tall->widget(), transition, spy);
    ASSERT_TRUE(spy.hasScrollHandler());
    tall->verticalScrollBar()->setValue(100);
    EXPECT_TRUE(spy.scrollToDocumentY(-20));
    EXPECT_EQ(tall->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(spy.scrollToDocumentY(900));
    EXPECT_EQ(tall->verticalScrollBar()->value(), 800);
    delete tall;
    spy.scrollToDocumentY(300);
    EXPECT_EQ(spy.clipView(), nullptr);
}

TEST_F(ScrollReportersTest, TheTopFadeFollowsTheOffsetAndTheEnclosingScrollView)
{
    EXPECT_FALSE(PanelScrollOffsetReporter::topFadeAt(0.5));
    EXPECT_TRUE(PanelScrollOffsetReporter::topFadeAt(0.6));
    EXPECT_FALSE(PanelScrollOffsetReporter::topFadeAt(-40)) << "an overscroll above the top counts as 0";

    QScrollArea* first = makeScrollView(&window, 1000);
    show();
    auto* reporter = new PanelScrollOffsetReporter(first->widget(), transition, spy);
    QList<bool> flags;
    QObject::connect(reporter, &PanelScrollOffsetReporter::showsTopFadeChanged, [&](bool shows) { flags << shows; });
    EXPECT_FALSE(reporter->showsTopFade());
    EXPECT_EQ(transition.scrollView(), first);
    EXPECT_EQ(spy.clipView(), first->viewport());

    first->verticalScrollBar()->setValue(1);
    first->verticalScrollBar()->setValue(40);
    first->verticalScrollBar()->setValue(0);
    EXPECT_EQ(flags, (QList<bool>{true, false})) << "written only when it changes";

    // The content moved into another scroll view: that one is attached, the first one no longer reports.
    first->verticalScrollBar()->setValue(60);
    ASSERT_TRUE(reporter->showsTopFade());
    QScrollArea* second = makeScrollView(&window, 600);
    second->move(240, 0);
    second->show();
    QWidget* content = first->takeWidget();
    second->setWidget(content);
    QCoreApplication::processEvents();
    EXPECT_EQ(reporter->scrollView(), second);
    EXPECT_EQ(transition.scrollView(), second);
    EXPECT_EQ(spy.clipView(), second->viewport());
    EXPECT_FALSE(reporter->showsTopFade()) << "the new view is at its top";
    flags.clear();
    first->setWidget(new QWidget);
    first->widget()->setMinimumHeight(1000);
    first->verticalScrollBar()->setValue(80);
    EXPECT_TRUE(flags.isEmpty());

    // Out of any scroll view: no top fade.
    second->verticalScrollBar()->setValue(50);
    EXPECT_TRUE(reporter->showsTopFade());
    second->takeWidget();
    content->setParent(&window);
    QCoreApplication::processEvents();
    EXPECT_FALSE(reporter->showsTopFade());
    delete content;
}

TEST_F(ScrollReportersTest, WheelEventsOverTheViewsWindowAreStampedWhileItIsInAWindow)
{
    auto* view = new QWidget(&window);
    view->setGeometry(0, 0, 100, 100);
    int stamps = 0;
    auto* reporter = new PanelScrollActivityReporter(view, [&] { ++stamps; });
    EXPECT_FALSE(reporter->isMonitoring()) << "not yet in a shown window";
    show();
    EXPECT_TRUE(reporter->isMonitoring());

    const auto wheelOver = [](QWidget* widget) {
        const QPoint centre = widget->rect().center();
        QWheelEvent wheel(centre, widget->mapToGlobal(centre), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
        return wheel.isAccepted();
    };
    wheelOver(view);
    EXPECT_GE(stamps, 1);
    int before = stamps;
    auto* sibling = new QWidget(&window);
    sibling->setGeometry(100, 0, 100, 100);
    sibling->show();
    wheelOver(sibling);
    EXPECT_GT(stamps, before) << "anywhere in the view's window";

    QWidget other;
    other.resize(100, 100);
    other.show();
    before = stamps;
    wheelOver(&other);
    EXPECT_EQ(stamps, before) << "another window of the program";

    // A wheel event of no window at all counts.
    QObject plain;
    QWheelEvent loose(QPointF(), QPointF(), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&plain, &loose);
    EXPECT_EQ(stamps, before + 1);

    // The window closed: no monitor; shown again: a new one.
    window.hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(reporter->isMonitoring());
    before = stamps;
    wheelOver(view);
    EXPECT_EQ(stamps, before);
    show();
    EXPECT_TRUE(reporter->isMonitoring());
    wheelOver(view);
    EXPECT_GT(stamps, before);
}
