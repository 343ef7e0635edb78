#include "Services/MainPanel/HoverDrawerInstances.hpp"

#include <algorithm>
#include <array>

namespace quaymark {

HoverDrawerInstances::HoverDrawerInstances(const HoverDrawerOwnerEnvironment& environment)
    : m_panel(*environment.panel), m_application(environment), m_browserTabPreview(environment), m_finder(environment),
      m_finderDefaultApps(std::make_shared<FinderDrawerDefaultAppService>(FinderDrawerDefaultAppService::standard())),
      m_settings(environment), m_trash(environment), m_windowPreview(environment)
{
    m_panel.setHoverDrawers(this);
    // The inspector names a file's default application and offers to change it where it may.
    m_finderMetadata.setDefaultApplications(
        {[apps = m_finderDefaultApps](const QUrl& url) { return apps->defaultApplicationName(url); },
         [apps = m_finderDefaultApps](const QUrl& url) { return apps->canChangeDefaultApp(url); }});
    m_panel.gestureApplicationDrawerIsVisible = [this] { return m_application.isVisible(); };
    m_panel.endGestureApplicationDrawerSession = [this] { m_application.hidePanel(true); };
    m_panel.applicationDrawerFrame = [this] { return applicationDrawerFrame(); };
    // Before the window previews open, the other drawers make way.
    m_windowPreview.closeOtherDrawers = [this] {
        m_application.closeForDrawerSwitch();
        m_trash.pauseAndHide();
        m_finder.close();
        m_settings.hidePanel(true, true);
        m_browserTabPreview.closeDrawer();
    };
    m_windowPreview.isTileDrawerShowing = [this](const QRectF& iconFrame) {
        const std::array<const HoverDrawerOwner*, 4> fromTiles{&m_application, &m_finder, &m_settings, &m_trash};
        return std::any_of(fromTiles.begin(), fromTiles.end(), [&](const HoverDrawerOwner* owner) {
            const std::optional<QRectF> anchor = owner->drawer().anchorFrame();
            return owner->isVisible() && !owner->drawer().isClosing() && anchor && anchor->contains(iconFrame.center());
        });
    };
    // Before the Finder drawer opens, the drawers it replaces make way.
    m_finder.pauseAndHideTrashDrawer = [this] { m_trash.pauseAndHide(); };
    m_finder.closeApplicationDrawerForSwitch = [this] { m_application.closeForDrawerSwitch(); };
    m_finder.hideSettingsDrawer = [this] { m_settings.hidePanel(true, true); };
    m_finder.closeWindowPreviewDrawerImmediately = [this] { m_windowPreview.closeDrawer(true); };
    // Before the application drawer shows, the trash, Finder and settings drawers make way.
    m_application.pauseAndHideTrashDrawer = [this] { m_trash.pauseAndHide(); };
    m_application.closeFinderDrawer = [this] { m_finder.close(); };
    m_application.hideSettingsDrawer = [this] { m_settings.hidePanel(true, true); };
    // Before the Trash drawer opens, the other drawers make way; the Finder drawer hands it a
    // link's permission card.
    m_trash.closeOtherDrawers = [this] {
        m_application.closeForDrawerSwitch();
        m_finder.close();
        m_settings.hidePanel(true, true);
        m_windowPreview.closeDrawer(true);
        m_windowPreview.closeDrawer(false);
        m_browserTabPreview.closeDrawer();
    };
    m_finder.showTrashFinderPermission = [this](const QUrl& link) { m_trash.showFinderPermission(link); };
    m_browserTabPreview.closeOtherDrawers = [this] {
        m_application.closeForDrawerSwitch();
        m_trash.pauseAndHide();
        m_finder.close();
        m_settings.hidePanel(true, true);
        m_windowPreview.closeDrawer(false);
    };
}

HoverDrawerInstances::~HoverDrawerInstances()
{
    if (m_panel.hoverDrawers() == this)
        m_panel.setHoverDrawers(nullptr);
    m_panel.gestureApplicationDrawerIsVisible = nullptr;
    m_panel.endGestureApplicationDrawerSession = nullptr;
    m_panel.applicationDrawerFrame = nullptr;
}

QList<HoverDrawerOwner*> HoverDrawerInstances::owners()
{
    return {&m_application, &m_browserTabPreview, &m_finder, &m_settings, &m_trash, &m_windowPreview};
}

HoverDrawerOwner* HoverDrawerInstances::owner(const QString& drawerID)
{
    for (auto* owner : owners())
        if (owner->drawerID() == drawerID)
            return owner;
    return nullptr;
}

std::optional<QRectF> HoverDrawerInstances::applicationDrawerFrame() const
{
    if (!m_application.isVisible())
        return std::nullopt;
    return m_application.drawer().frame();
}

void HoverDrawerInstances::closeWindowPreviewSession()
{
    m_windowPreview.closeSession();
}

bool HoverDrawerInstances::hasKeyDrawer() const
{
    const std::array<const HoverDrawerOwner*, 6> all{&m_application, &m_browserTabPreview, &m_finder,
                                                     &m_settings,    &m_trash,             &m_windowPreview};
    return std::any_of(all.begin(), all.end(), [](const HoverDrawerOwner* owner) {
        const HoverDrawerWindow* window = owner->drawer().panel();
        return window && window->isOnScreen() && window->isKey();
    });
}

} // namespace quaymark
