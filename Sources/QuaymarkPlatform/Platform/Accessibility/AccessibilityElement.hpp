#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <variant>

namespace quaymark::platform {

// A handle to one accessibility element of some process. Two handles are equal when they name the
// same element, so handles serve as identities (visited sets, caches). A default handle is null.
struct AccessibilityElement {
    quint64 token = 0;
    qint32 pid = 0; // owning process; 0 for the system-wide element

    bool isNull() const { return token == 0; }
    bool operator==(const AccessibilityElement& other) const = default;
};

inline size_t qHash(const AccessibilityElement& element, size_t seed = 0)
{
    return ::qHash(element.token, seed);
}

// What an accessibility call can fail with.
enum class AccessibilityError {
    Failure,                 // generic failure
    IllegalArgument,
    InvalidElement,          // the element no longer exists
    CannotComplete,          // the application did not answer within the messaging time-out
    AttributeUnsupported,
    ActionUnsupported,
    NotificationUnsupported,
    NotificationAlreadyRegistered,
    NotificationNotRegistered,
    ApiDisabled,             // this process is not trusted for accessibility
    NoValue,
};

QString toString(AccessibilityError error);

// The value of an attribute. Booleans, integers and reals all read as numbers, as the system
// hands them out.
class AccessibilityValue {
public:
    using Storage = std::variant<bool, qint64, double, QString, QUrl, QPointF, QSizeF, QRectF,
                                 AccessibilityElement, QList<AccessibilityElement>, QStringList>;

    AccessibilityValue() : m_value(QString()) {}
    AccessibilityValue(bool value) : m_value(value) {}
    AccessibilityValue(int value) : m_value(qint64(value)) {}
    AccessibilityValue(qint64 value) : m_value(value) {}
    AccessibilityValue(quint32 value) : m_value(qint64(value)) {}
    AccessibilityValue(double value) : m_value(value) {}
    AccessibilityValue(const QString& value) : m_value(value) {}
    AccessibilityValue(const char* value) : m_value(QString::fromUtf8(value)) {}
    AccessibilityValue(const QUrl& value) : m_value(value) {}
    AccessibilityValue(const QPointF& value) : m_value(value) {}
    AccessibilityValue(const QSizeF& value) : m_value(value) {}
    AccessibilityValue(const QRectF& value) : m_value(value) {}
    AccessibilityValue(const AccessibilityElement& value) : m_value(value) {}
    AccessibilityValue(const QList<AccessibilityElement>& value) : m_value(value) {}
    AccessibilityValue(const QStringList& value) : m_value(value) {}

    const Storage& storage() const { return m_value; }

    bool isNumber() const;
    std::optional<QString> toString() const;
    // bool, integer or real.
    std::optional<double> toNumber() const;
    // A number's truth value (non-zero is true).
    std::optional<bool> toBool() const;
    std::optional<QPointF> toPoint() const;
    std::optional<QSizeF> toSize() const;
    std::optional<QUrl> toUrl() const;
    std::optional<AccessibilityElement> toElement() const;
    std::optional<QList<AccessibilityElement>> toElements() const;

    bool operator==(const AccessibilityValue& other) const = default;

private:
    Storage m_value;
};

} // namespace quaymark::platform

Q_DECLARE_METATYPE(quaymark::platform::AccessibilityElement)
