#include "Support/Panel/CenteredPanelMotion.hpp"

#include "Json/RawEnum.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Support/Panel/PanelRevealPlayer.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using namespace quaymark;

namespace {

TEST(CenteredPanelMotionTest, StylesKeepTheirOrderRawValuesAndTitles)
{
    struct Case {
        CenteredPanelAnimationStyle style;
        const char* raw;
        const char* title;
    };
    const Case cases[] = {{CenteredPanelAnimationStyle::off, "off", "Off"},
                          {CenteredPanelAnimationStyle::butterfly, "butterfly", "Butterfly"},
                          {CenteredPanelAnimationStyle::curtain, "curtain", "Curtain"}};
    ASSERT_EQ(CenteredPanelMotion::allCases.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(CenteredPanelMotion::allCases[i], cases[i].style);
        EXPECT_EQ(toRaw(cases[i].style), QString::fromLatin1(cases[i].raw));
        EXPECT_EQ(fromRaw<CenteredPanelAnimationStyle>(QString::fromLatin1(cases[i].raw)), cases[i].style);
        EXPECT_EQ(CenteredPanelMotion::title(cases[i].style), QString::fromLatin1(cases[i].title));
    }
    EXPECT_FALSE(fromRaw<CenteredPanelAnimationStyle>(QStringLiteral("Curtain")).has_value());
}

TEST(CenteredPanelMotionTest, PlaysOnlyWhenSwitchedOnWithAStyleAndWithoutReducedMotion)
{
    QTemporaryDir folder;
    QuaymarkConfigurationStore store(folder.filePath(QStringLiteral("configuration.json")));
    struct Case {
        bool enabled;
        CenteredPanelAnimationStyle style;
        bool reduceMotion;
        bool expected;
    };
    const Case cases[] = {
        {true, CenteredPanelAnimationStyle::curtain, false, true},
        {true, CenteredPanelAnimationStyle::butterfly, false, true},
        {true, CenteredPanelAnimationStyle::off, false, false},
        {false, CenteredPanelAnimationStyle::curtain, false, false},
        {true, CenteredPanelAnimationStyle::curtain, true, false},
        {true, CenteredPanelAnimationStyle::butterfly, true, false},
    };
    for (const Case& c : cases) {
        store.updateConfiguration([&](QuaymarkConfiguration& configuration) {
            configuration.appearance.centeredPanelAnimationEnabled = c.enabled;
            configuration.appearance.centeredPanelAnimationStyle = c.style;
        });
        quaymark::testing::forceReduceMotion(c.reduceMotion);
        EXPECT_EQ(CenteredPanelMotion::isEnabled(store), c.expected)
            << c.enabled << " " << qPrintable(toRaw(c.style)) << " " << c.reduceMotion;
    }
    quaymark::testing::forceReduceMotion(std::nullopt);
}

using CenteredPanelMotion::ButterflySide;

// The outline's points where its segments meet: hinge top, end of the top edge, end of the top
// arc, end of the outer edge, end of the bottom arc, end of the bottom edge (the hinge bottom).
constexpr int kWingOutlineJoints[] = {0, 8, 17, 25, 34, 42};

// The same joints in the wing's own coordinates (x from the wing's left edge).
QList<QPointF> wingJoints(ButterflySide side, QSizeF size)
{
    const double w = size.width() / 2, H = size.height();
    const double r = std::min({w, H / 2, 22.0});
    if (side == ButterflySide::left)
        return {{w, 0}, {r, 0}, {0, r}, {0, H - r}, {r, H}, {w, H}};
    return {{0, 0}, {w - r, 0}, {w, r}, {w, H - r}, {w - r, H}, {0, H}};
}

TEST(CenteredPanelMotionTest, TheWingOutlineIsTheWingTurnedThroughItsPoseAndThePerspective)
{
    const QSizeF sizes[] = {{420, 600}, {30, 600}, {420, 30}};
    const double progresses[] = {0, 0.1, 0.5, 0.9, 1};
    for (QSizeF size : sizes) {
        for (double p : progresses) {
            for (ButterflySide side : {ButterflySide::left, ButterflySide::right}) {
                SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height() << " p " << p << " "
                                                << (side == ButterflySide::left ? "left" : "right"));
                const QPolygonF outline = CenteredPanelMotion::wingOutline(side, size, p);
                ASSERT_EQ(outline.size(), 43);
                const Transform3D placement =
                    CenteredPanelMotion::wingPlacement(side, size, CenteredPanelMotion::wingPose(side, size, p));
                const QList<QPointF> joints = wingJoints(side, size);
                for (int k = 0; k < 6; ++k) {
                    const QPointF expected = placement.project(joints[k]);
                    EXPECT_NEAR(outline[kWingOutlineJoints[k]].x(), expected.x(), 1e-9) << k;
                    EXPECT_NEAR(outline[kWingOutlineJoints[k]].y(), expected.y(), 1e-9) << k;
                }
                // The hinge stays on the centre line.
                EXPECT_NEAR(outline.front().x(), size.width() / 2, 1e-9);
                EXPECT_NEAR(outline.back().x(), size.width() / 2, 1e-9);
            }
        }
    }
}

