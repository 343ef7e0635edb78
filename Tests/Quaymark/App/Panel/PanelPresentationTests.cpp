#include "PanelFixture.hpp"

#include "Support/Panel/PanelPresentationTimeline.hpp"
#include "Support/Panel/PanelRevealMotion.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Support/Widgets/SnapshotOverlay.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QFile>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

namespace quaymark::panel_test {
namespace {

using Reason = PanelDisplayReason;

// A view of the panel's content that notes, when an input reaches it, whether the panel was at
// rest and where the view stood on screen.
class PresentationInputRecorder : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onInput;
    int inputs = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++inputs;
        if (onInput)
            onInput();
        event->accept();
    }
};

class PanelPresentationTest : public PanelFixture {
protected:
    void SetUp() override
    {
        quaymark::testing::forceReduceMotion(false);
        QuaymarkMotion::setPanelAnimationEnabledProvider({});
        controller->setPanelAnimationStyleProvider([this] { return style; });
        controller->setCenteredPanelAnimationProviders([this] { return centeredEnabled; },
                                                       [this] { return centeredStyle; });
        controller->configure(&state);
        content = new QWidget;
        recorder = new PresentationInputRecorder(content);
        recorder->setGeometry(20, 30, 100, 40);
        controller->setContentView(content);
    }
    void TearDown() override
    {
        quaymark::testing::forceReduceMotion(std::nullopt);
        QuaymarkMotion::setPanelAnimationEnabledProvider({});
    }

    PanelRevealPlayer& player() { return controller->revealPlayer(); }
    QRectF resting() const { return controller->restingFrame(); }
    // The whole window without its shadow margins, in AppKit coordinates.
    QRectF canvasFrame() const
    {
        const QRect window = panelWindow()->geometry().marginsRemoved(panelWindow()->shadowMargins());
        return platform::ScreenGeometry::toAppKit(QRectF(window), kPrimaryFrame);
    }
    // What the style's drawing can cover, on the primary screen, around the resting frame.
    QRectF expectedCanvas(PanelAnimationStyle each) const
    {
        const QRectF bounds = PanelRevealMotion::drawingBounds(each, resting().size()).translated(resting().topLeft());
        return resting().united(bounds.intersected(kPrimaryFrame));
    }
    double duration() const { return PanelPresentationTimeline::sideDuration(style, true, 0); }
    static double hideDuration() { return PanelPresentationTimeline::kHideRate; }
    void finishAll() { scheduler.advance(std::chrono::seconds(2)); }

