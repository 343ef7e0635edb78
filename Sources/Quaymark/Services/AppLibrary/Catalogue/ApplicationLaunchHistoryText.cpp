// The launch history's stored text, read within bounds (also by its fuzz target).
#include "Services/AppLibrary/Catalogue/ApplicationLaunchHistory.hpp"

#include "Foundation/JsonInputBounds.hpp"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace quaymark::ApplicationLaunchHistory {

namespace {
// The object and nothing nested in it.
constexpr int launchHistoryMaximumDepth = 1;
// Launch times from 1970 to the end of year 9999, the dates a QDateTime holds sensibly.
constexpr double latestLaunchSeconds = 253402300799.0;
} // namespace

LaunchTimes decode(const QByteArray& text)
{
    if (!JsonInputBounds{maximumTextBytes, launchHistoryMaximumDepth}.admit(text))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return {};
    LaunchTimes times;
    const QJsonObject object = document.object();
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (!member.value().isDouble() || member.key().isEmpty() || member.key().size() > maximumKeyLength)
            continue;
        const double seconds = member.value().toDouble();
        if (std::isfinite(seconds) && seconds >= 0 && seconds <= latestLaunchSeconds)
            times.insert(member.key(), seconds);
    }
    return newest(times);
}

LaunchTimes newest(const LaunchTimes& times, int limit)
{
    if (times.size() <= limit)
        return times;
    QList<std::pair<double, QString>> ordered;
    ordered.reserve(times.size());
    for (auto time = times.begin(); time != times.end(); ++time)
        ordered.append({time.value(), time.key()});
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    LaunchTimes kept;
    for (int i = 0; i < std::max(limit, 0); ++i)
        kept.insert(ordered.at(i).second, ordered.at(i).first);
    return kept;
}

} // namespace quaymark::ApplicationLaunchHistory
