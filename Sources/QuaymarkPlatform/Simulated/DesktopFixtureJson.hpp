#pragma once

#include "Platform/Accessibility/AccessibilityElement.hpp"
#include "Platform/System/PermissionStatus.hpp"
#include "Simulated/SimulatedDesktopState.hpp"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>

#include <cmath>
#include <initializer_list>
#include <optional>

// Reading the desktop fixture's JSON: values with their paths in the document, and a rejection
// that names the path and the problem.
namespace quaymark::platform::DesktopFixtureJson {

// The longest delay a fixture may give (seconds) and the largest volume size (bytes).
inline constexpr double maximumDelaySeconds = 3600;
inline constexpr qint64 maximumVolumeBytes = qint64(1) << 60;

// Thrown by the readers, caught by DesktopFixture::parse().
struct Rejection {
    QString path;
    QString problem;
};

[[noreturn]] void reject(const QString& path, const QString& problem);
QString quoted(const QString& text);

// A JSON value with its path in the document.
struct Node {
    QJsonValue value;
    QString path;

    bool isAbsent() const { return value.isUndefined() || value.isNull(); }

    Node at(qsizetype index) const
    {
        return Node{value.toArray().at(index), QStringLiteral("%1[%2]").arg(path).arg(index)};
    }
};

QString typeName(const QJsonValue& value);
[[noreturn]] void wrongType(const Node& node, const QString& expected);

// An object whose field names are all known.
class Object {
public:
    Object(const Node& node, std::initializer_list<const char*> knownFields) : m_path(node.path)
    {
        if (!node.value.isObject())
            wrongType(node, QStringLiteral("an object"));
        m_object = node.value.toObject();
        QSet<QString> known;
        for (const char* field : knownFields)
            known.insert(QString::fromLatin1(field));
        for (auto it = m_object.begin(); it != m_object.end(); ++it) {
            if (!known.contains(it.key()))
                reject(fieldPath(it.key()), QStringLiteral("unknown field"));
        }
    }

    QString fieldPath(const QString& key) const { return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key; }
    Node field(const char* key) const
    {
        const QString name = QString::fromLatin1(key);
        return Node{m_object.value(name), fieldPath(name)};
    }
    bool has(const char* key) const { return !field(key).isAbsent(); }
    const QString& path() const { return m_path; }

    Node required(const char* key) const
    {
        Node node = field(key);
        if (node.isAbsent())
            reject(node.path, QStringLiteral("is required"));
        return node;
    }

    QString string(const char* key, const QString& fallback = {}) const
    {
        const Node node = field(key);
        return node.isAbsent() ? fallback : asString(node);
    }
    QString requiredString(const char* key) const
    {
        const QString text = asString(required(key));
        if (text.isEmpty())
            reject(fieldPath(QString::fromLatin1(key)), QStringLiteral("must not be empty"));
        return text;
    }
    bool boolean(const char* key, bool fallback) const
    {
        const Node node = field(key);
        if (node.isAbsent())
            return fallback;
        if (!node.value.isBool())
            wrongType(node, QStringLiteral("true or false"));
        return node.value.toBool();
    }
    double number(const char* key, double fallback) const
    {
        const Node node = field(key);
        return node.isAbsent() ? fallback : asNumber(node);
    }

    static QString asString(const Node& node)
    {
        if (!node.value.isString())
            wrongType(node, QStringLiteral("a string"));
        return node.value.toString();
    }
    static double asNumber(const Node& node)
    {
        if (!node.value.isDouble())
            wrongType(node, QStringLiteral("a number"));
        return node.value.toDouble();
    }
    static qint64 asInteger(const Node& node, qint64 minimum, qint64 maximum)
    {
        const double number = asNumber(node);
        if (std::floor(number) != number)
            reject(node.path, QStringLiteral("expected a whole number, found %1").arg(number));
        if (number < double(minimum) || number > double(maximum))
            reject(node.path, QStringLiteral("%1 is outside %2...%3").arg(number).arg(minimum).arg(maximum));
        return qint64(number);
    }

    // Seconds from 0 to maximumDelaySeconds.
    static Duration asDelay(const Node& node)
    {
        const double value = asNumber(node);
        if (!(value >= 0 && value <= maximumDelaySeconds))
            reject(node.path, QStringLiteral("%1 is outside 0...%2 seconds").arg(value).arg(maximumDelaySeconds));
        return seconds(value);
    }

private:
    QString m_path;
    QJsonObject m_object;
};

QJsonArray asArray(const Node& node);
QRectF asRect(const Node& node);
QPointF asPoint(const Node& node);
AccessibilityValue asScalar(const Node& node);
PermissionStatus asPermission(const Node& node);
// A tab's "media": {"title", "artist", "album", "playing", "muted", "loaded", "elapsed", "duration"}.
SimulatedTabMedia asTabMedia(const Node& node);
// A tab's "pageScript": "runs", "fails" or "answersNothing".
SimulatedPageScripting asPageScripting(const Node& node);

template <typename Enum>
Enum asEnum(const Node& node, std::optional<Enum> (*fromRaw)(const QString&), const QString& what,
            const QString& allowed)
{
    const QString raw = Object::asString(node);
    const auto value = fromRaw(raw);
    if (!value)
        reject(node.path, QStringLiteral("unknown %1 %2 (expected %3)").arg(what, quoted(raw), allowed));
    return *value;
}

} // namespace quaymark::platform::DesktopFixtureJson