    void expectAtRest(const char* where)
    {
        SCOPED_TRACE(where);
        EXPECT_FALSE(player().isAnimating());
        EXPECT_EQ(player().overlay(), nullptr);
        EXPECT_FALSE(panelWindow()->isRevealPresentationActive());
        EXPECT_FALSE(panelWindow()->hasPresentationCanvas());
        EXPECT_EQ(windowFrame(), resting());
        EXPECT_EQ(canvasFrame(), resting());
        EXPECT_DOUBLE_EQ(panelWindow()->windowOpacity(), 1.0);
        EXPECT_FALSE(panelWindow()->ignoresMouseEvents());
    }
    void hideEverything()
    {
        const PanelDisplayReasons reasons = controller->displayReasons();
        for (const auto& reason : reasons)
            controller->hide(reason, false, false);
        finishAll();
    }
    void useCentredPosition()
    {
        state.current.displayPosition = PanelDisplayPosition::center;
        controller->updateFrame();
        ASSERT_TRUE(controller->usesCenteredQuickDrawerLayout());
    }
    QStringList traceFrames()
    {
        trace.waitUntilWritten();
        QFile file(trace.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList frames;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
            if (line.contains(QStringLiteral("panel setFrame ")))
                frames << line.section(QStringLiteral("panel setFrame "), 1);
        return frames;
    }

    PanelAnimationStyle style = PanelAnimationStyle::hinge;
    bool centeredEnabled = true;
    CenteredPanelAnimationStyle centeredStyle = CenteredPanelAnimationStyle::curtain;
    QWidget* content = nullptr;
    PresentationInputRecorder* recorder = nullptr;
};

TEST_F(PanelPresentationTest, EveryStyleDrawsOnItsCanvasAndEndsAtTheRestingFrame)
{
    for (PanelAnimationStyle each : PanelRevealMotion::animatedCases) {
        style = each;
        SCOPED_TRACE(toRaw(each).toStdString());
        controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
        ASSERT_TRUE(panelWindow()->isVisible());
        // Only the outward hinge needs more room than the panel; the window never leaves the screen.
        EXPECT_EQ(canvasFrame(), expectedCanvas(each));
        EXPECT_EQ(panelWindow()->hasPresentationCanvas(), each == PanelAnimationStyle::hinge);
        if (each == PanelAnimationStyle::hinge) {
            EXPECT_GT(canvasFrame().width(), resting().width());
            EXPECT_TRUE(kPrimaryFrame.contains(canvasFrame()));
        }
        for (double share : {0.25, 0.5, 0.75}) {
            scheduler.advance(quaymark::seconds(duration() * 0.25));
            ASSERT_TRUE(player().isAnimating()) << share;
            // The panel is drawn over its resting frame, whatever the window's size.
            EXPECT_EQ(windowFrame(), resting()) << share;
            EXPECT_EQ(QPointF(player().overlay()->origin()), QPointF(panelWindow()->panelRect().topLeft())) << share;
            EXPECT_FALSE(panelWindow()->ignoresMouseEvents()) << "a reveal takes clicks";
            EXPECT_EQ(canvasFrame(), expectedCanvas(each)) << share;
        }
        finishAll();
        expectAtRest("after the reveal");
        EXPECT_TRUE(content->isVisible());

        controller->hide(Reason::edgeHover(), true, false);
        EXPECT_TRUE(panelWindow()->isVisible());
        EXPECT_TRUE(panelWindow()->ignoresMouseEvents()) << "the leaving panel ignores the mouse";
        EXPECT_EQ(canvasFrame(), expectedCanvas(each));
        scheduler.advance(quaymark::seconds(hideDuration() / 2));
        EXPECT_TRUE(player().isAnimating());
        finishAll();
        EXPECT_FALSE(panelWindow()->isVisible());
        expectAtRest("after the conceal");
    }
}

TEST_F(PanelPresentationTest, AConcealThatGetsAReasonBackKeepsTheWindowOnScreenAtItsRestingFrame)
{
    struct Case {
        const char* name;
        std::function<void(PanelController&)> comeBack;
    };
    const Case cases[] = {
        {"shown again", [](PanelController& c) { c.show(Reason::edgeHover(), std::nullopt, false, true, true); }},
        {"a reason added without a new presentation", [](PanelController& c) { c.addDisplayReason(Reason::appMenu()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
        finishAll();
        controller->hide(Reason::edgeHover(), true, false);
        scheduler.advance(quaymark::seconds(hideDuration() / 3));
        ASSERT_TRUE(player().isAnimating());
        c.comeBack(*controller);
        finishAll();
        EXPECT_TRUE(panelWindow()->isVisible());
        EXPECT_TRUE(controller->isShown());
        expectAtRest("after the interrupted conceal");
        EXPECT_TRUE(content->isVisible());
        hideEverything();
    }
}

TEST_F(PanelPresentationTest, WithoutMotionTheWindowKeepsItsRestingFrameThroughShowAndHide)
{
    struct Case {
        const char* name;
        bool reduceMotion;
        bool switchedOn;
        PanelAnimationStyle style;
        bool animates;
    };
    const Case cases[] = {
        {"reduced motion", true, true, PanelAnimationStyle::hinge, false},
        {"animation switched off", false, false, PanelAnimationStyle::hinge, false},
        {"style off", false, true, PanelAnimationStyle::off, false},
        {"full motion", false, true, PanelAnimationStyle::hinge, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quaymark::testing::forceReduceMotion(c.reduceMotion);
        const bool on = c.switchedOn;
        QuaymarkMotion::setPanelAnimationEnabledProvider([on] { return on; });
        style = c.style;
        const qsizetype framesBefore = traceFrames().size();

        controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
        EXPECT_TRUE(panelWindow()->isVisible());
        EXPECT_EQ(player().isAnimating(), c.animates);
        if (!c.animates)
            expectAtRest("shown");
        finishAll();
        controller->hide(Reason::edgeHover(), true, false);
        if (!c.animates) {
            EXPECT_FALSE(panelWindow()->isVisible());
            expectAtRest("hidden");
        }
        finishAll();
        // The canvas is the only frame change here: the resting frame stays.
        EXPECT_EQ(traceFrames().size() > framesBefore, c.animates);
    }
}

TEST_F(PanelPresentationTest, AnInputDuringTheRevealEndsItBeforeThePanelHandlesIt)
{
    struct Input {
        const char* name;
        std::function<void(QWindow*, QPoint)> send;
    };
    const Input inputs[] = {
        {"click", [](QWindow* w, QPoint at) { QTest::mouseClick(w, Qt::LeftButton, {}, at); }},
        {"scroll",
         [](QWindow* w, QPoint at) {
             QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(w, &wheel);
         }},
        // The controller's own handling of any input event, on a panel fixture without start-up.
        {"key press", [](QWindow* w, QPoint) { QTest::keyClick(w, Qt::Key_Down); }},
    };
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
        scheduler.advance(Duration(64));
        ASSERT_TRUE(player().isAnimating());
        ASSERT_TRUE(panelWindow()->hasPresentationCanvas());
        const QPoint restingTopLeft =
            QuaymarkScreens::windowGeometry(resting(), kPrimaryFrame).topLeft();
        bool restedWhenHandled = false;
        QPoint handledAt;
        recorder->onInput = [&] {
            restedWhenHandled = !player().isAnimating() && !player().overlay() && content->isVisible();
            handledAt = recorder->mapToGlobal(QPoint(0, 0));
        };
        const int inputsBefore = recorder->inputs;
        const QPoint target = recorder->mapTo(panelWindow(), QPoint(10, 10));
        input.send(panelWindow()->windowHandle(), target);

        EXPECT_FALSE(player().isAnimating());
        EXPECT_EQ(player().overlay(), nullptr);
        if (QString::fromLatin1(input.name) == QStringLiteral("click")) {
            ASSERT_EQ(recorder->inputs, inputsBefore + 1) << "the click reaches the view under it";
            EXPECT_TRUE(restedWhenHandled);
            EXPECT_EQ(handledAt, restingTopLeft + QPoint(20, 30)) << "the view stands at its resting place";
        }
        // The window shrinks back on the next turn, after the event.
        scheduler.runDue();
        expectAtRest("after the next turn");
        EXPECT_TRUE(panelWindow()->isVisible());
        recorder->onInput = {};
        hideEverything();
    }
}

TEST_F(PanelPresentationTest, TheMainShortcutReplaysTheRevealOverAVisiblePanel)
{
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
    finishAll();
    ASSERT_FALSE(player().isAnimating());

    controller->show(Reason::menu(), screen(kPrimaryID), true, true, true);
    ASSERT_TRUE(player().isAnimating());
    ASSERT_TRUE(player().currentFrame().has_value());
    EXPECT_DOUBLE_EQ(player().currentFrame()->time, 0) << "starts again from the hidden pose";
    finishAll();
    expectAtRest("after the replay");
}

TEST_F(PanelPresentationTest, TheSettingsPreviewOfASideStyleNeedsTheSettingsWindowPreviewingThePanel)
{
    struct Case {
        const char* name;
        QList<Reason> reasons;
        bool reduceMotion;
        PanelAnimationStyle requested;
        bool plays;
    };
    const Case cases[] = {
        {"edge hover only", {Reason::edgeHover()}, false, PanelAnimationStyle::magnetic, false},
        {"another preview window", {Reason::previewWindow(QStringLiteral("other"))}, false,
         PanelAnimationStyle::magnetic, false},
        {"settings, reduced motion", {Reason::previewWindow(QStringLiteral("settings"))}, true,
         PanelAnimationStyle::magnetic, false},
        {"settings, style off", {Reason::previewWindow(QStringLiteral("settings"))}, false, PanelAnimationStyle::off,
         false},
        {"settings", {Reason::previewWindow(QStringLiteral("settings"))}, false, PanelAnimationStyle::magnetic, true},
        {"settings, outward hinge", {Reason::previewWindow(QStringLiteral("settings"))}, false,
         PanelAnimationStyle::hinge, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Reason& reason : c.reasons)
            controller->show(reason, screen(kPrimaryID), false, false, true);
        finishAll();
        quaymark::testing::forceReduceMotion(c.reduceMotion);

        controller->replayPanelAnimation(c.requested);
        EXPECT_EQ(player().isAnimating(), c.plays);
        if (c.plays) {
            ASSERT_TRUE(player().currentFrame().has_value());
            EXPECT_EQ(player().currentFrame()->style, c.requested);
            EXPECT_DOUBLE_EQ(player().currentFrame()->time, 0);
            EXPECT_EQ(canvasFrame(), expectedCanvas(c.requested));
        }
        finishAll();
        expectAtRest("after the preview");
        EXPECT_EQ(controller->panelAnimationStyle(), PanelAnimationStyle::hinge) << "the stored style stays";
        quaymark::testing::forceReduceMotion(false);
        hideEverything();
    }
}

TEST_F(PanelPresentationTest, ACentredPanelPlaysItsStyleInAndOut)
{
    useCentredPosition();
    for (CenteredPanelAnimationStyle each : {CenteredPanelAnimationStyle::curtain, CenteredPanelAnimationStyle::butterfly}) {
        centeredStyle = each;
        SCOPED_TRACE(toRaw(each).toStdString());
        controller->show(Reason::menu(), std::nullopt, true, true, true);
        ASSERT_TRUE(player().isAnimating());
        EXPECT_FALSE(panelWindow()->hasPresentationCanvas()) << "the centred styles stay inside the panel";
        const QRectF panel(panelWindow()->panelRect());
        for (int step = 0; step < 3; ++step) {
            scheduler.advance(Duration(64));
            const auto frame = player().currentFrame();
            ASSERT_TRUE(frame.has_value());
            ASSERT_EQ(frame->centeredStyle, std::optional(each));
            EXPECT_GT(frame->time, 0);
            EXPECT_LT(frame->time, 1);
            SnapshotOverlay* overlay = player().overlay();
            if (each == CenteredPanelAnimationStyle::curtain) {
                // The whole panel fades in, nothing of it cut.
                EXPECT_NEAR(overlay->opacity(), PanelRevealPlayer::curtainOpacity(true, frame->time), 1e-9);
                EXPECT_EQ(overlay->clip(), std::optional(panel));
            } else {
                // The surface through the wings' outline, then the two wings.
                ASSERT_EQ(overlay->layers().size(), 3);
                ASSERT_TRUE(frame->butterfly.has_value());
                EXPECT_EQ(overlay->layers()[0].shape, std::optional(frame->butterfly->outline));
                const QTransform left =
                    CenteredPanelMotion::wingPlacement(CenteredPanelMotion::ButterflySide::left, panel.size(),
                                                       frame->butterfly->leftPose)
                        .toQTransform();
                EXPECT_EQ(overlay->layers()[1].transform, std::optional(left));
                EXPECT_NEAR(frame->sample.progress, CenteredPanelMotion::kButterflyTiming.value(frame->time), 1e-9);
            }
        }
        finishAll();
        expectAtRest("after the centred reveal");

        controller->hide(Reason::menu(), false, true);
        EXPECT_TRUE(player().isAnimating());
        EXPECT_TRUE(panelWindow()->ignoresMouseEvents());
        finishAll();
        EXPECT_FALSE(panelWindow()->isVisible());
        expectAtRest("after the centred conceal");
    }
}

TEST_F(PanelPresentationTest, ACentredPanelWithoutItsAnimationComesAndGoesAtOnce)
{
    useCentredPosition();
    struct Case {
        const char* name;
        bool enabled;
        CenteredPanelAnimationStyle stored;
    };
    const Case cases[] = {{"switched off", false, CenteredPanelAnimationStyle::curtain},
                          {"style off", true, CenteredPanelAnimationStyle::off}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        centeredEnabled = c.enabled;
        centeredStyle = c.stored;
        controller->show(Reason::menu(), std::nullopt, true, true, true);
        EXPECT_TRUE(panelWindow()->isVisible());
        expectAtRest("shown");
        controller->hide(Reason::menu(), false, true);
        EXPECT_FALSE(panelWindow()->isVisible());
        expectAtRest("hidden");
    }
}

TEST_F(PanelPresentationTest, TheCentredPreviewPlaysOnlyOnAShownCentredPanel)
{
    // Beside the edge nothing plays.
    controller->show(Reason::previewWindow(QStringLiteral("settings")), screen(kPrimaryID), false, false, true);
    controller->replayCenteredPanelAnimation(CenteredPanelAnimationStyle::butterfly);
    EXPECT_FALSE(player().isAnimating());
    hideEverything();

    useCentredPosition();
    controller->replayCenteredPanelAnimation(CenteredPanelAnimationStyle::butterfly);
    EXPECT_FALSE(player().isAnimating()) << "hidden";
    EXPECT_FALSE(panelWindow()->isVisible());

    controller->show(Reason::previewWindow(QStringLiteral("settings")), std::nullopt, false, false, true);
    finishAll();
    controller->replayCenteredPanelAnimation(CenteredPanelAnimationStyle::off);
    EXPECT_FALSE(player().isAnimating()) << "style off";
    centeredEnabled = false;
    controller->replayCenteredPanelAnimation(CenteredPanelAnimationStyle::butterfly);
    EXPECT_FALSE(player().isAnimating()) << "centred animation switched off";

    centeredEnabled = true;
    controller->replayCenteredPanelAnimation(CenteredPanelAnimationStyle::butterfly);
    ASSERT_TRUE(player().isAnimating());
    EXPECT_EQ(player().currentFrame()->centeredStyle, std::optional(CenteredPanelAnimationStyle::butterfly))
        << "the given style, not the stored curtain";
    EXPECT_DOUBLE_EQ(player().currentFrame()->time, 0);
    finishAll();
    expectAtRest("after the preview");
}

} // namespace
} // namespace quaymark::panel_test
