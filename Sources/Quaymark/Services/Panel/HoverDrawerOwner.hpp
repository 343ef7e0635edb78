#pragma once

#include "Services/Panel/HoverDrawerController.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace quaymark {

class DrawerHoverCoordinator;
class QuaymarkConfigurationStore;

// What every drawer owner is built from.
struct HoverDrawerOwnerEnvironment {
    PanelController* panel = nullptr;
    HoverDrawerWindowFactory makeWindow;
    NotificationCenter* notifications = nullptr; // nullptr: the shared one
    QuaymarkConfigurationStore* configuration = nullptr; // nullptr: the shared one
    std::function<QPointF()> mouseLocation;      // empty: the panel's displays
    // Where each drawer registers its transit test (none: nowhere).
    DrawerHoverCoordinator* hoverCoordinator = nullptr;
    // Command-comma in a drawer: the settings window (the application drawer's own entry).
    std::function<void()> openSettings;
    std::function<void()> openSettingsFromApplicationDrawer;
};

// Owns one drawer: its controller, built from the drawer's fixed configuration, and the host view
// its content goes into. The panel closes the drawer itself (not as a companion). Main thread.
class HoverDrawerOwner : public QObject {
    Q_OBJECT
public:
    // Values every drawer shares.
    static HoverDrawerController::Configuration commonConfiguration();
    // The shared values of the 780-wide quick drawers that follow the panel's height (application,
    // settings) and of the 260-wide preview drawers placed by their owners (window, tab previews).
    static HoverDrawerController::Configuration quickConfiguration();
    static HoverDrawerController::Configuration anchoredPreviewConfiguration();

    HoverDrawerController& drawer() { return *m_drawer; }
    const HoverDrawerController& drawer() const { return *m_drawer; }
    QString drawerID() const { return m_drawer->configuration().drawerID; }
    // The view the drawer's content goes into (none while the drawer has no window).
    QWidget* contentHost() const { return m_contentHost; }

    bool isVisible() const { return m_drawer->isVisible(); }
    void hidePanel(bool postsCloseNotification, bool animated) { m_drawer->hidePanel(postsCloseNotification, animated); }

protected:
    // Replaces the transit test registered for the drawer (the default: its keep-open test).
    void registerTransitTest(std::function<bool(QPointF)> test);
    // A new window's content host was made (each window gets a fresh one); an owner may fill it.
    virtual void contentHostCreated(QWidget* host) { (void)host; }
    // Puts the content into the host, edge to edge.
    static void fillContentHost(QWidget* host, QWidget* content);

    HoverDrawerOwner(HoverDrawerController::Configuration configuration, const HoverDrawerOwnerEnvironment& environment,
                     QObject* parent);
    ~HoverDrawerOwner() override;

private:
    std::unique_ptr<HoverDrawerController> m_drawer;
    QPointer<DrawerHoverCoordinator> m_hoverCoordinator;
    QPointer<QWidget> m_contentHost;
};

} // namespace quaymark
