// Pinning as the running program does it on the demo desktop: an application pinned from the
// drawer appears in its pinned section, reusing the dock row's shortcut to it, the choice is saved
// in the configuration, and an application that quits becomes recently used.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/AppLibrary/Drawer/DrawerLinkApp.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"
#include "Support/Menus/ActionMenu.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

class ApplicationDrawerPinningStartupTest : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        // Only the demo's entries are read.
        savedDataDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("no-data-dirs"))));
        loadDemoDesktop();
        startDelegate();
        ASSERT_NE(delegate->mainPanel(), nullptr);
        ASSERT_NE(delegate->mainPanel()->hoverDrawers(), nullptr);
        for (auto* owner : delegate->mainPanel()->hoverDrawers()->owners())
            owner->drawer().animationsAllowed = [] { return false; };
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        if (savedDataDirs.isNull())
            qunsetenv("XDG_DATA_DIRS");
        else
            qputenv("XDG_DATA_DIRS", savedDataDirs);
    }
    bool waitFor(const std::function<bool()>& done)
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
    ApplicationDrawerView* shownDrawer()
    {
        ApplicationDrawerController& drawer = delegate->mainPanel()->hoverDrawers()->application();
        const QPointF anchor = delegate->mainPanel()->panel().applicationDrawerAnchor();
        desktop->movePointer(anchor);
        drawer.show(anchor, false);
        QCoreApplication::processEvents();
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* view = qobject_cast<ApplicationDrawerView*>(widget); view && view->isVisible())
                return view;
        return nullptr;
    }
    static QStringList pinnedNames(ApplicationDrawerView& view)
    {
        QStringList names;
        for (auto* grid : view.findChildren<ApplicationDrawerAppGridView*>())
            if (grid->groupID == ApplicationDrawerView::pinnedSectionID && grid->isVisible())
                for (const ApplicationDrawerGridApp& cell : grid->apps())
                    names << cell.app.name;
        return names;
    }
    std::optional<LaunchpadAppInfo> libraryApp(const QString& bundleIdentifier) const
    {
        for (const LaunchpadAppInfo& app : delegate->applicationLibrary()->apps())
            if (app.bundleIdentifier == bundleIdentifier)
                return app;
        return std::nullopt;
    }

    QByteArray savedDataDirs;
};

