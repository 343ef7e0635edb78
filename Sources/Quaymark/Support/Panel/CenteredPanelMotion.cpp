#include "Support/Panel/CenteredPanelMotion.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Support/Panel/PanelPresentationTimeline.hpp"
#include "Support/Style/QuaymarkMotion.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quaymark::CenteredPanelMotion {

QString title(CenteredPanelAnimationStyle style)
{
    switch (style) {
    case CenteredPanelAnimationStyle::off:
        return QuaymarkL10n::string("settings.panel.animation.off", "Off");
    case CenteredPanelAnimationStyle::butterfly:
        return QuaymarkL10n::string("settings.panel.animation.centered.butterfly", "Butterfly");
    case CenteredPanelAnimationStyle::curtain:
        return QuaymarkL10n::string("settings.panel.animation.centered.curtain", "Curtain");
    }
    return {};
}

bool isEnabled(const QuaymarkConfigurationStore& store)
{
    if (!store.withConfiguration([](const QuaymarkConfiguration& c) { return c.appearance.centeredPanelAnimationEnabled; }))
        return false;
    if (store.withConfiguration([](const QuaymarkConfiguration& c) { return c.appearance.centeredPanelAnimationStyle; })
        == CenteredPanelAnimationStyle::off)
        return false;
    return !QuaymarkMotion::reduceMotion();
}

} // namespace quaymark::CenteredPanelMotion

namespace quaymark::CenteredPanelMotion {

namespace {
double centeredMotionUnit(double progress)
{
    return std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
}

double centeredMotionAngle(double progress)
{
    return (1 - centeredMotionUnit(progress)) * kWingDegreesAtRest * std::numbers::pi / 180;
}
} // namespace

Transform3D wingPose(ButterflySide side, QSizeF hostSize, double progress)
{
    const double a = centeredMotionAngle(progress);
    const double theta = side == ButterflySide::left ? a : -a;
    const double s = 1 - std::sin(a) * hostSize.width() / (2 * kEyeDistance);
    return Transform3D::rotation(theta, 0, 1, 0).scaled(1, s, 1);
}

Transform3D wingPlacement(ButterflySide side, QSizeF hostSize, const Transform3D& pose)
{
    const double w = hostSize.width() / 2;
    const double h = hostSize.height() / 2;
    const double hinge = side == ButterflySide::left ? w : 0;
    return Transform3D::translation(-hinge, -h)
        .concat(pose)
        .concat(Transform3D::perspective(kEyeDistance))
        .concat(Transform3D::translation(w, h));
}

QPolygonF wingOutline(ButterflySide side, QSizeF hostSize, double progress)
{
    const double W = hostSize.width();
    const double H = hostSize.height();
    const double w = W / 2;
    const double h = H / 2;
    const double a = centeredMotionAngle(progress);
    const double r = std::min({w, h, kWingCornerRadius});
    const double g = 1 - std::sin(a) * w / kEyeDistance;
    const bool left = side == ButterflySide::left;
    const double e = left ? w : 0;
    QPolygonF polygon;
    polygon.reserve(1 + 5 * kOutlineSteps + 2);
    const auto place = [&](double x, double y) {
        const double d = x - e;
        const double f = 1 - std::sin(a) * std::abs(d) / kEyeDistance;
        polygon.append(QPointF(w + std::cos(a) * d / f, h + g * (y - h) / f));
    };
    const auto edge = [&](QPointF from, QPointF to) {
        for (int i = 1; i <= kOutlineSteps; ++i) {
            const double t = double(i) / kOutlineSteps;
            place(from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t);
        }
    };
    const auto arc = [&](QPointF centre, double fromDegrees, double toDegrees) {
        for (int i = 0; i <= kOutlineSteps; ++i) {
            const double phi = (fromDegrees + (toDegrees - fromDegrees) * i / kOutlineSteps) * std::numbers::pi / 180;
            place(centre.x() + r * std::cos(phi), centre.y() + r * std::sin(phi));
        }
    };
    place(e, 0);
    if (left) {
        edge({w, 0}, {r, 0});
        arc({r, r}, -90, -180);
        edge({0, r}, {0, H - r});
        arc({r, H - r}, 180, 90);
        edge({r, H}, {w, H});
    } else {
        edge({0, 0}, {w - r, 0});
        arc({w - r, r}, -90, 0);
        edge({w, r}, {w, H - r});
        arc({w - r, H - r}, 0, 90);
        edge({w - r, H}, {0, H});
    }
    return polygon;
}

ButterflyKeyframes butterflyKeyframes(QSizeF hostSize, bool shown)
{
    ButterflyKeyframes keyframes;
    keyframes.hostSize = hostSize;
    constexpr qsizetype count = PanelPresentationTimeline::kKeyframeCount;
    for (qsizetype j = 0; j < count; ++j) {
        const double t = double(j) / double(count - 1);
        const double p = shown ? t : 1 - t;
        keyframes.progress.append(p);
        keyframes.leftPoses.append(wingPose(ButterflySide::left, hostSize, p));
        keyframes.rightPoses.append(wingPose(ButterflySide::right, hostSize, p));
        keyframes.leftOutlines.append(wingOutline(ButterflySide::left, hostSize, p));
        keyframes.rightOutlines.append(wingOutline(ButterflySide::right, hostSize, p));
    }
    return keyframes;
}

ButterflyFrame butterflyFrame(const ButterflyKeyframes& keyframes, double elapsedShare)
{
    ButterflyFrame frame;
    const qsizetype count = keyframes.progress.size();
    if (count == 0)
        return frame;
    const auto span = PanelPresentationTimeline::locate(count, kButterflyTiming.value(elapsedShare));
    const qsizetype i = span.index;
    const qsizetype j = std::min(i + 1, count - 1);
    const double f = span.fraction;
    frame.progress = keyframes.progress[i] + f * (keyframes.progress[j] - keyframes.progress[i]);
    frame.leftPose = mix(keyframes.leftPoses[i], keyframes.leftPoses[j], f);
    frame.rightPose = mix(keyframes.rightPoses[i], keyframes.rightPoses[j], f);
    frame.outline.addPolygon(mix(keyframes.leftOutlines[i], keyframes.leftOutlines[j], f));
    frame.outline.closeSubpath();
    frame.outline.addPolygon(mix(keyframes.rightOutlines[i], keyframes.rightOutlines[j], f));
    frame.outline.closeSubpath();
    return frame;
}

Transform3D mix(const Transform3D& a, const Transform3D& b, double f)
{
    Transform3D result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result.m[r][c] = a.m[r][c] + f * (b.m[r][c] - a.m[r][c]);
    return result;
}

QPolygonF mix(const QPolygonF& a, const QPolygonF& b, double f)
{
    if (a.size() != b.size())
        return f < 0.5 ? a : b;
    QPolygonF result(a.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        result[i] = a[i] + f * (b[i] - a[i]);
    return result;
}

} // namespace quaymark::CenteredPanelMotion
