#pragma once

#include "Platform/Workspace/OwnWindowStacking.hpp"

#include <QObject>

class QWindow;

namespace quaymark::platform {

// The stacking a plain window manager keeps for the program's own windows where no desktop
// stacks them (the offscreen screen): a window that is shown or activated goes on top;
// a window that goes leaves the stack. Main thread; at most maximumWindows.
class SimulatedOwnWindowStacking final : public QObject, public OwnWindowStacking {
public:
    static constexpr qsizetype maximumWindows = 256;

    explicit SimulatedOwnWindowStacking(QObject* parent = nullptr);

    QList<quint64> frontToBack() const override;
    // Puts the window on top, as the window manager does when it maps or raises it.
    void raise(const QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void remove(quint64 id);

    QList<quint64> m_frontToBack;
};

} // namespace quaymark::platform
