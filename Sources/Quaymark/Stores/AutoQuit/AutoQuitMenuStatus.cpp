#include "Stores/AutoQuit/AutoQuitMenuStatus.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

// Far beyond any countdown, well inside the 64-bit range.
constexpr double secondsLimit = 1.0e15;

double sanitized(double seconds)
{
    return std::isfinite(seconds) ? std::clamp(seconds, -secondsLimit, secondsLimit) : 0.0;
}

} // namespace

QString AutoQuitMenuStatus::text(const QDateTime& now) const
{
    if (!quitsAt)
        return QuaymarkL10n::string(QStringLiteral("autoQuit.status.active"), QStringLiteral("In use · not counting"));
    const double remaining = now.isValid() && quitsAt->isValid() ? double(now.msecsTo(*quitsAt)) / 1000.0 : 0.0;
    return QuaymarkL10n::format(QStringLiteral("autoQuit.status.remaining"), QStringLiteral("Quits in %@"),
                                clockText(remaining));
}

QString AutoQuitMenuStatus::durationText(double seconds)
{
    const qint64 minutes = qint64(std::ceil(sanitized(seconds) / 60.0));
    const qint64 n = std::max<qint64>(minutes, 1);
    if (minutes < 60)
        return QuaymarkL10n::format(QStringLiteral("autoQuit.duration.minutes"), QStringLiteral("%d min"), n);
    if (n % 60 != 0)
        return QuaymarkL10n::format(QStringLiteral("autoQuit.duration.hoursMinutes"), QStringLiteral("%d hr %d min"),
                                    n / 60, n % 60);
    return QuaymarkL10n::format(QStringLiteral("autoQuit.duration.hours"), QStringLiteral("%d hr"), n / 60);
}

QString AutoQuitMenuStatus::clockText(double seconds)
{
    const qint64 floored = qint64(std::floor(sanitized(seconds)));
    const qint64 t = std::max<qint64>(floored, 0);
    const qint64 hours = t / 3600;
    const qint64 minutes = (t % 3600) / 60;
    const qint64 rest = t % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (floored < 3600)
        return QString::number(minutes) + QLatin1Char(':') + two(rest);
    return QString::number(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(rest);
}

} // namespace quaymark
