#pragma once

#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/Finder/FinderDrawerDefaultAppService.hpp"
#include "Services/Finder/FinderDrawerMetadataService.hpp"
#include "Services/Panel/PanelHoverDrawers.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/Trash/TrashDrawerController.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"

#include <QList>

namespace quaymark {

// The program's six drawers, each made by its owner with its fixed configuration, handed to the
// main panel, which puts them away and hands over to them. Main thread.
class HoverDrawerInstances final : public PanelHoverDrawers {
public:
    explicit HoverDrawerInstances(const HoverDrawerOwnerEnvironment& environment);
    ~HoverDrawerInstances() override;

    ApplicationDrawerController& application() { return m_application; }
    BrowserTabPreviewDrawerController& browserTabPreview() { return m_browserTabPreview; }
    FinderDrawerController& finder() { return m_finder; }
    // The inspector's metadata snapshots, whose default applications are the desktop's own.
    FinderDrawerMetadataService& finderMetadata() { return m_finderMetadata; }
    FinderDrawerDefaultAppService& finderDefaultApps() { return *m_finderDefaultApps; }
    SettingsDrawerController& settings() { return m_settings; }
    TrashDrawerController& trash() { return m_trash; }
    WindowPreviewDrawerController& windowPreview() { return m_windowPreview; }
    // In the table's order: application, browser-tab preview, Finder, settings, trash, window preview.
    QList<HoverDrawerOwner*> owners();
    HoverDrawerOwner* owner(const QString& drawerID);

    // PanelHoverDrawers
    bool isApplicationDrawerVisible() const override { return m_application.isVisible(); }
    std::optional<QRectF> applicationDrawerFrame() const override;
    void setApplicationDrawerGesturePinnedOpen(bool pinned) override { m_application.setGesturePinnedOpen(pinned); }
    void showApplicationDrawerFromGesture(const QPointF& anchor) override { m_application.showPinnedForGesture(anchor); }
    void hideApplicationDrawer(bool postsCloseNotification) override { m_application.hidePanel(postsCloseNotification); }
    void closeApplicationDrawerWithPanel() override { m_application.closeWithMainPanel(); }
    bool isApplicationDrawerSettingsPreviewActive() const override { return m_application.isSettingsPreviewActive(); }
    void endApplicationDrawerSettingsPreview() override { m_application.endSettingsPreview(); }
    void showApplicationDrawerForSettingsPreview(const QPointF& anchor) override
    {
        m_application.showForSettingsPreview(anchor);
    }
    void closeFinderDrawer() override { m_finder.close(); }
    void closeFinderDrawerWithPanel(const QPointF& pointer) override { m_finder.closeWithMainPanel(pointer); }
    void hideSettingsDrawer() override { m_settings.hidePanel(true, true); }
    void pauseAndHideTrashDrawer() override { m_trash.pauseAndHide(); }
    void closeWindowPreviewDrawer(bool immediately) override { m_windowPreview.closeDrawer(immediately); }
    void closeWindowPreviewSession() override;
    void cancelTabPreviewHoverAndClose() override { m_browserTabPreview.closeDrawer(); }
    void closeTabPreviewWithPanel() override { m_browserTabPreview.closeWithMainPanel(); }
    bool hasKeyDrawer() const override;

private:
    PanelController& m_panel;
    ApplicationDrawerController m_application;
    BrowserTabPreviewDrawerController m_browserTabPreview;
    FinderDrawerController m_finder;
    FinderDrawerMetadataService m_finderMetadata;
    std::shared_ptr<FinderDrawerDefaultAppService> m_finderDefaultApps;
    SettingsDrawerController m_settings;
    TrashDrawerController m_trash;
    WindowPreviewDrawerController m_windowPreview;
};

} // namespace quaymark