TEST_F(ApplicationDrawerPinningStartupTest, APinReusesTheDockShortcutShowsInThePinnedSectionAndIsSaved)
{
    AppState* state = delegate->appState();
    ASSERT_NE(state, nullptr);
    ApplicationDrawerView* view = shownDrawer();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitFor([&] { return delegate->applicationLibrary()->apps().size() == 17; }));
    const std::optional<LaunchpadAppInfo> calculator = libraryApp(QStringLiteral("com.apple.calculator"));
    ASSERT_TRUE(calculator);

    // The dock row has a shortcut to the calculator's entry already.
    AppSettings settings = state->settings();
    ShortcutItem dock;
    dock.id = QUuid::createUuid();
    dock.title = QStringLiteral("Sums");
    dock.value = calculator->appURL.toLocalFile();
    dock.kind = ShortcutKind::app;
    dock.symbolName = QStringLiteral("app.fill");
    settings.shortcuts.append(dock);
    state->setSettings(settings);
    const qsizetype shortcutCount = state->settings().shortcuts.size();
    EXPECT_TRUE(pinnedNames(*view).isEmpty());

    // The drawer's drop into its pinned section.
    ASSERT_TRUE(view->value().pinApp);
    view->value().pinApp(*calculator, std::nullopt);

    EXPECT_EQ(state->settings().shortcuts.size(), shortcutCount) << "the dock row's shortcut moved; none was added";
    EXPECT_TRUE(state->uncommonShortcutIDs().contains(dock.id));
    ASSERT_TRUE(waitFor([&] { return pinnedNames(*view) == QStringList{QStringLiteral("Sums")}; }))
        << "the pinned section shows the link";
    const QList<ApplicationDrawerSection>& sections = view->sections();
    ASSERT_FALSE(sections.isEmpty());
    EXPECT_EQ(sections.first().role, ApplicationDrawerSection::Role::pinned);
    EXPECT_EQ(sections.first().apps.first().id, DrawerLinkApp::linkID(dock.id));
    EXPECT_EQ(sections.first().apps.first().bundleIdentifier, calculator->bundleIdentifier) << "matched to its library entry";
    EXPECT_TRUE(configuration->configuration().uncommonShortcutIDs.contains(dock.id)) << "the placement is saved";
    const LaunchpadAppInfo link = sections.first().apps.first();

    // A second pin of the same application changes nothing.
    view->value().pinApp(*calculator, std::nullopt);
    EXPECT_EQ(state->settings().shortcuts.size(), shortcutCount);

    // A reorder that names a link twice is refused; an all-apps order is saved in the preferences.
    view->value().commitPinnedOrder({DrawerLinkApp::linkID(dock.id), DrawerLinkApp::linkID(dock.id)});
    EXPECT_EQ(state->settings().shortcuts.size(), shortcutCount);
    ASSERT_TRUE(view->value().commitAllOrder);
    view->value().commitAllOrder({calculator->id});
    EXPECT_EQ(configuration->configuration().preferences.value(QStringLiteral("Quaymark.launchpadAllAppsOrder.v2")),
              QByteArray("[\"") + calculator->id.toUtf8() + "\"]");
    ASSERT_TRUE(waitFor([&] {
        for (const ApplicationDrawerSection& section : view->sections())
            if (section.role == ApplicationDrawerSection::Role::all)
                return !section.apps.isEmpty() && section.apps.first().id == calculator->id;
        return false;
    })) << "the all-apps section follows the saved order";

    // The link's own menu; its Delete removes the shortcut and the section empties.
    const ActionMenu menu = view->value().makeMenu(link, ApplicationDrawerView::pinnedSectionID);
    QStringList titles;
    const ActionMenuItem* remove = nullptr;
    for (const ActionMenuItem& item : menu.items) {
        if (item.isSeparator)
            continue;
        titles << item.title;
        if (item.title == QStringLiteral("Delete"))
            remove = &item;
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Delete"), QStringLiteral("Options")}));
    ASSERT_NE(remove, nullptr);
    remove->run();
    EXPECT_EQ(state->settings().shortcuts.size(), shortcutCount - 1);
    EXPECT_FALSE(state->uncommonShortcutIDs().contains(dock.id));
    ASSERT_TRUE(waitFor([&] { return pinnedNames(*view).isEmpty(); })) << "the pinned section is gone";
}

TEST_F(ApplicationDrawerPinningStartupTest, AnApplicationThatQuitsBecomesRecentlyUsed)
{
    ASSERT_NE(shownDrawer(), nullptr);
    ASSERT_TRUE(waitFor([&] { return delegate->applicationLibrary()->apps().size() == 17; }));
    const std::optional<LaunchpadAppInfo> before = libraryApp(QStringLiteral("com.apple.Terminal"));
    ASSERT_TRUE(before);
    scheduler.advance(std::chrono::seconds(5));
    const QDateTime quitAt = scheduler.clock().now();

    // The running Terminal's bundle lies elsewhere; its identifier matches the entry.
    ASSERT_TRUE(platform.workspace->terminate(1188));
    ASSERT_TRUE(waitFor([&] {
        const std::optional<LaunchpadAppInfo> after = libraryApp(QStringLiteral("com.apple.Terminal"));
        return after && after->lastUsedAt && *after->lastUsedAt >= quitAt;
    })) << "the quit raised its last-used date";
    EXPECT_FALSE(before->lastUsedAt && *before->lastUsedAt >= quitAt);
}

} // namespace
} // namespace quaymark
