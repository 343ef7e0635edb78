#pragma once

#include "Platform/Displays.hpp"

#include <QList>
#include <QMetaObject>

class QScreen;

namespace quaymark::platform {

// The displays of a real desktop as Qt sees them: its screens (the primary first), the pointer
// from QCursor and the buttons Qt knows to be held. Main thread.
class QtDisplays final : public Displays {
    Q_OBJECT
public:
    explicit QtDisplays(QObject* parent = nullptr);

    QList<Display> displays() const override;
    std::optional<Display> primaryDisplay() const override;
    QPointF pointerLocation() const override;
    unsigned pressedMouseButtons() const override;

    // A stable number per screen, from its name, maker, model and serial; never 0.
    static quint32 displayID(const QScreen* screen);
    // Qt's screens now, the primary first, in AppKit coordinates (empty without a primary screen).
    static QList<Display> screenDisplays();

private:
    void watch(QScreen* screen);
};

} // namespace quaymark::platform
