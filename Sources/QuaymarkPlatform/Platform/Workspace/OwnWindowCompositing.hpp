#pragma once

#include <QObject>
#include <QRegion>

#include <optional>

namespace quaymark::platform {

// Whether a compositing manager blends the program's translucent windows with what lies behind
// them, and the window shapes that stand in for translucency where none does.
class OwnWindowCompositing : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~OwnWindowCompositing() override = default;

    // Main thread.
    virtual bool isCompositing() const = 0;
    // Shows only `visible` (in the window's device pixels) of the program's window `window` (its
    // native id); none: all of it. What the pointer reaches is left as it was.
    virtual void setVisibleShape(quint64 window, const std::optional<QRegion>& visible) = 0;

Q_SIGNALS:
    // A compositing manager started or stopped.
    void compositingChanged(bool compositing);
};

} // namespace quaymark::platform
