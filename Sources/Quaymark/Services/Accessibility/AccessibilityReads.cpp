#include "Services/Accessibility/AccessibilityReads.hpp"

#include "Platform/Accessibility/Accessibility.hpp"

namespace quaymark::AccessibilityReads {

std::optional<QString> string(const platform::Accessibility& ax, const Element& element, const QString& attribute)
{
    const auto value = ax.copyAttribute(element, attribute);
    return value ? value->toString() : std::nullopt;
}

std::optional<QPointF> point(const platform::Accessibility& ax, const Element& element, const QString& attribute)
{
    const auto value = ax.copyAttribute(element, attribute);
    return value ? value->toPoint() : std::nullopt;
}

std::optional<QSizeF> size(const platform::Accessibility& ax, const Element& element, const QString& attribute)
{
    const auto value = ax.copyAttribute(element, attribute);
    return value ? value->toSize() : std::nullopt;
}

std::optional<double> number(const platform::Accessibility& ax, const Element& element, const QString& attribute)
{
    const auto value = ax.copyAttribute(element, attribute);
    return value ? value->toNumber() : std::nullopt;
}

std::optional<bool> boolean(const platform::Accessibility& ax, const Element& element, const QString& attribute)
{
    const auto value = ax.copyAttribute(element, attribute);
    return value ? value->toBool() : std::nullopt;
}

std::optional<Element> element(const platform::Accessibility& ax, const Element& element, const QString& attribute)
{
    const auto value = ax.copyAttribute(element, attribute);
    return value ? value->toElement() : std::nullopt;
}

std::optional<QList<Element>> elements(const platform::Accessibility& ax, const Element& element, const QString& attribute)
{
    const auto value = ax.copyAttribute(element, attribute);
    return value ? value->toElements() : std::nullopt;
}

QList<Element> children(platform::Accessibility& ax, const Element& element, Duration messagingTimeout)
{
    ax.setMessagingTimeout(element, messagingTimeout);
    return elements(ax, element, QStringLiteral("AXChildren")).value_or(QList<Element>{});
}

} // namespace quaymark::AccessibilityReads
