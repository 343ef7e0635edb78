#pragma once

#include "Views/MainPanel/PanelPreviewRuntimes.hpp"

#include <QObject>
#include <QPointer>

#include <functional>

namespace quaymark {

class BrowserTabPreviewDrawerController;
class HoverDrawerInstances;
class WindowPreviewDrawerController;

// The preview rules' calls on the program's two preview drawers. A hovered tab or conversation row
// goes to the tab-preview drawer's controller, which opens after its dwell; the rules' session and
// recorder calls wait for the tab-preview views: until they are installed in the hooks below,
// those calls are left out. The window previews go to their drawer's controller, which drives its
// session. A drawer already gone is left alone.
class PanelPreviewRuntimeDrivers final : public QObject, public PanelPreviewRuntimeSeam {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(bool open)> setTabPreviewSessionOpen;
        std::function<void()> startTabPreviewRecorder;
        std::function<void(bool clearCache)> stopTabPreviewRecorder;
        std::function<void()> parkTabPreviewRecorder;
        std::function<void()> feedTabPreviewTargets;
    };

    explicit PanelPreviewRuntimeDrivers(HoverDrawerInstances& drawers, QObject* parent = nullptr);

    Hooks hooks;

    bool tabPreviewDrawerHasWindow() const override;
    void makeTabPreviewDrawerWindow() override;
    void openTabPreviewSession() override;
    void startTabPreviewRecorder() override;
    void feedTabPreviewTargets() override;
    void closeTabPreviewDrawer() override;
    void closeTabPreviewSession() override;
    void stopTabPreviewRecorder(bool clearCache) override;
    void closeTabPreviewWithMainPanel() override;
    void hoverBrowserTab(const BrowserTabPreviewTarget& target, bool isHovering,
                         const std::optional<QRectF>& rowFrame) override;
    void hoverConversation(const ConversationPreview& conversation, bool isHovering,
                           const std::optional<QRectF>& rowFrame) override;

    void openWindowPreview(const QList<RunningAppInfo>& apps) override;
    void closeWindowPreviewDrawer(bool immediately) override;
    void closeWindowPreviewSession() override;
    void disableWindowPreview() override;
    bool hoverWindowPreview(const RunningAppInfo& app, bool isHovering, const QRectF& iconFrame,
                            const HorizontalAppHoverPresentation& presentation) override;

private:
    QPointer<BrowserTabPreviewDrawerController> m_tabs;
    QPointer<WindowPreviewDrawerController> m_windows;
};

} // namespace quaymark
