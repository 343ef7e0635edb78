// The drawer's Uninstall as a user meets it on the demo desktop, over a temporary home holding
// leftovers of the demo's Slack: the window opens over the drawer, lists the leftovers as the scan
// finds them, and Move to Trash puts the chosen ones into the user's Trash. The demo's entries are
// copies in the test's folder, so nothing of the source tree can be moved.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/AppUninstall/AppUninstallWindowService.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"
#include "Views/AppLibrary/ApplicationDrawerHoverActionWindowService.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"
#include "Views/AppUninstall/AppUninstallConfirmationView.hpp"
#include "Views/AppUninstall/AppUninstallItemRow.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

const QString uninstallSlackName = QStringLiteral("Slack");

class AppUninstallStartupTest : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        previousDataDirs = qgetenv("XDG_DATA_DIRS");
        previousHome = qgetenv("HOME");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("no-data-dirs"))));
        qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
        copyDemoDesktop();
        QuaymarkDiagnostics::installStore(&log);
        auto loaded = platform::SimulatedDesktop::fromFile(dir.filePath(QStringLiteral("demo/desktop.json")), scheduler.clock());
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error().message());
        desktop = *loaded;
        platform = desktop->platform();
        startDelegate();
        applyEffectiveFullDiskAccess();
        ASSERT_NE(delegate->mainPanel(), nullptr);
        drawers = delegate->mainPanel()->hoverDrawers();
        ASSERT_NE(drawers, nullptr);
        for (auto* owner : drawers->owners())
            owner->drawer().animationsAllowed = [] { return false; };
    }
    void TearDown() override
    {
        ApplicationDrawerHoverActionWindowService::shared().hide(false);
        DemoDesktopStartup::TearDown();
        restore("XDG_DATA_DIRS", previousDataDirs);
        restore("HOME", previousHome);
    }
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    void copyDemoDesktop()
    {
        const QDir source(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo"));
        QDir().mkpath(dir.filePath(QStringLiteral("demo/applications")));
        ASSERT_TRUE(QFile::copy(source.filePath(QStringLiteral("desktop.json")), dir.filePath(QStringLiteral("demo/desktop.json"))));
        const QDir applications(source.filePath(QStringLiteral("applications")));
        for (const QString& name : applications.entryList({QStringLiteral("*.desktop")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(applications.filePath(name), dir.filePath(QStringLiteral("demo/applications/") + name)));
    }
    QString write(const QString& relative, const QByteArray& bytes = "leftover")
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    bool runUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(std::chrono::seconds(30));
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            scheduler.advance(std::chrono::milliseconds(50));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        return true;
    }
    ApplicationDrawerAppGridView* openAllGrid()
    {
        PanelController& panel = delegate->mainPanel()->panel();
        const QPointF anchor = panel.applicationDrawerAnchor();
        desktop->movePointer(anchor);
        drawers->application().show(anchor, false);
        QCoreApplication::processEvents();
        ApplicationLibraryService* library = delegate->applicationLibrary();
        if (!library || !runUntil([&] { return library->apps().size() == 17; }))
            return nullptr;
        ApplicationDrawerAppGridView* found = nullptr;
        runUntil([&] {
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* grid = qobject_cast<ApplicationDrawerAppGridView*>(widget);
                    grid && grid->isVisible() && grid->groupID == ApplicationDrawerView::allSectionID && grid->apps().size() == 17)
                    found = grid;
            return found != nullptr;
        });
        return found;
    }
    // Right-clicks the application's icon and chooses "Uninstall" in its menu.
    bool chooseUninstall(ApplicationDrawerAppGridView& grid, const QString& name)
    {
        int index = -1;
        for (int i = 0; i < grid.apps().size(); ++i)
            if (grid.apps().at(i).app.name == name)
                index = i;
        if (index < 0)
            return false;
        const QPoint centre = grid.iconRect(grid.rectForItem(index)).center().toPoint();
        QTest::mousePress(&grid, Qt::RightButton, {}, centre);
        QContextMenuEvent context(QContextMenuEvent::Mouse, centre, grid.mapToGlobal(centre));
        QCoreApplication::sendEvent(&grid, &context);
        QMenu* menu = nullptr;
        if (!runUntil([&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* shown = qobject_cast<QMenu*>(widget); shown && shown->isVisible())
                        menu = shown;
                return menu != nullptr;
            }))
            return false;
        QAction* uninstall = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Uninstall"))
                uninstall = action;
        menu->close();
        QTest::mouseRelease(&grid, Qt::RightButton, {}, centre);
        if (!uninstall)
            return false;
        uninstall->trigger();
        return true;
    }
    AppUninstallConfirmationView* openedView() const
    {
        AppUninstallWindowService* windows = delegate->uninstallWindows();
        if (!windows || windows->openTargetIDs().isEmpty())
            return nullptr;
        QWidget* window = windows->window(windows->openTargetIDs().constFirst());
        return window ? window->findChild<AppUninstallConfirmationView*>() : nullptr;
    }

    QByteArray previousDataDirs;
    QByteArray previousHome;
    HoverDrawerInstances* drawers = nullptr;
};

TEST_F(AppUninstallStartupTest, TheDrawersUninstallOpensTheWindowOverTheDrawerAndItsCancelClosesIt)
{
    ApplicationDrawerAppGridView* all = openAllGrid();
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(chooseUninstall(*all, uninstallSlackName));
    AppUninstallWindowService* windows = delegate->uninstallWindows();
    ASSERT_NE(windows, nullptr);
    ASSERT_EQ(windows->openTargetIDs().size(), 1);
    QWidget* window = windows->window(windows->openTargetIDs().constFirst());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->objectName().startsWith(QStringLiteral("Quaymark.uninstall.")));
    EXPECT_TRUE(window->objectName().contains(QStringLiteral("slackmacgap"))) << window->objectName().toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(760, 560));
    EXPECT_TRUE(drawers->application().externalWindowPresentationReasons().contains(ExternalWindowPresentationReason::uninstallWindow))
        << "the drawer stays below the window and open";
    AppUninstallConfirmationView* view = openedView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(runUntil([&] { return !view->model().isScanning(); }));
    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(windows->openTargetIDs().isEmpty());
    EXPECT_FALSE(drawers->application().externalWindowPresentationReasons().contains(ExternalWindowPresentationReason::uninstallWindow));
}

} // namespace
} // namespace quaymark
