#pragma once

#include "Foundation/Clock.hpp"
#include "Models/AppLibrary/LaunchpadAppInfo.hpp"
#include "Models/AppLibrary/ApplicationSearchAliasCodec.hpp"
#include "Platform/Workspace/RunningApplication.hpp"

#include <QList>
#include <QPointF>
#include <QUrl>

class QWidget;

#include <functional>
#include <optional>

namespace quaymark {

// The identifier every window-layout panel carries (its object name and the property of that
// name): clicks in such windows do not dismiss what is shown.
inline constexpr auto kWindowLayoutPanelIdentifier = "Quaymark.windowLayoutPanel";

// Whether the window is one of the window-layout panels (by its object name or the property).
bool isWindowLayoutPanelWindow(const QWidget* window);

// A palette panel under a point: its display and the point inside it (origin at the panel's
// top left, y down).
struct WindowLayoutPanelHit {
    quint32 displayID = 0;
    QPointF point;

    bool operator==(const WindowLayoutPanelHit&) const = default;
};

// The palette panels, one a display, as the controller drives them. Points are in screen
// coordinates (origin bottom left of the primary display, y up). Main thread.
class WindowLayoutPaletteSurface {
public:
    virtual ~WindowLayoutPaletteSurface() = default;
    virtual bool isVisible() const = 0;
    virtual void show(bool showsQuarters) = 0;
    virtual void hide() = 0;
    virtual std::optional<WindowLayoutPanelHit> hit(const QPointF& point) const = 0;
};

enum class WindowLayoutAssistMode { hidden, pill, list };

// What the user picked in the fill list: a running application, or an installed one to launch.
struct WindowLayoutFillChoice {
    std::optional<platform::RunningApplication> running;
    QUrl appURL;
};

// The offer to fill the other half: a pill that counts down, then a list. Main thread.
class WindowLayoutAssistSurface {
public:
    virtual ~WindowLayoutAssistSurface() = default;
    virtual WindowLayoutAssistMode mode() const = 0;
    virtual void showPill(const QPointF& center, std::function<void()> onExpand) = 0;
    virtual void showList(const QList<platform::RunningApplication>& running, const QList<LaunchpadAppInfo>& library,
                          const ApplicationSearchAliases& aliases, const QPointF& center,
                          std::function<void(const WindowLayoutFillChoice&)> onPick, std::function<void()> onClose) = 0;
    virtual void hide() = 0;
    virtual bool pillContains(const QPointF& point) const = 0;
    // The assist's panel is shown and its frame holds the point (pill or list).
    virtual bool contains(const QPointF& point) const = 0;
    // The pill's countdown, on the controller's clock (monotonic).
    virtual Duration deadline() const = 0;
    virtual void setDeadline(Duration deadline) = 0;
};

} // namespace quaymark
