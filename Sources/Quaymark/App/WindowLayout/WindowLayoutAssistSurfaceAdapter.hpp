#pragma once

#include "Services/WindowLayout/WindowLayoutSurfaces.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssist.hpp"

#include <QPointer>

#include <memory>

namespace quaymark {


namespace platform {
class Displays;
}

// The controller's view of the fill offer: screen coordinates (origin bottom left of the primary
// display, y up) turned into the panel's global Qt coordinates and back.
class WindowLayoutAssistSurfaceAdapter final : public WindowLayoutAssistSurface {
public:
    WindowLayoutAssistSurfaceAdapter(WindowLayoutAssist& assist, std::shared_ptr<platform::Displays> displays);

    WindowLayoutAssistMode mode() const override;
    void showPill(const QPointF& center, std::function<void()> onExpand) override;
    void showList(const QList<platform::RunningApplication>& running, const QList<LaunchpadAppInfo>& library,
                  const ApplicationSearchAliases& aliases, const QPointF& center,
                  std::function<void(const WindowLayoutFillChoice&)> onPick, std::function<void()> onClose) override;
    void hide() override;
    bool pillContains(const QPointF& point) const override;
    bool contains(const QPointF& point) const override;
    Duration deadline() const override;
    void setDeadline(Duration deadline) override;

private:
    QPointF toPanelPoint(const QPointF& point) const;

    QPointer<WindowLayoutAssist> m_assist; // it may go first, with the delegate's children
    std::shared_ptr<platform::Displays> m_displays;
};

} // namespace quaymark
