#include "App/PanelPreviewRuntimeDrivers.hpp"

#include "Services/HoverDrawerInstances.hpp"

namespace quaymark {

PanelPreviewRuntimeDrivers::PanelPreviewRuntimeDrivers(HoverDrawerInstances& drawers, QObject* parent)
    : QObject(parent)
    , m_tabs(&drawers.browserTabPreview())
    , m_windows(&drawers.windowPreview())
{
}

bool PanelPreviewRuntimeDrivers::tabPreviewDrawerHasWindow() const
{
    return m_tabs && m_tabs->drawer().panel();
}

void PanelPreviewRuntimeDrivers::makeTabPreviewDrawerWindow()
{
    if (m_tabs)
        m_tabs->drawer().makePanelIfNeeded();
}

void PanelPreviewRuntimeDrivers::openTabPreviewSession()
{
    if (hooks.setTabPreviewSessionOpen)
        hooks.setTabPreviewSessionOpen(true);
}

void PanelPreviewRuntimeDrivers::startTabPreviewRecorder()
{
    if (hooks.startTabPreviewRecorder)
        hooks.startTabPreviewRecorder();
}

void PanelPreviewRuntimeDrivers::feedTabPreviewTargets()
{
    if (hooks.feedTabPreviewTargets)
        hooks.feedTabPreviewTargets();
}

void PanelPreviewRuntimeDrivers::closeTabPreviewDrawer()
{
    if (m_tabs)
        m_tabs->closeDrawer();
}

void PanelPreviewRuntimeDrivers::closeTabPreviewSession()
{
    if (hooks.setTabPreviewSessionOpen)
        hooks.setTabPreviewSessionOpen(false);
}

void PanelPreviewRuntimeDrivers::stopTabPreviewRecorder(bool clearCache)
{
    if (hooks.stopTabPreviewRecorder)
        hooks.stopTabPreviewRecorder(clearCache);
}

void PanelPreviewRuntimeDrivers::closeTabPreviewWithMainPanel()
{
    if (m_tabs)
        m_tabs->closeWithMainPanel();
    if (hooks.setTabPreviewSessionOpen)
        hooks.setTabPreviewSessionOpen(false);
    if (hooks.parkTabPreviewRecorder)
        hooks.parkTabPreviewRecorder();
}

void PanelPreviewRuntimeDrivers::openWindowPreview(const QList<RunningAppInfo>& apps)
{
    if (hooks.openWindowPreviewSession)
        hooks.openWindowPreviewSession(apps);
}

void PanelPreviewRuntimeDrivers::closeWindowPreviewDrawer(bool immediately)
{
    if (m_windows)
        m_windows->closeDrawer(immediately);
}

void PanelPreviewRuntimeDrivers::closeWindowPreviewSession()
{
    if (m_windows)
        m_windows->closeSession();
}

void PanelPreviewRuntimeDrivers::disableWindowPreview()
{
    if (m_windows)
        m_windows->closeDrawer(false);
    if (hooks.disableWindowPreviewSession)
        hooks.disableWindowPreviewSession();
}

} // namespace quaymark
