#include "Views/MainPanel/PanelPreviewRuntimes.hpp"

namespace quaymark {

namespace PanelPreviewRules {

bool tabPreviewsWanted(const PanelPreviewConditions& c)
{
    return c.showRunningApps && c.panelShowing && c.browserTabPreviewEnabled && c.browserModuleEnabled;
}

bool windowPreviewsWanted(const PanelPreviewConditions& c)
{
    return c.panelShowing && c.windowPreviewEnabled && c.showRunningApps;
}

TabPreviewRuntimeCondition tabPreviewCondition(const PanelPreviewConditions& c)
{
    if (tabPreviewsWanted(c))
        return TabPreviewRuntimeCondition::active;
    if (c.browserTabPreviewEnabled && c.browserModuleEnabled)
        return TabPreviewRuntimeCondition::parked;
    return TabPreviewRuntimeCondition::shutDown;
}

} // namespace PanelPreviewRules

PanelPreviewRuntimes::PanelPreviewRuntimes(PanelPreviewRuntimeSeam& seam, Inputs inputs, QObject* parent)
    : QObject(parent)
    , m_seam(seam)
    , m_inputs(std::move(inputs))
{
    m_seen = m_inputs.conditions();
}

void PanelPreviewRuntimes::syncBrowserTabPreviewRuntime()
{
    const PanelPreviewConditions conditions = m_inputs.conditions();
    m_lastCondition = PanelPreviewRules::tabPreviewCondition(conditions);
    switch (m_lastCondition) {
    case TabPreviewRuntimeCondition::active:
        if (!m_seam.tabPreviewDrawerHasWindow())
            m_seam.makeTabPreviewDrawerWindow();
        m_seam.openTabPreviewSession();
        m_seam.startTabPreviewRecorder();
        m_seam.feedTabPreviewTargets();
        break;
    case TabPreviewRuntimeCondition::parked:
        m_seam.closeTabPreviewWithMainPanel();
        break;
    case TabPreviewRuntimeCondition::shutDown:
        m_seam.closeTabPreviewDrawer();
        m_seam.closeTabPreviewSession();
        m_seam.stopTabPreviewRecorder(false);
        break;
    }
}

void PanelPreviewRuntimes::startWindowPreviewIfNeeded()
{
    if (PanelPreviewRules::windowPreviewsWanted(m_inputs.conditions()))
        m_seam.openWindowPreview(m_inputs.runningApps ? m_inputs.runningApps() : QList<RunningAppInfo>{});
}

void PanelPreviewRuntimes::browserTabSnapshotRevisionChanged()
{
    // Feeds a running runtime; never starts, parks or stops it.
    if (PanelPreviewRules::tabPreviewsWanted(m_inputs.conditions()))
        m_seam.feedTabPreviewTargets();
}

void PanelPreviewRuntimes::settingsMayHaveChanged()
{
    const PanelPreviewConditions now = m_inputs.conditions();
    const PanelPreviewConditions before = m_seen;
    m_seen = now;
    if (!m_inserted)
        return;
    // In the handlers' order: the module, tab previews, running applications, window previews.
    if (now.browserModuleEnabled != before.browserModuleEnabled)
        syncBrowserTabPreviewRuntime();
    if (now.browserTabPreviewEnabled != before.browserTabPreviewEnabled)
        syncBrowserTabPreviewRuntime();
    if (now.showRunningApps != before.showRunningApps)
        syncBrowserTabPreviewRuntime();
    if (now.windowPreviewEnabled != before.windowPreviewEnabled) {
        // Switched off, the lifecycle's content goes away; switched on, it is put in place.
        if (now.windowPreviewEnabled)
            windowPreviewShown();
        else
            m_seam.disableWindowPreview();
    }
}

void PanelPreviewRuntimes::contentInserted()
{
    if (m_inserted)
        return;
    m_inserted = true;
    m_seen = m_inputs.conditions();
    if (m_seen.windowPreviewEnabled)
        windowPreviewShown();
    syncBrowserTabPreviewRuntime();
}

void PanelPreviewRuntimes::contentRemoved()
{
    if (!m_inserted)
        return;
    m_inserted = false;
    if (m_inputs.conditions().windowPreviewEnabled)
        m_seam.disableWindowPreview();
    m_seam.closeTabPreviewWithMainPanel();
    m_lastCondition = TabPreviewRuntimeCondition::parked;
}

void PanelPreviewRuntimes::panelDidShow()
{
    if (!m_inserted)
        return;
    if (m_inputs.conditions().windowPreviewEnabled)
        windowPreviewShown();
    syncBrowserTabPreviewRuntime();
}

void PanelPreviewRuntimes::panelDidHide()
{
    if (!m_inserted)
        return;
    // Hiding closes the window previews whether they are enabled or not.
    windowPreviewHidden();
    m_seam.closeTabPreviewWithMainPanel();
    m_lastCondition = TabPreviewRuntimeCondition::parked;
}

void PanelPreviewRuntimes::windowPreviewShown()
{
    startWindowPreviewIfNeeded();
}

void PanelPreviewRuntimes::windowPreviewHidden()
{
    m_seam.closeWindowPreviewDrawer(false);
    m_seam.closeWindowPreviewSession();
}

} // namespace quaymark
