#include "App/Panel/PanelPreviewRuntimeDrivers.hpp"

#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"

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

void PanelPreviewRuntimeDrivers::hoverBrowserTab(const BrowserTabPreviewTarget& target, bool isHovering,
                                                 const std::optional<QRectF>& rowFrame)
{
    if (m_tabs)
        m_tabs->hover(target, isHovering, rowFrame);
}

void PanelPreviewRuntimeDrivers::hoverConversation(const ConversationPreview& conversation, bool isHovering,
                                                   const std::optional<QRectF>& rowFrame)
{
    if (m_tabs)
        m_tabs->hover(conversation, isHovering, rowFrame);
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
    // The drawer's window is built before the first hover; the session opens with the list.
    if (m_windows)
        m_windows->open(apps);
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
        m_windows->disable();
}

bool PanelPreviewRuntimeDrivers::hoverWindowPreview(const RunningAppInfo& app, bool isHovering, const QRectF& iconFrame,
                                                    const HorizontalAppHoverPresentation& presentation)
{
    if (!m_windows || !m_windows->session())
        return false;
    m_windows->hover(app, isHovering, iconFrame, presentation.titleProvider, presentation.actionsProvider,
                     presentation.menuProvider);
    return true;
}

} // namespace quaymark
