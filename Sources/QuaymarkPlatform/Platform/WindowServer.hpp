#pragma once

#include "Platform/WindowServerWindow.hpp"

#include <QHash>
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

    // Listing across Spaces. A server without it answers nullopt.
    // The windows on any of the given Spaces (and those on every Space), front to back, each once.
    virtual std::optional<QList<quint32>> windowNumbers(const QList<quint64>& spaceIDs) const
    {
        Q_UNUSED(spaceIDs);
        return std::nullopt;
    }
    // Level, Space kinds and tags of each asked window the server knows.
    virtual std::optional<QHash<quint32, WindowServerState>> windowStates(const QList<quint32>& numbers) const
    {
        Q_UNUSED(numbers);
        return std::nullopt;
    }
    // The listing records of the asked windows the server knows, in the asked order.
    virtual QList<WindowServerWindow> windowDescriptions(const QList<quint32>& numbers) const
    {
        QList<WindowServerWindow> result;
        for (const quint32 number : numbers) {
            if (auto described = window(number))
                result.append(std::move(*described));
        }
        return result;
    }

Q_SIGNALS:
    // A window appeared, went, moved, changed title, order or visibility.
    void windowListChanged();
    void activeSpaceChanged();
};

} // namespace quaymark::platform
