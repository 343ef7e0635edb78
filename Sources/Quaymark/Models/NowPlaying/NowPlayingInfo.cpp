#include "Models/NowPlaying/NowPlayingInfo.hpp"

#include "Foundation/Clock.hpp"
#include "Localization/QuaymarkL10n.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace NowPlayingIDs {

QString probeFallback(qsizetype position)
{
    return position == 0 ? system : QStringLiteral("player-") + QString::number(position);
}

QString app(const QString& bundleIdentifier)
{
    return QStringLiteral("app:") + bundleIdentifier;
}

QString browserTag(const QString& browserName)
{
    QString tag;
    bool pendingDash = false;
    for (const QChar c : browserName.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            if (pendingDash && !tag.isEmpty())
                tag += u'-';
            pendingDash = false;
            tag += c;
        } else {
            pendingDash = true;
        }
    }
    return tag;
}

QString browserTab(const QString& browserName, const QString& windowID, const QString& tabID)
{
    if (browserName == u"Google Chrome")
        return QStringLiteral("chrome-tab:") + windowID + u':' + tabID;
    return QStringLiteral("browser-tab:") + browserTag(browserName) + u':' + windowID + u':' + tabID;
}

} // namespace NowPlayingIDs

const NowPlayingInfo& NowPlayingInfo::empty()
{
    static const NowPlayingInfo placeholder = [] {
        NowPlayingInfo item;
        item.id = NowPlayingIDs::empty;
        item.title = QuaymarkL10n::string(QStringLiteral("player.empty.title"), QStringLiteral("Nothing Playing"));
        item.subtitle = QuaymarkL10n::string(QStringLiteral("player.empty.subtitle"),
                                             QStringLiteral("No playable content is currently available"));
        item.isSystemPrimary = true;
        item.commandTarget = MediaCommandTarget::uncontrollable();
        item.elapsedSampledAt = SystemClock::shared().now();
        return item;
    }();
    return placeholder;
}

double NowPlayingInfo::displayedElapsed(const QDateTime& at) const
{
    // Values that are not finite count as 0.
    const auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    const double length = finite(duration);
    const double position = finite(elapsed);
    if (isPlaying && length > 0) {
        const double delta = elapsedSampledAt.isValid() && at.isValid()
            ? std::max(0.0, double(elapsedSampledAt.msecsTo(at)) / 1000.0)
            : 0.0;
        const double rate = finite(playbackRate) > 0 ? playbackRate : 1.0;
        const double extrapolated = std::max(0.0, position + rate * delta);
        return std::min(length, extrapolated);
    }
    return std::min(std::max(length, position), std::max(position, 0.0));
}

} // namespace quaymark
