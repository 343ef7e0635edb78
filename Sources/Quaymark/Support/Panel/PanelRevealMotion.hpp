#pragma once

#include "Foundation/Transform3D.hpp"
#include "Models/Panel/PanelAnimationStyle.hpp"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>

namespace quaymark {

// The side panel's animation styles: their titles, their sampled motion profiles (the resource
// "PanelMotionProfiles.json") and the 3-D transform each applies at a geometric progress.
namespace PanelRevealMotion {

inline constexpr std::array animatedCases{PanelAnimationStyle::hinge, PanelAnimationStyle::hingeInward,
                                          PanelAnimationStyle::magnetic, PanelAnimationStyle::reveal};
inline constexpr qsizetype kSampleCount = 65;

QString title(PanelAnimationStyle style);

struct Sample {
    double progress = 1; // 0 the hidden pose, 1 the resting pose; may overshoot
    double opacity = 1;
    double contentOpacity = 1;
    double contentX = 0;
    bool operator==(const Sample&) const = default;
};

struct Profile {
    double duration = 0;
    QList<Sample> samples; // evenly spaced in time, first at the start
    // t is a time fraction clamped to 0...1 (not a number counts as 0); without samples the
    // resting pose.
    Sample sample(double t) const;
};

// Keyed by the style's raw value.
using ProfileTable = QHash<QString, Profile>;

// The process's table, read once on first use (from any thread); empty when the resource is
// missing or broken.
const ProfileTable& profiles();
// The decoding and validation of `profiles`: empty on any error, or when an animated style lacks
// a profile of exactly 65 samples.
ProfileTable decodeProfiles(const QByteArray& json);
ProfileTable loadProfiles(const QString& path);
const Profile* profile(const ProfileTable& table, PanelAnimationStyle style);

Transform3D transform(PanelAnimationStyle style, QSizeF size, double progress);

// What the panel can cover during the style's animation, in its own coordinates (origin at its
// corner, x to the right); the panel's own rectangle but for `hinge` with a profile.
QRectF drawingBounds(PanelAnimationStyle style, QSizeF size, const ProfileTable& table);
inline QRectF drawingBounds(PanelAnimationStyle style, QSizeF size) { return drawingBounds(style, size, profiles()); }

} // namespace PanelRevealMotion

} // namespace quaymark
