#include "Services/Browsers/Chromium/ChromeTabsSnapshot.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace quaymark {

QString toRaw(ChromeTabsSnapshotStatus status)
{
    switch (status) {
    case ChromeTabsSnapshotStatus::noWindows:
        return QStringLiteral("no_windows");
    case ChromeTabsSnapshotStatus::scriptFailed:
        return QStringLiteral("script_failed");
    case ChromeTabsSnapshotStatus::decodeFailed:
        return QStringLiteral("decode_failed");
    case ChromeTabsSnapshotStatus::success:
        return QStringLiteral("success");
    }
    return {};
}

namespace chrome_tabs_snapshot_detail {

std::optional<QString> requiredText(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A whole number that fits a 32-bit integer.
std::optional<int> requiredInteger(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

std::optional<double> requiredNumber(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

// Absent or null: the default. Present with another type: undecodable.
template <typename T, typename Read>
std::optional<T> optionalValue(const QJsonObject& object, QLatin1String key, T fallback, Read read)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    return read(value);
}

std::optional<ChromeScriptTab> decodeTab(const QJsonValue& node)
{
    if (!node.isObject())
        return std::nullopt;
    const QJsonObject object = node.toObject();
    const auto id = requiredText(object, QLatin1String("chromeTabID"));
    const auto index = requiredInteger(object, QLatin1String("index"));
    const auto title = requiredText(object, QLatin1String("title"));
    const auto url = requiredText(object, QLatin1String("url"));
    const auto loading = optionalValue<bool>(object, QLatin1String("loading"), false, [](const QJsonValue& v) {
        return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
    });
    if (!id || !index || !title || !url || !loading)
        return std::nullopt;
    return ChromeScriptTab{*id, *index, *title, *url, *loading};
}

std::optional<ChromeScriptWindow> decodeWindow(const QJsonValue& node)
{
    if (!node.isObject())
        return std::nullopt;
    const QJsonObject object = node.toObject();
    ChromeScriptWindow window;
    const auto id = requiredText(object, QLatin1String("chromeWindowID"));
    const auto index = requiredInteger(object, QLatin1String("index"));
    const auto active = requiredInteger(object, QLatin1String("activeTabIndex"));
    const auto activeTitle = requiredText(object, QLatin1String("activeTitle"));
    const auto mode = optionalValue<QString>(object, QLatin1String("mode"), QStringLiteral("normal"), [](const QJsonValue& v) {
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    });
    const QJsonValue bounds = object.value(QLatin1String("bounds"));
    const QJsonValue tabs = object.value(QLatin1String("tabs"));
    if (!id || !index || !active || !activeTitle || !mode || !bounds.isObject() || !tabs.isArray())
        return std::nullopt;
    const QJsonObject frame = bounds.toObject();
    const auto x = requiredNumber(frame, QLatin1String("x"));
    const auto y = requiredNumber(frame, QLatin1String("y"));
    const auto width = requiredNumber(frame, QLatin1String("width"));
    const auto height = requiredNumber(frame, QLatin1String("height"));
    if (!x || !y || !width || !height)
        return std::nullopt;
    window.chromeWindowID = *id;
    window.index = *index;
    window.activeTabIndex = *active;
    window.activeTitle = *activeTitle;
    window.mode = *mode;
    window.bounds = ChromeScriptBounds{*x, *y, *width, *height};
    const QJsonArray tabArray = tabs.toArray();
    window.tabs.reserve(tabArray.size());
    for (const QJsonValue& tabNode : tabArray) {
        auto tab = decodeTab(tabNode);
        if (!tab)
            return std::nullopt;
        window.tabs.append(std::move(*tab));
    }
    return window;
}

} // namespace chrome_tabs_snapshot_detail

std::optional<QList<ChromeScriptWindow>> decodeChromeScriptWindows(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    QList<ChromeScriptWindow> windows;
    windows.reserve(array.size());
    for (const QJsonValue& node : array) {
        auto window = chrome_tabs_snapshot_detail::decodeWindow(node);
        if (!window)
            return std::nullopt;
        windows.append(std::move(*window));
    }
    return windows;
}

} // namespace quaymark
