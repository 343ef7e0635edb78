#include "Support/Panel/PanelRevealMotion.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace quaymark {
namespace {

using namespace PanelRevealMotion;

const QSizeF kSize(360, 800);

QJsonObject profileJson(int count, double progressScale = 1)
{
    QJsonArray samples;
    for (int k = 0; k < count; ++k) {
        const double t = count > 1 ? double(k) / (count - 1) : 1;
        samples.append(QJsonObject{{"progress", t * progressScale}, {"opacity", t}, {"contentOpacity", t * t},
                                   {"contentX", -10 * (1 - t)}});
    }
    return QJsonObject{{"duration", 0.4}, {"samples", samples}};
}

QByteArray tableJson(int revealCount = 65)
{
    QJsonObject root{{"hinge", profileJson(65, 1.1)},
                     {"hingeInward", profileJson(65)},
                     {"magnetic", profileJson(65)},
                     {"reveal", profileJson(revealCount)},
                     {"off", QJsonObject{{"duration", 0}, {"samples", QJsonArray{}}}}};
    return QJsonDocument(root).toJson();
}

TEST(PanelRevealMotionTest, TheShippedResourceHoldsEveryAnimatedStyle)
{
    const ProfileTable& table = profiles();
    for (PanelAnimationStyle style : animatedCases) {
        const Profile* p = profile(table, style);
        ASSERT_NE(p, nullptr) << toRaw(style).toStdString();
        EXPECT_EQ(p->samples.size(), kSampleCount);
        EXPECT_GT(p->duration, 0);
        EXPECT_EQ(p->samples.back(), Sample{}) << "every profile ends at the resting pose";
        EXPECT_LT(p->samples.front().progress, 0.01) << "and starts at the hidden one";
    }
    EXPECT_EQ(&profiles(), &table) << "loaded once";
}

TEST(PanelRevealMotionTest, DecodingRejectsBrokenOrIncompleteTables)
{
    EXPECT_EQ(decodeProfiles(tableJson()).size(), 5) << "keys of no animated style stay in the table";
    struct Case {
        const char* name;
        QByteArray json;
    };
    QJsonObject missingKey = QJsonDocument::fromJson(tableJson()).object();
    QJsonObject magnetic = missingKey.value("magnetic").toObject();
    QJsonArray samples = magnetic.value("samples").toArray();
    QJsonObject first = samples.at(0).toObject();
    first.remove("contentX");
    samples.replace(0, first);
    magnetic.insert("samples", samples);
    missingKey.insert("magnetic", magnetic);
    QJsonObject noHinge = QJsonDocument::fromJson(tableJson()).object();
    noHinge.remove("hinge");
    QJsonObject textDuration = QJsonDocument::fromJson(tableJson()).object();
    QJsonObject reveal = textDuration.value("reveal").toObject();
    reveal.insert("duration", "0.3");
    textDuration.insert("reveal", reveal);
    const Case cases[] = {
        {"64 samples for reveal", tableJson(64)},
        {"a sample without contentX", QJsonDocument(missingKey).toJson()},
        {"no hinge profile", QJsonDocument(noHinge).toJson()},
        {"a duration as text", QJsonDocument(textDuration).toJson()},
        {"not JSON", QByteArray("{\"hinge\": ")},
        {"an array at the top", QByteArray("[]")},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(decodeProfiles(c.json).isEmpty()) << c.name;
    EXPECT_TRUE(loadProfiles(QStringLiteral("/nonexistent/PanelMotionProfiles.json")).isEmpty());
}

TEST(PanelRevealMotionTest, SamplingInterpolatesBetweenEvenlySpacedSamples)
{
    const ProfileTable table = decodeProfiles(tableJson());
    const Profile& p = *profile(table, PanelAnimationStyle::magnetic);
    EXPECT_EQ(p.sample(-0.5), p.samples.front());
    EXPECT_EQ(p.sample(2), p.samples.back());
    EXPECT_EQ(p.sample(std::numeric_limits<double>::quiet_NaN()), p.samples.front());
    EXPECT_EQ(p.sample(0.5), p.samples[32]);
    EXPECT_EQ(p.sample(10.0 / 64), p.samples[10]);
    // A quarter of the way from sample 3 to sample 4.
    const Sample between = p.sample((3 + 0.25) / 64);
    const Sample& a = p.samples[3];
    const Sample& b = p.samples[4];
    EXPECT_NEAR(between.contentOpacity, a.contentOpacity + 0.25 * (b.contentOpacity - a.contentOpacity), 1e-12);
    EXPECT_NEAR(between.contentX, a.contentX + 0.25 * (b.contentX - a.contentX), 1e-12);

    EXPECT_EQ(profile(table, PanelAnimationStyle::off)->sample(0.3), Sample{})
        << "a profile without samples gives the resting pose";

    // Every member moves on its own between two samples, so each is interpolated, none held.
    Profile two;
    two.samples = {Sample{0, 0.2, 0.4, -10}, Sample{1.2, 1, 0, 30}};
    const Sample quarter = two.sample(0.25);
    EXPECT_NEAR(quarter.progress, 0.3, 1e-12);
    EXPECT_NEAR(quarter.opacity, 0.4, 1e-12);
    EXPECT_NEAR(quarter.contentOpacity, 0.3, 1e-12);
    EXPECT_NEAR(quarter.contentX, 0, 1e-12);
}

TEST(PanelRevealMotionTest, TransformsPerStyle)
{
    for (PanelAnimationStyle style : {PanelAnimationStyle::off, PanelAnimationStyle::hinge,
                                      PanelAnimationStyle::hingeInward, PanelAnimationStyle::magnetic,
                                      PanelAnimationStyle::reveal}) {
        EXPECT_TRUE(transform(style, kSize, 1).isIdentity()) << toRaw(style).toStdString();
        EXPECT_TRUE(transform(style, kSize, 1 - 5e-8).isIdentity()) << toRaw(style).toStdString();
    }
    EXPECT_TRUE(transform(PanelAnimationStyle::off, kSize, 0).isIdentity());
    EXPECT_EQ(transform(PanelAnimationStyle::reveal, kSize, 0), Transform3D::translation(-8, 0));
    EXPECT_EQ(transform(PanelAnimationStyle::magnetic, kSize, 0), Transform3D::translation(-372, 0));
    EXPECT_EQ(transform(PanelAnimationStyle::magnetic, kSize, 0.75), Transform3D::translation(-93, 0));
}

TEST(PanelRevealMotionTest, HingesTurnAboutTheLeftEdgeInPerspective)
{
    struct Case {
        PanelAnimationStyle style;
        double progress;
    };
    const Case cases[] = {{PanelAnimationStyle::hinge, 0},
                          {PanelAnimationStyle::hinge, 0.4},
                          {PanelAnimationStyle::hinge, 1.08},
                          {PanelAnimationStyle::hingeInward, 0},
                          {PanelAnimationStyle::hingeInward, 0.7}};
    const double W = kSize.width(), H = kSize.height();
    for (const Case& c : cases) {
        const double r = 1 - c.progress;
        const double magnitude = 74 * r * std::numbers::pi / 180;
        const double theta = c.style == PanelAnimationStyle::hinge ? -magnitude : magnitude;
        const Transform3D t = transform(c.style, kSize, c.progress);
        for (const QPointF point : {QPointF(0, 0), QPointF(W, 0), QPointF(W / 3, H), QPointF(W, H)}) {
            const double w = 1 + 0.001 * point.x() * std::sin(theta);
            const QPointF expected((point.x() * std::cos(theta) - 22 * r - W / 2) / w + W / 2,
                                   (point.y() - H / 2) / w + H / 2);
            const QPointF actual = t.project(point);
            EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << c.progress;
            EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << c.progress;
        }
    }
    // hinge brings the right edge closer (drawn taller), hingeInward pushes it away.
    const auto rightEdgeHeight = [&](PanelAnimationStyle style) {
        const Transform3D t = transform(style, kSize, 0.3);
        return t.project({W, H}).y() - t.project({W, 0}).y();
    };
    EXPECT_GT(rightEdgeHeight(PanelAnimationStyle::hinge), H);
    EXPECT_LT(rightEdgeHeight(PanelAnimationStyle::hingeInward), H);
    // Overshoot turns hinge the other way and moves it right.
    EXPECT_GT(transform(PanelAnimationStyle::hinge, kSize, 1.1).project({0, H / 2}).x(), 0);
}

TEST(PanelRevealMotionTest, DrawingBoundsGrowOnlyForTheOutwardHinge)
{
    const ProfileTable table = decodeProfiles(tableJson());
    const QRectF own(QPointF(0, 0), kSize);
    for (PanelAnimationStyle style : {PanelAnimationStyle::off, PanelAnimationStyle::hingeInward,
                                      PanelAnimationStyle::magnetic, PanelAnimationStyle::reveal})
        EXPECT_EQ(drawingBounds(style, kSize, table), own) << toRaw(style).toStdString();
    EXPECT_EQ(drawingBounds(PanelAnimationStyle::hinge, kSize, ProfileTable{}), own) << "no profile, no growth";

    for (const ProfileTable* t : {&table, &profiles()}) {
        const QRectF bounds = drawingBounds(PanelAnimationStyle::hinge, kSize, *t);
        EXPECT_TRUE(bounds.contains(QRectF(-2, -2, kSize.width() + 4, kSize.height() + 4)));
        EXPECT_GT(bounds.height(), kSize.height() + 4) << "the near edge is drawn taller";
        EXPECT_EQ(bounds, bounds.toAlignedRect().toRectF()) << "whole points";
    }
}

TEST(PanelRevealMotionTest, TitlesOfTheStyles)
{
    EXPECT_EQ(title(PanelAnimationStyle::off), QStringLiteral("Off"));
    EXPECT_EQ(title(PanelAnimationStyle::hinge), QStringLiteral("Flip"));
    EXPECT_EQ(title(PanelAnimationStyle::hingeInward), QStringLiteral("Flip 1"));
    EXPECT_EQ(title(PanelAnimationStyle::magnetic), QStringLiteral("Reveal"));
    EXPECT_EQ(title(PanelAnimationStyle::reveal), QStringLiteral("Reveal 1"));
}

} // namespace
} // namespace quaymark
