#pragma once

#include "Models/Permissions/ScreenRecordingEffectiveState.hpp"
#include "Views/TabPreviews/PreviewPermissionBar.hpp"

#include <functional>

namespace quaymark {

class PermissionFlowCoordinator;

// The bar that asks for the Screen Recording permission while pictures cannot be taken:
// "Show Window Contents" (or "Restart Quaymark" when the grant waits for a restart). A press
// hands `onGranted` to the caller's request function, which runs it once the permission is there.
class ScreenshotPermissionBar final : public PreviewPermissionBar {
    Q_OBJECT
public:
    using Request = std::function<void(const QString& featureName, std::function<void()> onGranted)>;

    ScreenshotPermissionBar(ScreenRecordingEffectiveState state, double panelFontSize, bool isWindow,
                            std::function<void()> onGranted, Request request, QWidget* parent = nullptr);

    void setState(ScreenRecordingEffectiveState state, double panelFontSize);
    ScreenRecordingEffectiveState state() const { return m_state; }
    QString featureName() const;

    // The request through the permission flow: Screen Recording alone for the feature, run once
    // when it is in effect (at once when it already is), the permissions page opened on the
    // screen in use while it is not. A newer request replaces a pending one.
    static Request coordinatorRequest(PermissionFlowCoordinator* coordinator);

private:
    ScreenRecordingEffectiveState m_state;
    bool m_isWindow = true;
    std::function<void()> m_onGranted;
    Request m_request;
};

} // namespace quaymark
