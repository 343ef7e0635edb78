// The Finder drawer as start-up makes it on the demo desktop, over a temporary home folder: the
// prewarm after start-up, and the panel menu's Show Files opening the drawer beside the panel on
// the home folder once Full Disk Access is in force. On a real X server, with every click and key
// through XTest, the drawer unfolds into columns, focuses a clicked folder, goes back, and filters
// as the user types into its search field; a mounted disk's column is listed once the drawer is
// unfolded; and a panel's notice of what Full Disk Access blocks goes with a click on its button.
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"
#include "Qt/QtDisplays.hpp"
#include "Support/ServerPointerMoves.hpp"
#include "Services/Finder/FinderDrawerRecentAccessStore.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Support/Panel/PanelCompositionLayout.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Permissions/PermissionNoticeView.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Views/QuaymarkMainMenu.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quaymark {
namespace {

class FinderDrawerStartupTest : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        m_previousHome.emplace("HOME");
        qputenv("HOME", home.path().toUtf8());
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Projects")));
        QFile notes(home.filePath(QStringLiteral("notes.txt")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.close();
        resetLinkMode();
    }
    // The program started on the demo desktop as it ships (Full Disk Access granted), or with
    // Full Disk Access denied.
    void start(bool grantsFullDiskAccess)
    {
        loadDemoDesktop();
        if (!grantsFullDiskAccess)
            desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Denied);
        beforeDelegate();
        startDelegate();
        ASSERT_NE(delegate->mainPanel(), nullptr);
        drawers = delegate->mainPanel()->hoverDrawers();
        ASSERT_NE(drawers, nullptr);
    }
    // What the program's main adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        resetLinkMode();
        m_previousHome.reset();
    }
    static void resetLinkMode()
    {
        FinderDrawerLinkMode::folderURL.reset();
        FinderDrawerLinkMode::fileURL.reset();
        FinderDrawerLinkMode::shortcutID.reset();
        FinderDrawerPreload::folders.clear();
    }
    void settle()
    {
        scheduler.advance(Duration(0));
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void showFilesFromThePanelMenu()
    {
        std::unique_ptr<QMenu> menu(QuaymarkMainMenu::shared().make(true));
        QAction* showFiles = menu->findChild<QAction*>(QStringLiteral("showFiles"));
        ASSERT_NE(showFiles, nullptr);
        EXPECT_EQ(showFiles->text(), QStringLiteral("Show Files"));
        showFiles->trigger();
        // The item runs once the menu's click is handled.
        QCoreApplication::processEvents();
        settle();
    }

    QTemporaryDir home;
    HoverDrawerInstances* drawers = nullptr;

private:
    std::optional<quaymark::testing::ScopedEnvironmentVariable> m_previousHome;
};

TEST_F(FinderDrawerStartupTest, ShowFilesOpensTheDrawerBesideThePanelOnTheHomeFolder)
{
    ASSERT_NO_FATAL_FAILURE(start(true));
    ASSERT_EQ(fullDiskAccessStore.effectiveState(), FullDiskAccessEffectiveState::effective);
    FinderDrawerController& finder = drawers->finder();
    PanelController& panel = delegate->mainPanel()->panel();
    ASSERT_TRUE(panel.isShown());

    // A while after start-up the root folders are read and the window is made, hidden.
    scheduler.advance(std::chrono::seconds(4));
    settle();
    ASSERT_FALSE(FinderDrawerPreload::folders.isEmpty());
    EXPECT_EQ(FinderDrawerPreload::folders.first().url, QUrl::fromLocalFile(home.path()));
    EXPECT_NE(finder.drawer().panel(), nullptr);
    EXPECT_FALSE(finder.isVisible());

    showFilesFromThePanelMenu();
    ASSERT_TRUE(finder.isVisible());
    // Where it opens to (it slides in when animations run).
    const auto target = finder.drawer().targetLayoutFrame();
    ASSERT_TRUE(target);
    const QRectF frame = *target;
    const QRectF resting = panel.restingFrame();
    EXPECT_GE(frame.left(), AppKitRect::maxX(resting)) << "right of the panel";
    EXPECT_EQ(frame.width(), 412) << "the sidebar layout";
    EXPECT_EQ(AppKitRect::maxY(frame), AppKitRect::maxY(resting)) << "top-aligned with the panel";
    EXPECT_FALSE(FinderDrawerLinkMode::folderURL) << "no link: the root folders";

    ASSERT_NE(finder.contentHost(), nullptr);
    auto* view = finder.contentHost()->findChild<FinderDrawerViewWidget*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->state().presentation(), FinderDrawerView::Presentation::folded) << "a new user sees the places folded";
    // Its folders are watched by the program's one file-event watcher, not a thread of its own.
    ASSERT_NE(delegate->platformServices().fileEvents, nullptr);
    EXPECT_EQ(view->state().fileEvents, delegate->platformServices().fileEvents);
    ASSERT_FALSE(view->placeNames().isEmpty());
    EXPECT_EQ(view->placeNames().first(), QFileInfo(home.path()).fileName());
    EXPECT_TRUE(view->unfoldButton()->isVisible());
}

