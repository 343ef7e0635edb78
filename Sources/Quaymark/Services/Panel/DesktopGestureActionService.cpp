#include "Services/Panel/DesktopGestureActionService.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Platform/Workspace/ShowDesktop.hpp"

namespace quaymark {

void DesktopGestureActionService::showDesktop(platform::ShowDesktop* desktop)
{
    if (!desktop) {
        QuaymarkDiagnostics::error(QStringLiteral("show_desktop_unavailable reason=no_backend"));
        return;
    }
    const bool showing = !desktop->isShowingDesktop();
    if (auto result = desktop->setShowingDesktop(showing); !result) {
        QuaymarkDiagnostics::error(QStringLiteral("show_desktop_failed error=\"%1\"").arg(result.error()));
        return;
    }
    QuaymarkDiagnostics::debug(QStringLiteral("show_desktop showing=%1").arg(showing ? QStringLiteral("true") : QStringLiteral("false")));
}

} // namespace quaymark
