#pragma once

// The program started on the demo desktop over a temporary home, its hover drawers at hand.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Views/QuaymarkMainMenu.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quaymark {

class FinderDrawerStartupFixture : public DemoDesktopStartup {
protected:
    // Runs with HOME set to the temporary home, before the program starts: a test's files go there.
    virtual void prepareHome() {}
    // What the program's main adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}

    void SetUp() override
    {
        m_previousHome.emplace("HOME");
        qputenv("HOME", home.path().toUtf8());
        prepareHome();
        if (HasFatalFailure())
            return;
        loadDemoDesktop();
        beforeDelegate();
        startDelegate();
        ASSERT_NE(delegate->mainPanel(), nullptr);
        drawers = delegate->mainPanel()->hoverDrawers();
        ASSERT_NE(drawers, nullptr);
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        FinderDrawerPreload::folders.clear();
        m_previousHome.reset();
    }
    void settle()
    {
        scheduler.advance(Duration(0));
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // "Show Files" from the panel's menu, as the user chooses it.
    void showFiles()
    {
        std::unique_ptr<QMenu> menu(QuaymarkMainMenu::shared().make(true));
        QAction* showFiles = menu->findChild<QAction*>(QStringLiteral("showFiles"));
        ASSERT_NE(showFiles, nullptr);
        showFiles->trigger();
        QCoreApplication::processEvents();
        settle();
    }

    QTemporaryDir home;
    HoverDrawerInstances* drawers = nullptr;

private:
    std::optional<quaymark::testing::ScopedEnvironmentVariable> m_previousHome;
};

} // namespace quaymark