// The focused list width the view reads from the settings is the one the drawer fits its focused
// width to, when the view is made and when the stored width changes (an import, a reset).
TEST_F(FinderDrawerStartupTest, TheDrawerFitsTheFocusedWidthToTheStoredListWidth)
{
    ASSERT_NO_FATAL_FAILURE(start(true));
    FinderDrawerController& finder = drawers->finder();
    QuaymarkConfigurationStore& store = finder.configurationStore();
    store.set(260.0, FinderDrawerView::focusedListWidthKey);
    scheduler.advance(std::chrono::seconds(4));
    settle();
    showFilesFromThePanelMenu();
    ASSERT_TRUE(finder.isVisible());
    ASSERT_NE(finder.contentHost()->findChild<FinderDrawerViewWidget*>(), nullptr);
    EXPECT_EQ(finder.widthState.focusedListWidth, 260);

    const struct {
        double stored;
        double taken;
    } cases[] = {{480, 480}, {9000, 600}, {10, 240}};
    for (const auto& c : cases) {
        store.set(c.stored, FinderDrawerView::focusedListWidthKey);
        settle();
        EXPECT_EQ(finder.widthState.focusedListWidth, c.taken) << c.stored;
    }
}

// The user's GTK bookmarks are the drawer's root folders, Downloads moved to the front; a bookmark
// of a file is no place.
TEST_F(FinderDrawerStartupTest, TheRootFoldersAreTheBookmarksWithDownloadsFirst)
{
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Downloads")));
    const QString configHome = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    ASSERT_FALSE(configHome.isEmpty());
    ASSERT_TRUE(QDir(configHome).mkpath(QStringLiteral("gtk-3.0")));
    const QString bookmarksPath = configHome + QStringLiteral("/gtk-3.0/bookmarks");
    QFile bookmarks(bookmarksPath);
    ASSERT_TRUE(bookmarks.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray homeURL = QUrl::fromLocalFile(home.path()).toEncoded();
    bookmarks.write(homeURL + "/Projects Work\n" + homeURL + "/notes.txt\n" + homeURL + "/Downloads\n");
    bookmarks.close();
    ASSERT_NO_FATAL_FAILURE(start(true));
    scheduler.advance(std::chrono::seconds(4));
    settle();
    QFile::remove(bookmarksPath);
    QStringList roots;
    for (const FinderDrawerFolder& folder : FinderDrawerPreload::folders)
        roots << folder.name;
    ASSERT_GE(roots.size(), 2) << roots.join(u", ").toStdString();
    EXPECT_EQ(roots.mid(0, 2), QStringList({"Downloads", "Work"}));
    EXPECT_EQ(FinderDrawerPreload::folders[1].url, QUrl::fromLocalFile(home.filePath(QStringLiteral("Projects"))));
    EXPECT_FALSE(roots.contains(QStringLiteral("notes.txt")));
}

// On a real X server: the screens and the pointer are the server's, every click and key goes
// through XTest, the keys to the window the server gives the keyboard to. Runs as
// FinderDrawerStartupOnX11 under Xvfb (skipped elsewhere).
class FinderDrawerOnX11 : public FinderDrawerStartupTest {
protected:
    using User = quaymark::testing::X11StartupUser;
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as FinderDrawerStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        FinderDrawerStartupTest::SetUp();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    // Show Files chosen, and the hand in the drawer at once (a path from where the pointer rests
    // would leave it outside for longer than the drawer's close delay).
    void showFilesAndEnter()
    {
        FinderDrawerController& finder = drawers->finder();
        // The frames change without sliding (slides run on the real clock, under the hand).
        finder.drawer().animationsAllowed = [] { return false; };
        showFilesFromThePanelMenu();
        auto* window = dynamic_cast<QWidget*>(finder.drawer().panel());
        ASSERT_TRUE(finder.isVisible() && window);
        ASSERT_TRUE(quaymark::testing::moveServerPointer(user.keyboard(), window->geometry().center()));
        step();
    }
    // The click through the server, once the program has had its release.
    void click(QWidget* widget, QPoint at)
    {
        user.moveAlong(widget->mapToGlobal(at));
        quaymark::testing::ServerButtonReleases releases;
        user.click();
        ASSERT_TRUE(user.stepUntil([&] { return releases.count > 0; })) << "the click reached the program";
        settle();
    }
    void click(QWidget* widget) { click(widget, widget->rect().center()); }
    // A click on the search field, and the text typed there once the drawer holds the keyboard.
    bool typeIntoSearch(FinderDrawerViewWidget* view, const QString& text)
    {
        QLineEdit* field = view->searchField();
        click(field);
        if (!user.stepUntil([&] { return field->hasFocus(); }) || !user.holdsTheKeyboard(field->window()->windowHandle()))
            return false;
        user.type(text);
        return user.stepUntil([&] { return field->text().endsWith(text); });
    }
    void step()
    {
        scheduler.advance(std::chrono::milliseconds(20));
        settle();
    }

    User user{[this] { step(); }};
};

// Folded, unfolded into columns of 180 points with 52-point headers, a folder clicked in a column
// and focused, back to where it was, and a search that adds the other locations.
TEST_F(FinderDrawerOnX11, TheDrawerUnfoldsIntoColumnsFocusesAFolderGoesBackAndSearches)
{
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Documents/Old")));
    QFile oldPlan(home.filePath(QStringLiteral("Documents/Old/plan 8.md")));
    ASSERT_TRUE(oldPlan.open(QIODevice::WriteOnly));
    oldPlan.close();
    QFile plan(home.filePath(QStringLiteral("Projects/plan 10.md")));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.close();
    QFile plan2(home.filePath(QStringLiteral("Projects/plan 9.md")));
    ASSERT_TRUE(plan2.open(QIODevice::WriteOnly));
    plan2.close();
    ASSERT_NO_FATAL_FAILURE(start(true));
    FinderDrawerController& finder = drawers->finder();
    scheduler.advance(std::chrono::seconds(4));
    settle();
    ASSERT_NO_FATAL_FAILURE(showFilesAndEnter());
    auto* view = finder.contentHost()->findChild<FinderDrawerViewWidget*>();
    ASSERT_NE(view, nullptr);
    const QString homeName = QFileInfo(home.path()).fileName();
    EXPECT_EQ(view->placeNames(), QStringList({homeName, "Documents"}));
    EXPECT_TRUE(view->columnTitles().isEmpty());

    click(view->unfoldButton());
    // The columns follow the unfold's animation.
    scheduler.advance(std::chrono::milliseconds(1400));
    settle();
    EXPECT_EQ(view->state().presentation(), FinderDrawerView::Presentation::browsing);
    EXPECT_EQ(view->columnTitles(), QStringList({homeName, "Documents"}));
    EXPECT_EQ(view->entryNames(homeName), QStringList({"Documents", "Projects", "notes.txt"})) << "folders first, then by name";
    QList<QFrame*> columns = view->findChildren<QFrame*>(QStringLiteral("finderDrawerColumn"));
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(columns.first()->width(), 180);
    QWidget* header = columns.first()->findChild<QWidget*>(QStringLiteral("finderDrawerColumnHeader"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->height(), 53) << "the 52-point row and its separator";
    QWidget* headerRow = header->findChild<QWidget*>(QStringLiteral("finderDrawerColumnHeaderRow"));
    ASSERT_NE(headerRow, nullptr);
    EXPECT_EQ(headerRow->height(), 52);
    EXPECT_TRUE(finder.widthState.usesTiledLayout) << "the drawer takes the columns' width";
    EXPECT_EQ(finder.widthState.width(), 584) << "three columns wide";

    // A folder clicked in its column becomes the focused folder.
    FinderDrawerTableView* list = view->entryList(homeName);
    ASSERT_NE(list, nullptr);
    const int projects = int(view->entryNames(homeName).indexOf(QStringLiteral("Projects")));
    ASSERT_GE(projects, 0);
    click(list->viewport(), list->visualRowRect(projects).center());
    ASSERT_TRUE(user.stepUntil([&] { return view->focusedTitle() == QStringLiteral("Projects"); }));
    {
        // The visit is the newest recent place.
        const auto stored = QuaymarkRuntimeStore::shared().data(FinderDrawerRecentAccessStore::foldersKey);
        ASSERT_TRUE(stored.has_value());
        const auto recent = FinderDrawerRecentAccessStore::entries(QString::fromUtf8(*stored));
        ASSERT_FALSE(recent.isEmpty());
        EXPECT_EQ(recent.first().path, home.filePath(QStringLiteral("Projects")));
    }
    EXPECT_TRUE(user.stepUntil([&] { return view->entryNames() == QStringList({"plan 9.md", "plan 10.md"}); }))
        << "numbers read as numbers: " << view->entryNames().join(u", ").toStdString();
    ASSERT_TRUE(view->backButton()->isVisible());

    click(view->backButton());
    EXPECT_TRUE(user.stepUntil([&] { return view->focusedTitle() == homeName; })) << "back to the root folder";
    click(view->backButton());
    // The visited folder comes back as the recent-location column before the root folders.
    QElapsedTimer columnWait;
    columnWait.start();
    while (view->columnTitles().size() < 3 && columnWait.elapsed() < 20000)
        settle();
    EXPECT_EQ(view->columnTitles(), QStringList({"Projects", homeName, "Documents"})) << "back to the columns";

    // Typing into the clicked field filters the columns and adds the other locations first.
    ASSERT_TRUE(typeIntoSearch(view, QStringLiteral("NOTE"))) << "the typed keys reached the field: " << user.keyboard().inputFocus();
    settle();
    scheduler.advance(std::chrono::seconds(1));
    settle();
    const QString other = QuaymarkL10n::string(QStringLiteral("finder.search.otherLocations"), QStringLiteral("Other Locations"));
    EXPECT_EQ(view->columnTitles(), QStringList({other, "Projects", homeName, "Documents"}));
    EXPECT_EQ(view->entryNames(homeName), QStringList({"notes.txt"}));
    user.key(User::keysymEscape);
    EXPECT_TRUE(user.stepUntil([&] { return view->searchField()->text().isEmpty(); }));
    EXPECT_EQ(view->columnTitles(), QStringList({"Projects", homeName, "Documents"}));
    EXPECT_TRUE(finder.isVisible()) << "Escape with text only clears it";

    // The other locations are the desktop's file-name search (here the bounded walk of the home):
    // files below the places shown, not those a column shows already.
    user.type(QStringLiteral("plan"));
    QElapsedTimer waited;
    waited.start();
    while (!view->entryNames(other).contains(QStringLiteral("plan 8.md")) && waited.elapsed() < 20000) {
        scheduler.advance(std::chrono::milliseconds(100));
        settle();
        QTest::qWait(20);
    }
    EXPECT_EQ(view->entryNames(other), QStringList({"plan 8.md"}));
    EXPECT_EQ(view->entryNames(QStringLiteral("Projects")), QStringList({"plan 9.md", "plan 10.md"}));

    // A folder found elsewhere opens, from the other locations, under the root folder that holds
    // it; the drawer is held open while that location is looked up.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Documents/Old/Archive")));
    user.chord({User::keysymControl, 'a'});
    user.type(QStringLiteral("Archive"));
    waited.restart();
    while (!view->entryNames(other).contains(QStringLiteral("Archive")) && waited.elapsed() < 20000) {
        scheduler.advance(std::chrono::milliseconds(100));
        settle();
        QTest::qWait(20);
    }
    ASSERT_EQ(view->entryNames(other), QStringList({"Archive"}));
    finder.userActionProtectionUntil.reset();
    FinderDrawerTableView* found = view->entryList(other);
    ASSERT_NE(found, nullptr);
    click(found->viewport(), found->visualRowRect(0).center());
    EXPECT_TRUE(finder.userActionProtectionUntil.has_value()) << "held open while the location opens";
    EXPECT_TRUE(view->searchField()->text().isEmpty());
    waited.restart();
    while (view->focusedTitle() != QStringLiteral("Archive") && waited.elapsed() < 20000)
        settle();
    EXPECT_EQ(view->focusedTitle(), QStringLiteral("Archive"));
    EXPECT_TRUE(finder.isVisible());

    // A query left in the field stays a while after the drawer closed, is selected when the
    // drawer shows again, and is gone 5 s after a close.
    scheduler.advance(std::chrono::seconds(3)); // past the hold of the opening above
    settle();
    ASSERT_TRUE(typeIntoSearch(view, QStringLiteral("plan")));
    finder.close();
    scheduler.advance(std::chrono::seconds(1));
    settle();
    EXPECT_EQ(view->searchField()->text(), QStringLiteral("plan")) << "kept for a while";
    ASSERT_NO_FATAL_FAILURE(showFilesAndEnter());
    EXPECT_EQ(view->searchField()->text(), QStringLiteral("plan"));
    EXPECT_EQ(view->searchField()->selectedText(), QStringLiteral("plan")) << "typing replaces it";
    finder.close();
    scheduler.advance(std::chrono::milliseconds(4900));
    settle();
    EXPECT_EQ(view->state().searchText, QStringLiteral("plan"));
    scheduler.advance(std::chrono::milliseconds(200));
    settle();
    EXPECT_TRUE(view->state().searchText.isEmpty());
    EXPECT_TRUE(view->searchField()->text().isEmpty()) << "the field shows the cleared query";
}


// A disk mounted on the desktop joins the drawer's root folders after the home and standard
// folders; the drawer's menu of locations switches to it and lists what the disk holds.
TEST_F(FinderDrawerOnX11, AMountedDiskIsOneOfTheRootFoldersAndItsEntriesAreListed)
{
    QTemporaryDir disk;
    ASSERT_TRUE(QDir(disk.path()).mkpath(QStringLiteral("Photos 2026")));
    ASSERT_NO_FATAL_FAILURE(start(true));
    platform::MountedVolume volume{QStringLiteral("Travel Disk"), disk.path()};
    volume.isRemovable = true;
    ASSERT_TRUE(desktop->mountVolume(volume));
    FinderDrawerController& finder = drawers->finder();
    scheduler.advance(std::chrono::seconds(4));
    settle();
    QStringList roots;
    for (const FinderDrawerFolder& folder : FinderDrawerPreload::folders)
        roots << folder.name;
    ASSERT_FALSE(roots.isEmpty());
    EXPECT_EQ(roots.first(), QFileInfo(home.path()).fileName());
    EXPECT_EQ(roots.count(QStringLiteral("Travel Disk")), 1) << roots.join(u", ").toStdString();
    EXPECT_FALSE(roots.contains(QStringLiteral("Backup"))) << "a demo volume with no folder here is not listed";

    ASSERT_NO_FATAL_FAILURE(showFilesAndEnter());
    auto* view = finder.contentHost()->findChild<FinderDrawerViewWidget*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->placeNames(), roots);
    click(view->unfoldButton());
    // The columns follow the unfold's animation.
    scheduler.advance(std::chrono::milliseconds(1400));
    settle();
    ASSERT_TRUE(view->columnTitles().contains(QStringLiteral("Travel Disk"))) << view->columnTitles().join(u", ").toStdString();
    EXPECT_EQ(view->entryNames(QStringLiteral("Travel Disk")), QStringList({"Photos 2026"}));
}

// Blocked, the action tells the user in the panel what it lacks, until the notice is dismissed.
TEST_F(FinderDrawerOnX11, WithoutFullDiskAccessTheDrawerStaysClosedAndThePanelSaysWhatIsMissing)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    FinderDrawerController& finder = drawers->finder();
    scheduler.advance(std::chrono::seconds(4));
    settle();
    EXPECT_TRUE(FinderDrawerPreload::folders.isEmpty());
    PermissionNoticeView* notice = delegate->panelView()->permissionNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());

    showFilesFromThePanelMenu();
    EXPECT_FALSE(finder.isVisible());
    EXPECT_TRUE(delegate->appState()->permissionFlow()->missingPermissions().contains(QuaymarkPermission::fullDiskAccess()));
    ASSERT_TRUE(notice->isVisible()) << "the blocked action told the user nothing";
    const QString feature = QuaymarkL10n::string(QStringLiteral("permission.feature.quickFinder"), QStringLiteral("Dizad Ezozer"));
    EXPECT_EQ(notice->message(), feature + QStringLiteral(" needs Full Disk Access."));
    // Over the panel, inside it.
    EXPECT_TRUE(QRect(QPoint(), delegate->panelView()->size()).contains(notice->geometry()));

    click(notice, notice->dismissButtonFrame().center().toPoint());
    EXPECT_TRUE(user.stepUntil([&] { return !notice->isVisible(); })) << "the click on its button dismissed the notice";
}

} // namespace
} // namespace quaymark
