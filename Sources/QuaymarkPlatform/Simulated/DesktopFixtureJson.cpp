#include "Simulated/DesktopFixtureJson.hpp"

namespace quaymark::platform::DesktopFixtureJson {

void reject(const QString& path, const QString& problem)
{
    throw Rejection{path, problem};
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("true or false");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

void wrongType(const Node& node, const QString& expected)
{
    reject(node.path, QStringLiteral("expected %1, found %2").arg(expected, typeName(node.value)));
}

QJsonArray asArray(const Node& node)
{
    if (!node.value.isArray())
        wrongType(node, QStringLiteral("an array"));
    return node.value.toArray();
}

QRectF asRect(const Node& node)
{
    const QJsonArray array = node.value.toArray();
    if (!node.value.isArray() || array.size() != 4)
        wrongType(node, QStringLiteral("[x, y, width, height]"));
    double values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = Object::asNumber(node.at(i));
    if (values[2] < 0 || values[3] < 0)
        reject(node.path, QStringLiteral("width and height must not be negative"));
    return QRectF(values[0], values[1], values[2], values[3]);
}

QPointF asPoint(const Node& node)
{
    const QJsonArray array = node.value.toArray();
    if (!node.value.isArray() || array.size() != 2)
        wrongType(node, QStringLiteral("[x, y]"));
    return QPointF(Object::asNumber(node.at(0)), Object::asNumber(node.at(1)));
}

AccessibilityValue asScalar(const Node& node)
{
    if (node.value.isString())
        return AccessibilityValue(node.value.toString());
    if (node.value.isBool())
        return AccessibilityValue(node.value.toBool());
    if (node.value.isDouble()) {
        const double number = node.value.toDouble();
        if (std::floor(number) == number && std::abs(number) < 9e15)
            return AccessibilityValue(qint64(number));
        return AccessibilityValue(number);
    }
    wrongType(node, QStringLiteral("a string, a number or true or false"));
}

PermissionStatus asPermission(const Node& node)
{
    return asEnum<PermissionStatus>(node, &permissionStatusFromRaw, QStringLiteral("permission status"),
                                    QStringLiteral("allowed, denied, notDetermined or unknown"));
}

SimulatedTabMedia asTabMedia(const Node& node)
{
    const Object object(node, {"title", "artist", "album", "playing", "muted", "loaded", "elapsed", "duration"});
    SimulatedTabMedia media;
    media.title = object.string("title");
    media.artist = object.string("artist");
    media.album = object.string("album");
    media.isPlaying = object.boolean("playing", false);
    media.isMuted = object.boolean("muted", false);
    media.isLoaded = object.boolean("loaded", true);
    media.elapsed = object.number("elapsed", 0);
    media.duration = object.number("duration", 0);
    if (media.elapsed < 0 || media.duration < 0)
        reject(node.path, QStringLiteral("media times must not be negative"));
    return media;
}

SimulatedPageScripting asPageScripting(const Node& node)
{
    const QString raw = Object::asString(node);
    if (raw == QLatin1String("runs"))
        return SimulatedPageScripting::Runs;
    if (raw == QLatin1String("fails"))
        return SimulatedPageScripting::Fails;
    if (raw == QLatin1String("answersNothing"))
        return SimulatedPageScripting::AnswersNothing;
    reject(node.path, QStringLiteral("unknown page scripting %1 (expected runs, fails or answersNothing)").arg(quoted(raw)));
}

} // namespace quaymark::platform::DesktopFixtureJson
