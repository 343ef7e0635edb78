#include "PanelFixture.hpp"

#include "Services/Panel/PanelKeepWarm.hpp"
#include "Support/Panel/PanelCompositionLayout.hpp"
#include "Support/Panel/PanelVerticalFade.hpp"
#include "Support/LogSince.hpp"

#include <QAction>
#include <QPaintEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace quaymark::panel_test {
namespace {

using namespace std::chrono_literals;

// Panel content that counts its paints: with the panel hidden, only a render paints it.
class KeepWarmContent final : public QWidget {
public:
    int imagePaints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::darkGray);
        ++imagePaints;
    }
};

class PanelKeepWarmTest : public PanelFixture {
protected:
    void SetUp() override
    {
        log.mark();
        controller->configure(&state);
        content = new KeepWarmContent;
        controller->setContentView(content);
        // Shown once and hidden again, as after start-up.
        controller->show(PanelDisplayReason::menu(), screen(kPrimaryID), false, false, false);
        controller->hide(PanelDisplayReason::menu(), false, false);
        ASSERT_FALSE(controller->isShown());
        ASSERT_GT(content->width(), 0);
        ASSERT_FALSE(content->window()->isVisible());
        content->imagePaints = 0;
        keepWarm = std::make_unique<PanelKeepWarm>(*controller);
        keepWarm->isDragActive = [this] { return dragging; };
        pointerRightOfPanel(600);
    }
    void TearDown() override
    {
        keepWarm.reset();
    }

    void pointerRightOfPanel(double distance)
    {
        const QRectF resting = controller->restingFrame();
        desktop->movePointer({AppKitRect::maxX(resting) + distance, AppKitRect::midY(resting)});
    }
    int loggedRenders()
    {
        int count = 0;
        for (const QString& line : log.snapshot().ephemeralEntries)
            if (line.contains(QStringLiteral("keep warm took ")) && line.contains(QStringLiteral(" ms")))
                ++count;
        return count;
    }
    // One tick a second for the given time, as the central state's timer calls it.
    void tickFor(Duration span)
    {
        for (Duration passed{0}; passed < span; passed += 1s) {
            scheduler.advance(1s);
            keepWarm->tick();
        }
    }

    quaymark::testing::LogSince log;
    KeepWarmContent* content = nullptr;
    std::unique_ptr<PanelKeepWarm> keepWarm;
    bool dragging = false;
};

struct KeepWarmCase {
    const char* name;
    double pointerDistance; // from the resting frame's right edge
    bool dragging;
    bool renders;
};

class PanelKeepWarmFirstTickTest : public PanelKeepWarmTest, public ::testing::WithParamInterface<KeepWarmCase> {};

