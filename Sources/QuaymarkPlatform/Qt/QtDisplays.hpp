#pragma once

#include "Platform/Workspace/Displays.hpp"

#include <QList>
#include <QMetaObject>

class QScreen;

namespace quaymark::platform {

// The displays of a real desktop as Qt sees them: its screens (the primary first), the pointer
// from QCursor, the buttons Qt knows to be held, the program's focus window and the last input
// event of its windows (QtWindowEvents, recording from construction on). Main thread.
class QtDisplays final : public Displays {
    Q_OBJECT
public:
    explicit QtDisplays(QObject* parent = nullptr);

    QList<Display> displays() const override;
    std::optional<Display> primaryDisplay() const override;
    QPointF pointerLocation() const override;
    unsigned pressedMouseButtons() const override;
    std::optional<WindowEvent> lastWindowEvent() const override;
    std::optional<quint32> keyWindowDisplay() const override;

    // Qt's screens now, the primary first, in AppKit coordinates (empty without a primary screen).
    static QList<Display> screenDisplays();

private:
    void watch(QScreen* screen);
};

} // namespace quaymark::platform
