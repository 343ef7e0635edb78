#include "Support/Widgets/VerticalRevealLayout.hpp"

#include "Foundation/Scheduler.hpp"

#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quaymark;

namespace {

// A child that asks for 200 x 80.
class VerticalRevealChild : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {200, 80}; }
};

struct VerticalRevealHarness {
    QWidget container;
    VerticalRevealLayout* layout = new VerticalRevealLayout(&container);
    VerticalRevealChild* child = new VerticalRevealChild;

    VerticalRevealHarness() { layout->addWidget(child); }
    // Places the child in bounds as wide as the child and as high as the layout asks.
    void place(int width = 200)
    {
        layout->setGeometry(QRect(0, 0, width, layout->sizeHint().height()));
    }
};

TEST(VerticalRevealLayoutTest, SizeAndPlacementFollowTheClampedProgress)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double progress;
        bool slides;
        int height;
        int childTop;
    };
    const Case cases[] = {
        {1.5, true, 80, 0},     // more than 1 counts as 1
        {1, true, 80, 0},
        {-0.2, true, 0, -80},   // less than 0 counts as 0: the child lies above
        {-0.2, false, 0, 0},
        {0.5, true, 40, -40},   // half revealed, sliding down from above
        {0.5, false, 40, 0},    // half uncovered downwards
        {nan, true, 0, -80},    // not a number counts as 0
        {0.25, true, 20, -60},
    };
    for (const Case& c : cases) {
        VerticalRevealHarness h;
        h.layout->setSlidesContent(c.slides);
        h.layout->setProgress(c.progress);
        EXPECT_EQ(h.layout->sizeHint(), QSize(200, c.height)) << c.progress << " " << c.slides;
        h.place();
        EXPECT_EQ(h.child->geometry(), QRect(0, c.childTop, 200, 80)) << c.progress << " " << c.slides;
    }
}

TEST(VerticalRevealLayoutTest, WithoutAChildItTakesNoSpaceAndOnlyTheFirstChildCounts)
{
    QWidget container;
    auto* layout = new VerticalRevealLayout(&container);
    layout->setProgress(0.5);
    EXPECT_EQ(layout->sizeHint(), QSize(0, 0));
    EXPECT_EQ(layout->minimumSize(), QSize(0, 0));
    layout->setGeometry(QRect(0, 0, 100, 50)); // nothing to place

    auto* first = new VerticalRevealChild;
    auto* second = new QWidget;
    second->setGeometry(5, 5, 10, 10);
    layout->addWidget(first);
    layout->addWidget(second);
    EXPECT_EQ(layout->sizeHint(), QSize(200, 40));
    layout->setGeometry(QRect(10, 20, 300, 40));
    EXPECT_EQ(first->geometry(), QRect(10, 20 - 40, 300, 80)) << "as wide as the bounds, at its own height";
    EXPECT_EQ(second->geometry(), QRect(5, 5, 10, 10)) << "further children are not placed";
}

} // namespace
