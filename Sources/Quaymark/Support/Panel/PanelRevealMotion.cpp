#include "Support/Panel/PanelRevealMotion.hpp"

#include "Foundation/ResourceLocator.hpp"
#include "Json/RawEnum.hpp"
#include "Localization/QuaymarkL10n.hpp"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace quaymark::PanelRevealMotion {

QString title(PanelAnimationStyle style)
{
    switch (style) {
    case PanelAnimationStyle::off:
        return QuaymarkL10n::string("settings.panel.animation.off", "Off");
    case PanelAnimationStyle::hinge:
        return QuaymarkL10n::string("settings.panel.animation.hinge", "Flip");
    case PanelAnimationStyle::hingeInward:
        return QuaymarkL10n::string("settings.panel.animation.hingeInward", "Flip 1");
    case PanelAnimationStyle::magnetic:
        return QuaymarkL10n::string("settings.panel.animation.magnetic", "Reveal");
    case PanelAnimationStyle::reveal:
        return QuaymarkL10n::string("settings.panel.animation.reveal", "Reveal 1");
    }
    return {};
}

Sample Profile::sample(double t) const
{
    const qsizetype n = samples.size();
    if (n == 0)
        return Sample{};
    t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
    const double x = t * double(n - 1);
    const qsizetype i = std::min<qsizetype>(qsizetype(x), n - 1);
    const qsizetype j = std::min<qsizetype>(i + 1, n - 1);
    const double f = x - double(i);
    const Sample& a = samples[i];
    const Sample& b = samples[j];
    return Sample{a.progress + f * (b.progress - a.progress), a.opacity + f * (b.opacity - a.opacity),
                  a.contentOpacity + f * (b.contentOpacity - a.contentOpacity),
                  a.contentX + f * (b.contentX - a.contentX)};
}

namespace {
std::optional<double> number(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<Profile> decodeProfile(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto duration = number(object, "duration");
    const QJsonValue samples = object.value(QLatin1String("samples"));
    if (!duration || !samples.isArray())
        return std::nullopt;
    Profile profile{*duration, {}};
    for (const QJsonValue& entry : samples.toArray()) {
        if (!entry.isObject())
            return std::nullopt;
        const QJsonObject s = entry.toObject();
        const auto progress = number(s, "progress");
        const auto opacity = number(s, "opacity");
        const auto contentOpacity = number(s, "contentOpacity");
        const auto contentX = number(s, "contentX");
        if (!progress || !opacity || !contentOpacity || !contentX)
            return std::nullopt;
        profile.samples.append(Sample{*progress, *opacity, *contentOpacity, *contentX});
    }
    return profile;
}
} // namespace

ProfileTable decodeProfiles(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    ProfileTable table;
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        auto decoded = decodeProfile(it.value());
        if (!decoded)
            return {};
        table.insert(it.key(), std::move(*decoded));
    }
    for (PanelAnimationStyle style : animatedCases) {
        const auto found = table.constFind(toRaw(style));
        if (found == table.constEnd() || found->samples.size() != kSampleCount)
            return {};
    }
    return table;
}

ProfileTable loadProfiles(const QString& path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeProfiles(file.readAll());
}

const ProfileTable& profiles()
{
    // A function-local static is initialised exactly once, also under concurrent first use.
    static const ProfileTable table =
        loadProfiles(ResourceLocator::resourcePath(QStringLiteral("PanelMotionProfiles.json")));
    return table;
}

const Profile* profile(const ProfileTable& table, PanelAnimationStyle style)
{
    const auto found = table.constFind(toRaw(style));
    return found == table.constEnd() ? nullptr : &*found;
}

Transform3D transform(PanelAnimationStyle style, QSizeF size, double progress)
{
    const double r = std::isfinite(progress) ? 1 - progress : 1;
    if (std::abs(r) < 1e-7)
        return Transform3D::identity();
    const double w = size.width(), h = size.height();
    switch (style) {
    case PanelAnimationStyle::off:
        return Transform3D::identity();
    case PanelAnimationStyle::reveal:
        return Transform3D::translation(-8 * r, 0);
    case PanelAnimationStyle::magnetic:
        return Transform3D::translation(-(w + 12) * r, 0);
    case PanelAnimationStyle::hinge:
    case PanelAnimationStyle::hingeInward: {
        const double magnitude = 74 * r * std::numbers::pi / 180;
        const double theta = style == PanelAnimationStyle::hinge ? -magnitude : magnitude;
        const Transform3D turn = Transform3D::translation(-22 * r, 0)
                                     .rotated(theta, 0, 1, 0)
                                     .translated(0, -h / 2)
                                     .concat(Transform3D::translation(0, h / 2));
        const Transform3D perspective =
            Transform3D::perspective(1000).translated(-w / 2, -h / 2).concat(Transform3D::translation(w / 2, h / 2));
        return turn.concat(perspective);
    }
    }
    return Transform3D::identity();
}

QRectF drawingBounds(PanelAnimationStyle style, QSizeF size, const ProfileTable& table)
{
    const QRectF own(QPointF(0, 0), size);
    const Profile* hinge = style == PanelAnimationStyle::hinge ? profile(table, style) : nullptr;
    if (!hinge)
        return own;
    QRectF bounds = own;
    const double w = size.width(), h = size.height();
    for (const Sample& sample : hinge->samples) {
        const Transform3D t = transform(style, size, sample.progress);
        for (const QPointF corner : {QPointF(0, 0), QPointF(0, h), QPointF(w, 0), QPointF(w, h)}) {
            const QPointF p = t.project(corner);
            if (std::isfinite(p.x()) && std::isfinite(p.y()))
                bounds = bounds.united(QRectF(p, QSizeF(1, 1)));
        }
    }
    bounds.adjust(-2, -2, 2, 2);
    const double left = std::floor(bounds.left()), top = std::floor(bounds.top());
    return QRectF(left, top, std::ceil(bounds.right()) - left, std::ceil(bounds.bottom()) - top);
}

} // namespace quaymark::PanelRevealMotion
