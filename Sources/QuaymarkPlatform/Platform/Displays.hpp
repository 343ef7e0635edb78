#pragma once

#include "Platform/Display.hpp"

#include <QObject>
#include <QPointF>

#include <optional>

namespace quaymark::platform {

// Screens and the pointer.
class Displays : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Displays() override = default;

    // In the system's order; the primary display first.
    virtual QList<Display> displays() const = 0;
    virtual std::optional<Display> primaryDisplay() const = 0;
    // AppKit screen coordinates.
    virtual QPointF pointerLocation() const = 0;
    // MouseButton bits of the buttons held down now.
    virtual unsigned pressedMouseButtons() const = 0;

Q_SIGNALS:
    void screenParametersChanged();
};

} // namespace quaymark::platform
