#pragma once

#include "Platform/WindowServerWindow.hpp"

#include <QObject>

#include <optional>

namespace quaymark::platform {

// The window server's view of every window: numbers, layers, order and bounds, and the Spaces.
class WindowServer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WindowServer() override = default;

    // Front to back. nullopt when the window server gives no list.
    virtual std::optional<QList<WindowServerWindow>> windowList(WindowListOptions options) const = 0;
    virtual std::optional<WindowServerWindow> window(quint32 number) const = 0;

    // Spaces of every display in display order, then in their order on the display.
    virtual QList<Space> spaces() const = 0;
    virtual std::optional<quint64> currentSpace(quint32 displayId) const = 0;

Q_SIGNALS:
    // A window appeared, went, moved, changed title, order or visibility.
    void windowListChanged();
    void activeSpaceChanged();
};

} // namespace quaymark::platform
