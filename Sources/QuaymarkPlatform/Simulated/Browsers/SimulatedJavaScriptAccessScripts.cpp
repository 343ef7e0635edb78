// The simulated answer of browsers to the JavaScript-from-Apple-Events probe: "0" when a page
// script sent to the first tab of the first window is declined, "1" otherwise.

#include "Simulated/Browsers/SimulatedChromiumScriptSupport.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

namespace quaymark::platform {

namespace simulated_javascript_access_detail {

ScriptResult probe(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = SimulatedChromiumScriptSupport::runningChromium(desktop, request);
    // Not running, no window or no tab: no page script is sent.
    if (!app || app->browserWindows.isEmpty() || app->browserWindows.first().tabs.isEmpty())
        return SimulatedChromiumScriptSupport::printed(QStringLiteral("1"));
    return SimulatedChromiumScriptSupport::printed(app->allowsJavaScriptFromAppleEvents ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace simulated_javascript_access_detail

void registerJavaScriptAccessScriptOperations(SimulatedScriptRunner& runner)
{
    runner.registerOperation(ScriptOperation::browserJavaScriptProbe, &simulated_javascript_access_detail::probe);
}

} // namespace quaymark::platform
