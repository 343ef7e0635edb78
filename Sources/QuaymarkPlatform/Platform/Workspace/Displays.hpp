#pragma once

#include "Platform/Workspace/Display.hpp"

#include <QObject>
#include <QPointF>

#include <optional>

namespace quaymark::platform {

// Screens, the pointer, and where the program's own windows take input.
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
    // The last input event of one of the program's windows; none before the first.
    virtual std::optional<WindowEvent> lastWindowEvent() const = 0;
    // The display of the program's window that has the keyboard focus; none without one.
    virtual std::optional<quint32> keyWindowDisplay() const = 0;

Q_SIGNALS:
    void screenParametersChanged();
};

} // namespace quaymark::platform
