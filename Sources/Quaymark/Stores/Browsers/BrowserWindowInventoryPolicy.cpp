#include "Stores/Browsers/BrowserWindowInventoryPolicy.hpp"

#include <utility>

namespace quaymark {

bool BrowserWindowPresentationPolicy::needsUpdate(const QList<WindowInfo>& current, const QList<WindowInfo>& scanned)
{
    if (current.size() != scanned.size())
        return true;
    for (qsizetype i = 0; i < current.size(); ++i)
        if (current[i].ownerPID != scanned[i].ownerPID || current[i].id != scanned[i].id)
            return true;
    for (qsizetype i = 0; i < current.size(); ++i)
        if (current[i].title != scanned[i].title)
            return true;
    return false;
}

namespace BrowserProgramClassification {

bool isConversationApp(const std::optional<QString>& bundleIdentifier)
{
    static const QStringList identifiers{QStringLiteral("com.openai.dived"), QStringLiteral("com.anthropic.claudefordesktop"),
                                         QStringLiteral("com.tencent.workbuddy.mac"), QStringLiteral("com.deepseek.dsh")};
    return bundleIdentifier && identifiers.contains(*bundleIdentifier);
}

bool isTrackedBrowserApp(const RunningAppInfo& app,
                         const std::function<bool(const std::optional<QString>&, const std::optional<QUrl>&)>& allowsVerticalList)
{
    if (!app.isRunning)
        return false;
    if (app.bundleIdentifier == QStringLiteral("com.apple.finder"))
        return false;
    if (!allowsVerticalList(app.bundleIdentifier, app.bundleURL))
        return false;
    return !isConversationApp(app.bundleIdentifier);
}

QList<BrowserProgramDescriptor> browserProgramDescriptors(const QList<RunningAppInfo>& apps, const ProgramKindLookup& kind,
                                                          const ChromiumLookup& chromium)
{
    QList<BrowserProgramDescriptor> result;
    for (const auto& app : apps) {
        if (!app.isRunning)
            continue;
        const bool isChromium = app.bundleURL && chromium(*app.bundleURL).value_or(false);
        const auto programKind = kind(app.bundleIdentifier, isChromium);
        if (!programKind)
            continue;
        result.append({app.id, app.pid, app.name, app.bundleIdentifier, *programKind});
    }
    return result;
}

} // namespace BrowserProgramClassification

bool BrowserWindowInventoryRefreshGate::guardsHold(const Inputs& inputs)
{
    if (inputs.isDragActive)
        return true;
    if (inputs.secondsSinceScroll < kScrollQuietSeconds)
        return true;
    return !inputs.isPanelShown && !(inputs.browserTabPreviewEnabled && inputs.browserModuleEnabled);
}

BrowserWindowInventoryRefreshGate::Decision BrowserWindowInventoryRefreshGate::request(const Inputs& inputs,
                                                                                      const std::function<bool()>& hasTargets)
{
    if (guardsHold(inputs))
        return Decision::heldBack;
    if (inputs.isRefreshingAccessibilityTabs) {
        m_needsRefreshAfterAccessibilityTabs = true;
        return Decision::deferredUntilAccessibilityTabs;
    }
    if (m_refresh.isRunning()) {
        m_refresh.request(true); // remembered as one more scan
        return Decision::deferredUntilCurrentRun;
    }
    if (!hasTargets())
        return Decision::noTargets;
    if (!inputs.isAccessibilityTrusted)
        return Decision::refreshProgramAccess;
    m_owedAfterFinish = false;
    m_refresh.request(true);
    return Decision::startScan;
}

bool BrowserWindowInventoryRefreshGate::finish(qint64 generation)
{
    if (generation < 0 || !m_refresh.isCurrent(quint64(generation)))
        return false;
    m_owedAfterFinish = m_refresh.finish(quint64(generation)) || m_owedAfterFinish;
    return true;
}

} // namespace quaymark
