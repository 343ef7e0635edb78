#pragma once

#include "Platform/Accessibility/AccessibilityElement.hpp"

#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark::platform {

// What is inside other applications' windows, where the applications tell it themselves (a
// toolkit's accessibility): the window manager's windows keep their own element and borrow the
// content's children and attributes. Callable from any thread; each call bounded in time.
class WindowContents {
public:
    virtual ~WindowContents() = default;

    // The element standing for the content of a window of this process with this title and this
    // frame (top-left origin, pixels); none when the process does not answer or shows no such
    // window.
    virtual std::optional<AccessibilityElement> windowContent(qint32 pid, quint32 windowNumber, const QString& title,
                                                              const QRect& frame) const = 0;

    // How a content window is named in notifications: the window manager's window element for
    // it, when one is known (the title and frame the content reported).
    using WindowElementResolver = std::function<std::optional<AccessibilityElement>(qint32 pid, const QString& title, const QRect& frame)>;
    virtual void setWindowElementResolver(WindowElementResolver resolver) = 0;
};

} // namespace quaymark::platform
