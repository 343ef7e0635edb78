#pragma once

#include "Quaymark/App/AppLibrary/ApplicationDrawerStartup.hpp"

#include "Services/AppLibrary/Runtime/AppLockService.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeModel.hpp"
#include "Simulated/Workspace/SimulatedDesktopProcessRecords.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/AppLibrary/Pinning/DrawerLinkApp.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Menus/ActionMenu.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppListScrollView.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerSettings.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Support/ScriptedLocalAuthentication.hpp"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <QTimeZone>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

// The started program on the demo desktop with only the demo's entries, its drawers shown
// without animation.
class ApplicationDrawerContentStartupTest : public ApplicationDrawerStartup {
protected:
    void SetUp() override
    {
        keepOnlyDemoApplications();
        loadDemoDesktop();
        // The owner can be asked (the lock is offered); a case may make that impossible.
        platform.localAuthentication = owner;
        beforeDelegate();
        startDelegate();
        takeDrawers();
    }
    // The icon size a case chooses lives in the shared settings: the next case starts with the one before.
    void TearDown() override
    {
        ApplicationDrawerSettings().launchpadAppIconSize.setValue(iconSizeBefore);
        ApplicationDrawerStartup::TearDown();
    }
    // What the program's main adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}
    ApplicationDrawerView* openDrawer()
    {
        PanelController& panel = delegate->mainPanel()->panel();
        const QPointF anchor = panel.applicationDrawerAnchor();
        desktop->movePointer(anchor);
        ApplicationDrawerController& application = drawers->application();
        application.show(anchor, false);
        QCoreApplication::processEvents();
        if (!application.isPanelVisible() || !application.drawer().panel())
            return nullptr;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* view = qobject_cast<ApplicationDrawerView*>(widget); view && view->isVisible())
                return view;
        return nullptr;
    }
    // The grid widget of a section, once the document placed it.
    ApplicationDrawerAppGridView* grid(ApplicationDrawerView& view, const QString& sectionID) const
    {
        for (auto* candidate : view.findChildren<ApplicationDrawerAppGridView*>())
            if (candidate->groupID == sectionID && candidate->isVisible())
                return candidate;
        return nullptr;
    }
    // The All section's grid once it lists every application of the demo desktop; none if it never does.
    ApplicationDrawerAppGridView* filledAllGrid(ApplicationDrawerView& view)
    {
        ApplicationDrawerAppGridView* all = nullptr;
        const bool filled = runUntil([&] {
            all = grid(view, ApplicationDrawerView::allSectionID);
            return all && all->apps().size() == 17;
        });
        return filled ? all : nullptr;
    }
    static QStringList names(const QList<ApplicationDrawerGridApp>& cells)
    {
        QStringList names;
        for (const ApplicationDrawerGridApp& cell : cells)
            names << cell.app.name;
        return names;
    }

    const double iconSizeBefore = ApplicationDrawerSettings().launchpadAppIconSize.value();
    std::shared_ptr<quaymark::testing::ScriptedLocalAuthentication> owner =
        std::make_shared<quaymark::testing::ScriptedLocalAuthentication>();
};

} // namespace
} // namespace quaymark