TEST(CenteredPanelMotionTest, FlatWingsFormTheWholePanelWithRoundedOuterCorners)
{
    struct Case {
        QSizeF size;
        double radius;
    };
    // Narrow or low hosts round with half their width or height.
    const Case cases[] = {{{420, 600}, 22}, {{30, 600}, 15}, {{420, 30}, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.width() << "x" << c.size.height());
        for (ButterflySide side : {ButterflySide::left, ButterflySide::right})
            EXPECT_TRUE(CenteredPanelMotion::wingPose(side, c.size, 1).isIdentity(1e-12));
        const QPolygonF left = CenteredPanelMotion::wingOutline(ButterflySide::left, c.size, 1);
        const QPolygonF right = CenteredPanelMotion::wingOutline(ButterflySide::right, c.size, 1);
        const double w = c.size.width() / 2;
        EXPECT_NEAR(left.boundingRect().left(), 0, 1e-9);
        EXPECT_NEAR(left.boundingRect().right(), w, 1e-9);
        EXPECT_NEAR(right.boundingRect().left(), w, 1e-9);
        EXPECT_NEAR(right.boundingRect().right(), c.size.width(), 1e-9);
        EXPECT_NEAR(left.boundingRect().height(), c.size.height(), 1e-9);
        // The middle of the top-left arc lies on the circle of the expected radius.
        const QPointF arcMiddle = left[8 + 5];
        const QPointF centre(c.radius, c.radius);
        EXPECT_NEAR(std::hypot(arcMiddle.x() - centre.x(), arcMiddle.y() - centre.y()), c.radius, 1e-9);
        EXPECT_NEAR(arcMiddle.x(), c.radius - c.radius * std::cos(std::numbers::pi / 4), 1e-9);
        // Together the two outlines cover the host's area less the four rounded corners.
        const double cornerLoss = 4 * (c.radius * c.radius) * (1 - std::numbers::pi / 4);
        double area = 0;
        for (const QPolygonF& polygon : {left, right}) {
            double twice = 0;
            for (qsizetype i = 0; i < polygon.size(); ++i) {
                const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
                twice += a.x() * b.y() - b.x() * a.y();
            }
            area += std::abs(twice) / 2;
        }
        // The 9-point arcs cut the corners a little short of the true circle.
        EXPECT_NEAR(area, c.size.width() * c.size.height() - cornerLoss, 0.1 * cornerLoss + 1e-6);
    }
}

TEST(CenteredPanelMotionTest, AtZeroTheWingsStandNearlyEdgeOnAsThinSlivers)
{
    const QSizeF size(420, 600);
    const Transform3D left = CenteredPanelMotion::wingPose(ButterflySide::left, size, 0);
    const Transform3D right = CenteredPanelMotion::wingPose(ButterflySide::right, size, 0);
    const double a = 89.8 * std::numbers::pi / 180;
    // Turned by +89.8 and −89.8 degrees about y, scaled down by 1 − sin(a) × 420 / 1400.
    EXPECT_NEAR(left.m[0][0], std::cos(a), 1e-12);
    EXPECT_NEAR(left.m[0][2], -std::sin(a), 1e-12);
    EXPECT_NEAR(right.m[0][2], std::sin(a), 1e-12);
    EXPECT_NEAR(left.m[1][1], 1 - std::sin(a) * 0.3, 1e-12);
    // The outer edge comes to about a point from the centre line (210 × cos a / 0.7), not onto it.
    const QPolygonF outline = CenteredPanelMotion::wingOutline(ButterflySide::left, size, 0);
    const double outer = outline[21].x();
    EXPECT_GT(210 - outer, 0.9);
    EXPECT_LT(210 - outer, 1.2);
    // Clamped: below 0 and not a number are 0, above 1 is 1.
    EXPECT_EQ(CenteredPanelMotion::wingPose(ButterflySide::left, size, -3), left);
    EXPECT_EQ(CenteredPanelMotion::wingPose(ButterflySide::left, size, std::numeric_limits<double>::quiet_NaN()), left);
    EXPECT_TRUE(CenteredPanelMotion::wingPose(ButterflySide::right, size, 4).isIdentity(1e-12));
}

TEST(CenteredPanelMotionTest, TheButterflysFramesFollowItsBezierTimingOverTheKeyframes)
{
    const QSizeF size(420, 600);
    struct Case {
        double share;
        double eased; // the curve (0.3, 0.65) (0.25, 1.0), worked out separately
    };
    const Case cases[] = {{0, 0}, {0.1, 0.2337297}, {0.25, 0.6010254}, {0.5, 0.9012345}, {0.75, 0.9830727}, {1, 1}};
    for (bool shown : {true, false}) {
        const auto keyframes = CenteredPanelMotion::butterflyKeyframes(size, shown);
        ASSERT_EQ(keyframes.leftPoses.size(), 65);
        ASSERT_EQ(keyframes.rightOutlines.size(), 65);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << (shown ? "show " : "hide ") << c.share);
            const auto frame = CenteredPanelMotion::butterflyFrame(keyframes, c.share);
            const double p = shown ? c.eased : 1 - c.eased;
            EXPECT_NEAR(frame.progress, p, 1e-6);
            // Mixing neighbouring keyframes stays close to the pose of the progress itself.
            const Transform3D exact = CenteredPanelMotion::wingPose(ButterflySide::left, size, p);
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(frame.leftPose.m[r][k], exact.m[r][k], 1e-3);
            const QPolygonF outline = CenteredPanelMotion::wingOutline(ButterflySide::right, size, p);
            const QList<QPolygonF> drawn = frame.outline.toSubpathPolygons();
            ASSERT_EQ(drawn.size(), 2);
            EXPECT_NEAR(drawn[1][21].x(), outline[21].x(), 0.5);
        }
    }
}

} // namespace
