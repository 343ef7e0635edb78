#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace quaymark {

namespace platform {
class Accessibility;
}

// Typed reads of one attribute: none (or an empty list) when the read fails or the value has
// another type. The services of other applications' interfaces read through these.
namespace AccessibilityReads {

using Element = platform::AccessibilityElement;

std::optional<QString> string(const platform::Accessibility& ax, const Element& element, const QString& attribute);
std::optional<QPointF> point(const platform::Accessibility& ax, const Element& element, const QString& attribute);
std::optional<QSizeF> size(const platform::Accessibility& ax, const Element& element, const QString& attribute);
std::optional<double> number(const platform::Accessibility& ax, const Element& element, const QString& attribute);
// A number's truth value.
std::optional<bool> boolean(const platform::Accessibility& ax, const Element& element, const QString& attribute);
std::optional<Element> element(const platform::Accessibility& ax, const Element& element, const QString& attribute);
std::optional<QList<Element>> elements(const platform::Accessibility& ax, const Element& element, const QString& attribute);

// "AXChildren" after setting the element's messaging time-out; empty on any failure.
QList<Element> children(platform::Accessibility& ax, const Element& element, Duration messagingTimeout);

} // namespace AccessibilityReads
} // namespace quaymark