TEST_P(PanelKeepWarmFirstTickTest, RendersOnlyWithThePointerAwayAndNoDrag)
{
    const KeepWarmCase& c = GetParam();
    pointerRightOfPanel(c.pointerDistance);
    dragging = c.dragging;
    keepWarm->tick();
    EXPECT_EQ(content->imagePaints, c.renders ? 1 : 0);
    EXPECT_EQ(loggedRenders(), c.renders ? 1 : 0);
    EXPECT_EQ(keepWarm->lastWarmAt().has_value(), c.renders);

    // However long the pointer rests there, nothing changes for a skipped render.
    tickFor(3min);
    if (!c.renders) {
        EXPECT_EQ(content->imagePaints, 0);
        EXPECT_FALSE(keepWarm->lastWarmAt().has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelKeepWarmFirstTickTest,
                         ::testing::Values(KeepWarmCase{"pointerFarAway", 600, false, true},
                                           KeepWarmCase{"pointerJustOutside", 320, false, true},
                                           KeepWarmCase{"pointer250PointsAway", 250, false, false},
                                           KeepWarmCase{"pointerOverThePanel", -20, false, false},
                                           KeepWarmCase{"dragInProgress", 600, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelKeepWarmTest, RendersAtMostOnceAMinute)
{
    keepWarm->tick();
    ASSERT_EQ(content->imagePaints, 1);
    tickFor(59s);
    EXPECT_EQ(content->imagePaints, 1);
    tickFor(1s);
    EXPECT_EQ(content->imagePaints, 2);
    EXPECT_EQ(loggedRenders(), 2);

    // A drag at the due time only postpones the render to the first tick after it.
    dragging = true;
    tickFor(90s);
    EXPECT_EQ(content->imagePaints, 2);
    dragging = false;
    tickFor(1s);
    EXPECT_EQ(content->imagePaints, 3);
}

// While the panel shows it draws itself: the ticks render nothing and say no look is due, so the
// central tick may rest; once hidden again the first tick renders.
TEST_F(PanelKeepWarmTest, AShownPanelIsNotKeptWarm)
{
    controller->show(PanelDisplayReason::menu(), screen(kPrimaryID), false, false, false);
    ASSERT_TRUE(controller->isShown());
    EXPECT_EQ(keepWarm->dueIn(), Duration::max());
    tickFor(120s);
    EXPECT_EQ(loggedRenders(), 0);
    EXPECT_FALSE(keepWarm->lastWarmAt().has_value());
    EXPECT_EQ(keepWarm->dueIn(), Duration::max());

    controller->hide(PanelDisplayReason::menu(), false, false);
    EXPECT_EQ(keepWarm->dueIn(), Duration(0));
    keepWarm->tick();
    EXPECT_EQ(loggedRenders(), 1);
}

// The render paints every view of the panel, the faded list too, but not the list's masked
// picture, which nobody sees; any other render of the panel still fades the list.
TEST_F(PanelKeepWarmTest, TheFadedListPaintsWithoutItsMaskedPicture)
{
    auto* list = new KeepWarmContent;
    list->setParent(content);
    list->setGeometry(0, 0, content->width(), std::max(60, content->height() / 2));
    list->show();
    auto* fade = new EdgeFadeEffect(list);
    fade->setOpacity(1);
    PanelVerticalFade::apply(fade, list->height(), 24, 24);
    list->setGraphicsEffect(fade);

    keepWarm->tick();
    EXPECT_EQ(loggedRenders(), 1);
    EXPECT_EQ(content->imagePaints, 1);
    EXPECT_EQ(list->imagePaints, 1);
    EXPECT_EQ(fade->directDraws(), 1);
    EXPECT_EQ(fade->maskedDraws(), 0);

    QImage picture(content->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    content->render(&picture);
    EXPECT_EQ(list->imagePaints, 2);
    EXPECT_EQ(fade->maskedDraws(), 1);
}

// A turn draws into the bitmap of the last one while the panel keeps its size, and into one of
// the new size once the panel is resized.
TEST_F(PanelKeepWarmTest, TheBitmapIsKeptWhileThePanelKeepsItsSize)
{
    keepWarm->tick();
    ASSERT_EQ(content->imagePaints, 1);
    const QSize first = content->size() * content->devicePixelRatioF();
    EXPECT_EQ(keepWarm->bitmap().size(), first);
    const uchar* bits = keepWarm->bitmap().constBits();
    tickFor(60s);
    ASSERT_EQ(content->imagePaints, 2);
    EXPECT_EQ(keepWarm->bitmap().constBits(), bits);

    content->resize(content->width() + 10, content->height() - 20);
    tickFor(60s);
    ASSERT_EQ(content->imagePaints, 3);
    EXPECT_EQ(keepWarm->bitmap().size(), content->size() * content->devicePixelRatioF());
    EXPECT_NE(keepWarm->bitmap().size(), first);
}

// With a watched source of changes, a look a minute after a render draws only when something
// told of a change meanwhile, and keeps no picture; a look that draws nothing still waits a minute
// for the next one.
struct UnchangedCase {
    const char* name;
    std::function<void(QAction& source, QWidget& content)> change; // none: nothing changes
    bool renders;
};

class PanelKeepWarmChangeTest : public PanelKeepWarmTest, public ::testing::WithParamInterface<UnchangedCase> {};

TEST_P(PanelKeepWarmChangeTest, ALookRendersOnlyAfterAChange)
{
    QAction source;
    keepWarm->watchChanges(&source);
    keepWarm->tick();
    ASSERT_EQ(content->imagePaints, 1);
    // Renders come only after a change: the panel-sized picture is not held between them.
    EXPECT_TRUE(keepWarm->bitmap().isNull());
    tickFor(30s);
    if (GetParam().change)
        GetParam().change(source, *content);
    tickFor(30s);
    EXPECT_EQ(content->imagePaints, GetParam().renders ? 2 : 1);
    EXPECT_EQ(keepWarm->unchangedLooks(), GetParam().renders ? 0u : 1u);
    EXPECT_EQ(keepWarm->dueIn(), PanelKeepWarm::kSpacing) << "the look did not count as one";
    // Nothing changes after that look: the next one draws nothing either.
    tickFor(60s);
    EXPECT_EQ(content->imagePaints, GetParam().renders ? 2 : 1);
    EXPECT_EQ(keepWarm->unchangedLooks(), GetParam().renders ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PanelKeepWarmChangeTest,
    ::testing::Values(UnchangedCase{"nothingChanged", nullptr, false},
                      UnchangedCase{"aWatchedSignal", [](QAction& a, QWidget&) { a.setText(QStringLiteral("other")); }, true},
                      UnchangedCase{"anotherSize", [](QAction&, QWidget& c) { c.resize(c.width() + 8, c.height()); }, true},
                      UnchangedCase{"anotherPalette",
                                    [](QAction&, QWidget& c) {
                                        QPalette palette = c.palette();
                                        palette.setColor(QPalette::Window, Qt::red);
                                        c.setPalette(palette);
                                    },
                                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelKeepWarmTest, AnEmptyPanelWindowRendersNothing)
{
    controller->setContentView(nullptr);
    keepWarm->tick();
    EXPECT_EQ(loggedRenders(), 0);
    EXPECT_FALSE(keepWarm->lastWarmAt().has_value());
}

} // namespace
} // namespace quaymark::panel_test
