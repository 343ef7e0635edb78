#include "Views/TabPreviews/ScreenshotPermissionBar.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QPointer>

namespace quaymark {

namespace {
QString screenshotBarTitle(ScreenRecordingEffectiveState state)
{
    return state == ScreenRecordingEffectiveState::needsRestart
               ? QuaymarkL10n::string(QStringLiteral("permission.restart"), QStringLiteral("Restart Quaymark"))
               : QuaymarkL10n::string(QStringLiteral("permission.screenshot.window"), QStringLiteral("Show Window Contents"));
}
} // namespace

ScreenshotPermissionBar::ScreenshotPermissionBar(ScreenRecordingEffectiveState state, double panelFontSize, bool isWindow,
                                                 std::function<void()> onGranted, Request request, QWidget* parent)
    : PreviewPermissionBar(screenshotBarTitle(state), panelFontSize, {}, parent)
    , m_state(state)
    , m_isWindow(isWindow)
    , m_onGranted(std::move(onGranted))
    , m_request(std::move(request))
{
    setObjectName(QStringLiteral("screenshotPermissionBar"));
    setAction([this] {
        if (m_request)
            m_request(featureName(), m_onGranted);
    });
}

void ScreenshotPermissionBar::setState(ScreenRecordingEffectiveState state, double panelFontSize)
{
    m_state = state;
    setContent(screenshotBarTitle(state), panelFontSize);
}

QString ScreenshotPermissionBar::featureName() const
{
    return m_isWindow ? QuaymarkL10n::string(QStringLiteral("feature.windowPreviews"), QStringLiteral("Window Previews"))
                      : QuaymarkL10n::string(QStringLiteral("feature.browserTabPreviews"), QStringLiteral("Browser Tab Previews"));
}

ScreenshotPermissionBar::Request ScreenshotPermissionBar::coordinatorRequest(PermissionFlowCoordinator* coordinator)
{
    return [flow = QPointer<PermissionFlowCoordinator>(coordinator)](const QString& featureName, std::function<void()> onGranted) {
        if (!flow)
            return;
        PermissionActionRequest request;
        request.featureName = featureName;
        request.permissions = {QuaymarkPermission::screenRecording()};
        request.resumePolicy = PermissionResumePolicy::automaticOnce;
        request.presentationContext = QuaymarkWindowStyle::currentContext();
        request.isStillValid = [] { return true; };
        request.onBlocked = [] {};
        request.action = std::move(onGranted);
        flow->setPendingRequest(std::move(request));
        flow->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
    };
}

} // namespace quaymark
