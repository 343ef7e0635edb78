// What the Dia tab service runs on by default: scripts through the platform's script runner
// (the interpreter as a child process, both pipes read while it runs, a time-out that
// terminates, kills and reaps), activation through the workspace, and Dia's own window ids from
// Accessibility.

#include "Services/Browsers/Dia/DiaTabsService.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/ScriptRunner.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Accessibility/AccessibilityWindowIDResolver.hpp"

#include <qcoro/qcorotask.h>

namespace quaymark {

namespace {
// Dia names its browser windows "bigBrowserWindow_<its window id>" in Accessibility.
const QString diaWindowIdentifierPrefix = QStringLiteral("bigBrowserWindow_");
constexpr Duration diaAccessibilityMessagingTimeout = Duration(200);
} // namespace

DiaTabsService::ScriptRunnerFunction DiaTabsService::runnerOver(std::shared_ptr<platform::ScriptRunner> runner,
                                                                platform::ScriptLanguage language)
{
    return [runner = std::move(runner), language](const DiaScript& script, Duration timeout) -> std::optional<DiaProcessResult> {
        if (!runner)
            return std::nullopt;
        platform::ScriptRequest request{bundleIdentifier, language, script.source, script.operation, script.parameters, timeout};
        const platform::ScriptResult result = QCoro::waitFor(runner->run(std::move(request)));
        if (!result)
            return std::nullopt;
        return DiaProcessResult{result->toUtf8()};
    };
}

DiaTabsService::ProcessActivator DiaTabsService::activatorOver(std::shared_ptr<platform::Workspace> workspace)
{
    return [workspace = std::move(workspace)](qint32 ownerPID) {
        // A process that has ended is not in the workspace any more: nothing to bring forward.
        if (workspace && workspace->application(ownerPID))
            workspace->activate(ownerPID, platform::ActivationOption::AllWindows);
    };
}

QHash<QString, quint32> DiaTabsService::accessibilitySystemWindowIDs(platform::Accessibility& accessibility,
                                                                    qint32 ownerPID)
{
    QHash<QString, quint32> map;
    if (!accessibility.isProcessTrusted())
        return map;
    const platform::AccessibilityElement application = accessibility.applicationElement(ownerPID);
    (void)accessibility.setMessagingTimeout(application, diaAccessibilityMessagingTimeout);
    const auto windows = accessibility.copyAttribute(application, QStringLiteral("AXWindows"));
    if (!windows)
        return map;
    const auto elements = windows->toElements();
    if (!elements)
        return map;
    for (const platform::AccessibilityElement& window : *elements) {
        (void)accessibility.setMessagingTimeout(window, diaAccessibilityMessagingTimeout);
        const auto identifier = accessibility.copyAttribute(window, QStringLiteral("AXIdentifier"));
        const std::optional<QString> text = identifier ? identifier->toString() : std::nullopt;
        if (!text || !text->startsWith(diaWindowIdentifierPrefix))
            continue;
        const QString key = text->mid(diaWindowIdentifierPrefix.size());
        if (key.isEmpty())
            continue;
        const std::optional<quint32> number = AccessibilityWindowIDResolver::id(accessibility, window);
        if (!number)
            continue;
        map.insert(key, *number);
    }
    return map;
}

} // namespace quaymark
