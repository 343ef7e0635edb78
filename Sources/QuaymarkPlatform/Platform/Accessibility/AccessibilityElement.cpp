#include "Platform/Accessibility/AccessibilityElement.hpp"

namespace quaymark::platform {

QString toString(AccessibilityError error)
{
    switch (error) {
    case AccessibilityError::Failure:
        return QStringLiteral("failure");
    case AccessibilityError::IllegalArgument:
        return QStringLiteral("illegal argument");
    case AccessibilityError::InvalidElement:
        return QStringLiteral("invalid element");
    case AccessibilityError::CannotComplete:
        return QStringLiteral("cannot complete");
    case AccessibilityError::AttributeUnsupported:
        return QStringLiteral("attribute unsupported");
    case AccessibilityError::ActionUnsupported:
        return QStringLiteral("action unsupported");
    case AccessibilityError::NotificationUnsupported:
        return QStringLiteral("notification unsupported");
    case AccessibilityError::NotificationAlreadyRegistered:
        return QStringLiteral("notification already registered");
    case AccessibilityError::NotificationNotRegistered:
        return QStringLiteral("notification not registered");
    case AccessibilityError::ApiDisabled:
        return QStringLiteral("accessibility not trusted");
    case AccessibilityError::NoValue:
        return QStringLiteral("no value");
    }
    return {};
}

bool AccessibilityValue::isNumber() const
{
    return std::holds_alternative<bool>(m_value) || std::holds_alternative<qint64>(m_value)
        || std::holds_alternative<double>(m_value);
}

std::optional<QString> AccessibilityValue::toString() const
{
    if (const auto* s = std::get_if<QString>(&m_value))
        return *s;
    return std::nullopt;
}

std::optional<double> AccessibilityValue::toNumber() const
{
    if (const auto* b = std::get_if<bool>(&m_value))
        return *b ? 1.0 : 0.0;
    if (const auto* i = std::get_if<qint64>(&m_value))
        return double(*i);
    if (const auto* d = std::get_if<double>(&m_value))
        return *d;
    return std::nullopt;
}

std::optional<bool> AccessibilityValue::toBool() const
{
    if (const auto number = toNumber())
        return *number != 0.0;
    return std::nullopt;
}

std::optional<QPointF> AccessibilityValue::toPoint() const
{
    if (const auto* p = std::get_if<QPointF>(&m_value))
        return *p;
    return std::nullopt;
}

std::optional<QSizeF> AccessibilityValue::toSize() const
{
    if (const auto* s = std::get_if<QSizeF>(&m_value))
        return *s;
    return std::nullopt;
}

std::optional<QUrl> AccessibilityValue::toUrl() const
{
    if (const auto* u = std::get_if<QUrl>(&m_value))
        return *u;
    return std::nullopt;
}

std::optional<AccessibilityElement> AccessibilityValue::toElement() const
{
    if (const auto* e = std::get_if<AccessibilityElement>(&m_value))
        return *e;
    return std::nullopt;
}

std::optional<QList<AccessibilityElement>> AccessibilityValue::toElements() const
{
    if (const auto* list = std::get_if<QList<AccessibilityElement>>(&m_value))
        return *list;
    return std::nullopt;
}

} // namespace quaymark::platform
