// The Finder drawer's controller on a simulated pair of screens and pointer: its width and frame
// rules, link mode, the two protections, the window levels, the Full Disk Access gate and the
// prewarm of its root folders (from temporary folders).
#include "Quaymark/App/Panel/PanelFixture.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/Finder/FinderSidebarService.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Views/Panel/HoverDrawerPanel.hpp"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quaymark::panel_test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// --- the pure rules ------------------------------------------------------------------------

struct WidthCase {
    const char* name;
    FinderDrawerWidthState state;
    double width;
};

FinderDrawerWidthState widthState(bool tiled, bool folder, bool preview, bool file, double listWidth = 300)
{
    FinderDrawerWidthState s;
    s.usesTiledLayout = tiled;
    s.usesFocusedFolderWidth = folder;
    s.usesFocusedPreviewWidth = preview;
    s.usesFilePreviewOnly = file;
    s.focusedListWidth = listWidth;
    return s;
}

TEST(FinderDrawerWidthRule, TheFirstLayoutThatHoldsGivesTheWidth)
{
    const WidthCase cases[] = {
        {"sidebar", widthState(false, false, false, false), 412},
        {"tiled", widthState(true, false, false, false), 584},
        {"focused folder", widthState(true, true, false, false, 350), 350},
        {"preview at 250", widthState(false, false, true, false, 250), 561},
        {"preview at 600", widthState(false, false, true, false, 600), 911},
        {"preview over an unclamped list width", widthState(false, false, true, false, 1000), 911},
        {"preview with no finite list width", widthState(false, false, true, false, kNaN), 611},
        {"preview beats the folder width", widthState(false, true, true, false, 250), 561},
        {"a file's preview beats everything", widthState(true, true, true, true, 500), 310},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.state.width(), c.width);
    }
}

TEST(FinderDrawerWidthRule, ListWidthsAreClamped)
{
    const std::pair<double, double> cases[] = {{100, 240}, {1000, 600}, {450, 450}, {240, 240},
                                               {kNaN, 300}, {std::numeric_limits<double>::infinity(), 300}};
    for (const auto& [given, clamped] : cases)
        EXPECT_EQ(FinderDrawerWidthState::clampedListWidth(given), clamped) << given;
}

struct FrameCase {
    const char* name;
    FinderDrawerWidthState state;
    QRectF panel;
    QRectF visible;
    double y, height;
};

FinderDrawerWidthState focused(bool preview, std::optional<double> contentHeight)
{
    FinderDrawerWidthState s = widthState(false, !preview, preview, false);
    s.focusedContentHeight = contentHeight;
    return s;
}

TEST(FinderDrawerFrameRule, HeightAndTopFollowTheLayoutThePanelAndTheScreen)
{
    const QRectF tall{8, 8, 360, 859};       // the panel as tall as the screen lets it
    const QRectF shortLow{8, 8, 360, 300};   // a short panel at the bottom
    const QRectF highUp{8, 500, 360, 500};   // a panel reaching above the visible frame
    const QRectF screen{0, 0, 1440, 875};
    const FrameCase cases[] = {
        {"sidebar: 442, top-aligned with the panel", widthState(false, false, false, false), tall, screen, 425, 442},
        {"tiled: as tall as the panel", widthState(true, false, false, false), tall, screen, 8, 859},
        {"a file's preview: at most 620", widthState(false, false, false, true), tall, screen, 247, 620},
        {"a file's preview on a lower panel: its height", widthState(false, false, false, true), QRectF(8, 300, 360, 500),
         screen, 300, 500},
        {"focused without a reported height: the panel's", focused(false, std::nullopt), tall, screen, 8, 859},
        {"focused, 300 reported: never below 420", focused(false, 300), tall, screen, 447, 420},
        {"focused, nothing reported as 0: never below 420", focused(false, 0), tall, screen, 447, 420},
        {"focused, not finite: the panel's", focused(false, kNaN), tall, screen, 8, 859},
        {"focused preview, 300 reported: at least 620", focused(true, 300), tall, screen, 247, 620},
        {"focused preview, 700 reported", focused(true, 700), tall, screen, 167, 700},
        {"bottom pushed up to 8 above the visible bottom", widthState(false, false, false, false), shortLow, screen, 8, 442},
        {"top pushed down to 8 below the visible top", widthState(false, false, false, false), highUp, screen, 425, 442},
        {"a low screen: its visible height less 16, the top limit wins",
         widthState(false, false, false, false), tall, QRectF(0, 0, 1440, 300), 8, 284},
    };
    const QRectF proposed{376, 123, 412, 77};
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF frame = c.state.frame(proposed, c.visible, c.panel);
        EXPECT_EQ(frame.x(), 376) << "x and width are the proposal's";
        EXPECT_EQ(frame.width(), 412);
        EXPECT_EQ(frame.y(), c.y);
        EXPECT_EQ(frame.height(), c.height);
    }
}

TEST(FinderDrawerStoredPaths, OnlyAJsonArrayOfTextsGivesPaths)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"", {}},
        {"[]", {}},
        {R"(["/a", "/b c"])", {"/a", "/b c"}},
        {R"({"a": 1})", {}},
        {R"(["/a", 1])", {}},
        {"not json", {}},
        {R"("/a")", {}},
    };
    for (const auto& [text, paths] : cases)
        EXPECT_EQ(FinderDrawerController::storedPaths(QString::fromUtf8(text)), paths) << text;
}

// --- link targets on the real file system --------------------------------------------------

class FinderDrawerLinkTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Folder")));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Tool.app/Contents")));
        QFile file(path("notes.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hello");
    }
    QString path(const char* name) const { return root.filePath(QString::fromUtf8(name)); }
    static ShortcutItem shortcut(const QString& value)
    {
        ShortcutItem item = ShortcutItem::empty();
        item.value = value;
        return item;
    }

    QTemporaryDir root;
};

TEST_F(FinderDrawerLinkTargetTest, AShortcutLinksOnlyToAnExistingLocalItemThatIsNoPackage)
{
    EXPECT_EQ(FinderDrawerLinkMode::url(shortcut(path("Folder"))), QUrl::fromLocalFile(path("Folder")));
    EXPECT_EQ(FinderDrawerLinkMode::url(shortcut(QUrl::fromLocalFile(path("notes.txt")).toString())),
              QUrl::fromLocalFile(path("notes.txt")));
    EXPECT_FALSE(FinderDrawerLinkMode::url(shortcut(path("missing"))));
    EXPECT_FALSE(FinderDrawerLinkMode::url(shortcut(path("Tool.app")))) << "a package";
    EXPECT_FALSE(FinderDrawerLinkMode::url(shortcut(QStringLiteral("https://example.com/"))));
    EXPECT_FALSE(FinderDrawerLinkMode::url(shortcut(QString())));

    EXPECT_TRUE(FinderDrawerLinkMode::isDirectory(QUrl::fromLocalFile(path("Folder"))));
    EXPECT_FALSE(FinderDrawerLinkMode::isDirectory(QUrl::fromLocalFile(path("notes.txt"))));
    EXPECT_FALSE(FinderDrawerLinkMode::isDirectory(QUrl::fromLocalFile(path("missing"))));
    EXPECT_FALSE(FinderDrawerLinkMode::isDirectory(QUrl(QStringLiteral("https://example.com/"))));
}

// --- the controller beside a panel ---------------------------------------------------------

class FinderDrawerControllerTest : public PanelFixture {
protected:
    void SetUp() override
    {
        resetLinkMode();
        controller->configure(&state);
        controller->show(PanelDisplayReason::edgeHover(), screen(kPrimaryID), false, false, false);
        ASSERT_EQ(controller->restingFrame(), QRectF(8, 8, 360, 859));
        ASSERT_TRUE(QDir(files.path()).mkpath(QStringLiteral("Home/Projects")));
        ASSERT_TRUE(QDir(files.path()).mkpath(QStringLiteral("Added")));
        ASSERT_TRUE(QDir(files.path()).mkpath(QStringLiteral("Hidden")));
        QFile file(files.filePath(QStringLiteral("Home/readme.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
    }
    void TearDown() override
    {
        finder.reset();
        resetLinkMode();
    }
    static void resetLinkMode()
    {
        FinderDrawerLinkMode::folderURL.reset();
        FinderDrawerLinkMode::fileURL.reset();
        FinderDrawerLinkMode::shortcutID.reset();
        FinderDrawerPreload::folders.clear();
    }

    FinderDrawerController& make()
    {
        HoverDrawerOwnerEnvironment environment;
        environment.panel = controller.get();
        environment.makeWindow = PanelWindows::hoverDrawer();
        environment.notifications = &notifications;
        environment.configuration = &store;
        finder = std::make_unique<FinderDrawerController>(environment);
        finder->drawer().animationsAllowed = [] { return false; };
        finder->isFullDiskAccessEffective = [this] { return fullDiskAccess; };
        finder->readRootFolders = [this](bool tiled, const QStringList& added, const QStringList& hidden) {
            ++reads;
            readOffMainThread = QThread::currentThread() != qApp->thread();
            const QString home = files.filePath(QStringLiteral("Home"));
            return FinderSidebarService::rootFolders({FinderSidebarItem{home, QStringLiteral("Home"), QUrl::fromLocalFile(home)}},
                                                     added, hidden, tiled);
        };
        finder->pauseAndHideTrashDrawer = [this] { ++trashHidden; };
        finder->showTrashFinderPermission = [this](const QUrl& url) { trashPermissionFor = url; };
        finder->closeWindowPreviewDrawerImmediately = [this] { ++windowPreviewClosed; };
        return *finder;
    }
    void pointerAt(QPointF p) { desktop->movePointer(p); }
    void advance(double s)
    {
        scheduler.advance(std::chrono::milliseconds(std::llround(s * 1000)));
        QCoreApplication::processEvents();
    }
    HoverDrawerWindow* window() const { return finder->drawer().panel(); }
    QUrl url(const char* name) const { return QUrl::fromLocalFile(files.filePath(QString::fromUtf8(name))); }

    QTemporaryDir files;
    QuaymarkConfigurationStore store{folder.filePath(QStringLiteral("configuration.json"))};
    std::unique_ptr<FinderDrawerController> finder;
    bool fullDiskAccess = true;
    int reads = 0;
    bool readOffMainThread = false;
    int trashHidden = 0;
    int windowPreviewClosed = 0;
    std::optional<QUrl> trashPermissionFor;
};

TEST_F(FinderDrawerControllerTest, TheStoredListWidthIsClampedAtCreation)
{
    const std::pair<double, double> cases[] = {{100, 240}, {1000, 600}, {450, 450}};
    for (const auto& [stored, used] : cases) {
        store.set(stored, FinderDrawerController::focusedListWidthKey);
        EXPECT_EQ(make().widthState.focusedListWidth, used) << stored;
    }
}

TEST_F(FinderDrawerControllerTest, ShowSetsTheLinkModeAndSizesTheDrawerBesideThePanel)
{
    struct Case {
        const char* name;
        std::optional<QUrl> link;
        bool tiled;
        std::optional<QUrl> folder, file;
        QRectF frame;
    };
    const QUrl readme = url("Home/readme.txt");
    const QUrl missing = url("Home/gone.txt");
    const Case cases[] = {
        {"no link, sidebar", std::nullopt, false, std::nullopt, std::nullopt, QRectF(376, 425, 412, 442)},
        {"no link, tiled", std::nullopt, true, std::nullopt, std::nullopt, QRectF(376, 8, 584, 859)},
        {"a folder", url("Home/Projects"), false, url("Home/Projects"), std::nullopt, QRectF(376, 425, 412, 442)},
        {"a file: its preview alone", readme, false, url("Home"), readme, QRectF(376, 247, 310, 620)},
        {"a missing item counts as a file", missing, true, url("Home"), missing, QRectF(376, 247, 310, 620)},
    };
    FinderDrawerController& drawer = make();
    int willShow = 0, didShow = 0;
    notifications.observe(FinderDrawerController::willShowNotification, &context, [&](const Notification&) {
        ++willShow;
        EXPECT_NE(drawer.drawer().panel(), nullptr) << "after the window exists";
    });
    notifications.observe(FinderDrawerController::didShowNotification, &context, [&](const Notification&) { ++didShow; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FinderDrawerLinkMode::shortcutID = QUuid::createUuid();
        store.set(c.tiled, FinderDrawerController::tiledKey);
        drawer.show(QPointF(200, 600), true, c.link);
        EXPECT_EQ(FinderDrawerLinkMode::folderURL, c.folder);
        EXPECT_EQ(FinderDrawerLinkMode::fileURL, c.file);
        EXPECT_EQ(drawer.widthState.usesFilePreviewOnly, c.file.has_value());
        EXPECT_EQ(drawer.widthState.usesTiledLayout, c.tiled) << "read again at every show";
        EXPECT_EQ(FinderDrawerLinkMode::shortcutID.has_value(), c.link.has_value()) << "cleared without a link";
        EXPECT_TRUE(drawer.isVisible());
        EXPECT_EQ(drawer.drawer().frame(), c.frame);
        EXPECT_EQ(window()->level(), HoverDrawerWindow::kFloatingLevel);
        drawer.close();
        EXPECT_FALSE(drawer.isVisible());
    }
    EXPECT_EQ(willShow, 5);
    EXPECT_EQ(didShow, 5);
    EXPECT_EQ(trashHidden, 5) << "the trash drawer makes way at every show";
}

TEST_F(FinderDrawerControllerTest, FocusedLayoutsResizeTheDrawerAndCloseResetsThem)
{
    FinderDrawerController& drawer = make();
    pointerAt({200, 600});
    drawer.show(std::nullopt, false, std::nullopt);
    drawer.updateFocusedListWidth(250);
    EXPECT_EQ(drawer.drawer().frame().width(), 412) << "no focused layout: the list width does not size it";

    drawer.setFocusedPreviewWidth(true, false);
    advance(0);
    EXPECT_EQ(drawer.drawer().frame(), QRectF(376, 8, 561, 859)) << "list 250 + 311; no reported height: the panel's";
    EXPECT_TRUE(drawer.keepsOpenForUserActionOrFocusedResize()) << "protected while it resizes";
    advance(0.35);
    EXPECT_TRUE(drawer.keepsOpenForUserActionOrFocusedResize()) << "past its 0.3 s the still pointer holds it";
    pointerAt({1300, 100});
    EXPECT_FALSE(drawer.keepsOpenForUserActionOrFocusedResize()) << "until it leaves the frame the drawer had";
    pointerAt({200, 600});

    drawer.setFocusedFolderWidth(true);
    drawer.updateFocusedContentHeight(500);
    advance(0);
    EXPECT_EQ(drawer.drawer().frame(), QRectF(376, 367, 250, 500));
    EXPECT_FALSE(drawer.widthState.usesFocusedPreviewWidth);

    // A shrinking content height protects the pointer's way through the old frame.
    drawer.focusedResizeProtectionFrame.reset();
    drawer.updateFocusedContentHeight(450);
    ASSERT_TRUE(drawer.focusedResizeProtectionFrame);
    EXPECT_TRUE(drawer.focusedResizeProtectionFrame->contains(QRectF(376, 367, 250, 500)));
    drawer.updateFocusedContentHeight(450);
    drawer.updateFocusedListWidth(1000);
    advance(0);
    EXPECT_EQ(drawer.drawer().frame(), QRectF(376, 417, 600, 450)) << "the list width clamped to 600";

    FinderDrawerLinkMode::fileURL = url("Home/readme.txt");
    drawer.widthState.usesFilePreviewOnly = true;
    drawer.close();
    EXPECT_FALSE(drawer.widthState.usesFocusedFolderWidth);
    EXPECT_FALSE(drawer.widthState.usesFocusedPreviewWidth);
    EXPECT_TRUE(drawer.widthState.usesFilePreviewOnly) << "close keeps the file mode and the link";
    EXPECT_EQ(drawer.widthState.focusedContentHeight, 450);
    EXPECT_TRUE(FinderDrawerLinkMode::fileURL);
    EXPECT_FALSE(drawer.focusedResizeProtectionFrame);
}

TEST_F(FinderDrawerControllerTest, ThePreviewWidthNeverClosesTheDrawerUnderAStillPointer)
{
    store.set(true, FinderDrawerController::tiledKey);
    FinderDrawerController& drawer = make();
    // Low in the tiled columns, where a lower focused layout will not reach.
    const QPointF still{600, 40};
    pointerAt(still);
    drawer.show(QPointF(200, 600), false, std::nullopt);
    drawer.updateFocusedContentHeight(300);
    advance(0.5);
    ASSERT_EQ(drawer.drawer().frame(), QRectF(376, 8, 584, 859));

    drawer.setFocusedPreviewWidth(true, false);
    advance(0);
    ASSERT_EQ(drawer.drawer().frame(), QRectF(376, 247, 611, 620)) << "list 300 + 311, at least 620 high";
    ASSERT_LT(still.y(), 247 - 12) << "the pointer is outside the drawer now";
    advance(3.0);
    EXPECT_TRUE(drawer.isVisible()) << "the pointer did not move";

    pointerAt({1300, 880});
    advance(1.0);
    EXPECT_FALSE(drawer.isVisible()) << "moved away it closes the drawer";
}

TEST_F(FinderDrawerControllerTest, AUserActionKeepsTheDrawerOpenUntilItsLongestDeadline)
{
    FinderDrawerController& drawer = make();
    drawer.show(QPointF(200, 600), false, std::nullopt);
    drawer.protectUserActionFor(2.5);
    drawer.protectUserActionFor(0.3);
    // The pointer leaves the drawer and its anchor for good.
    pointerAt({1300, 100});
    advance(1.0);
    EXPECT_TRUE(drawer.isVisible()) << "the shorter protection did not cut the longer short";
    advance(1.0);
    EXPECT_TRUE(drawer.isVisible());
    advance(0.8);
    EXPECT_FALSE(drawer.userActionProtectionUntil) << "found expired and discarded";
    EXPECT_FALSE(drawer.isVisible()) << "closed once the deadline passed";
}

TEST_F(FinderDrawerControllerTest, TheResizeProtectionFrameHoldsUntilThePointerLeavesIt)
{
    FinderDrawerController& drawer = make();
    drawer.show(QPointF(200, 600), false, std::nullopt);
    ASSERT_EQ(drawer.drawer().frame(), QRectF(376, 425, 412, 442));
    // Protected while the pointer was far below right: the frame spans both, grown by 12.
    pointerAt({1300, 100});
    drawer.protectFocusedResizeTransit();
    ASSERT_TRUE(drawer.focusedResizeProtectionFrame);
    EXPECT_EQ(*drawer.focusedResizeProtectionFrame, QRectF(364, 88, 949, 791));

    const QPointF outsideDrawerInsideFrame{1200, 200};
    EXPECT_TRUE(drawer.contains(outsideDrawerInsideFrame));
    EXPECT_FALSE(drawer.drawer().hasPendingClose());
    pointerAt(outsideDrawerInsideFrame);
    advance(1.0);
    EXPECT_TRUE(drawer.isVisible());

    // Out of the frame: it is gone for good, and coming back no longer holds.
    EXPECT_FALSE(drawer.contains(QPointF(1420, 20)));
    EXPECT_FALSE(drawer.focusedResizeProtectionFrame);
    EXPECT_TRUE(drawer.drawer().hasPendingClose());
    EXPECT_FALSE(drawer.contains(outsideDrawerInsideFrame));
    advance(0.3);
    EXPECT_FALSE(drawer.isVisible());

    // A hidden drawer takes no protection frame.
    drawer.protectFocusedResizeTransit();
    EXPECT_FALSE(drawer.focusedResizeProtectionFrame);
}

TEST_F(FinderDrawerControllerTest, OwnWindowsAndRevealedItemsLowerTheDrawerAndThePanel)
{
    FinderDrawerController& drawer = make();
    drawer.show(QPointF(200, 600), false, std::nullopt);
    drawer.setExternalWindowPresentationActive(true);
    drawer.setExternalWindowPresentationActive(true);
    drawer.setExternalWindowPresentationActive(false);
    EXPECT_EQ(drawer.externalWindowPresentationCount, 1);
    EXPECT_EQ(window()->level(), HoverDrawerWindow::kNormalLevel);
    EXPECT_TRUE(controller->lowersForExternalWindow());
    // While its own window is open the drawer stays, wherever the pointer goes.
    pointerAt({1300, 100});
    advance(1.0);
    EXPECT_TRUE(drawer.isVisible());
    drawer.setExternalWindowPresentationActive(false);
    drawer.setExternalWindowPresentationActive(false);
    EXPECT_EQ(drawer.externalWindowPresentationCount, 0) << "never below 0";
    EXPECT_EQ(window()->level(), HoverDrawerWindow::kFloatingLevel);
    EXPECT_FALSE(controller->lowersForExternalWindow());

    pointerAt({500, 600});
    drawer.lowerForRevealedFinderWindow();
    EXPECT_EQ(window()->level(), HoverDrawerWindow::kNormalLevel);
    EXPECT_TRUE(controller->lowersForExternalWindow());
    // Any close of the drawer puts the panel back up.
    notifications.post(FinderDrawerController::didCloseNotification);
    EXPECT_FALSE(controller->lowersForExternalWindow());
    drawer.lowerForRevealedFinderWindow();
    drawer.show(QPointF(200, 600), false, std::nullopt);
    EXPECT_EQ(window()->level(), HoverDrawerWindow::kFloatingLevel);
    EXPECT_FALSE(controller->lowersForExternalWindow());
}

TEST_F(FinderDrawerControllerTest, TheTiledColumnsShareTheRoomRightOfThePanel)
{
    FinderDrawerController& drawer = make();
    EXPECT_EQ(drawer.maxTiledColumnWidth(), 337) << "floor((1440 - 368 - 60) / 3)";
    desktop->setDisplays({display(kPrimaryID, QRectF(0, 0, 700, 900), QRectF(0, 0, 700, 875), true)});
    EXPECT_EQ(drawer.maxTiledColumnWidth(), 140) << "narrow";
    desktop->setDisplays({display(kPrimaryID, QRectF(0, 0, 3000, 900), QRectF(0, 0, 3000, 875), true)});
    EXPECT_EQ(drawer.maxTiledColumnWidth(), 420) << "plenty";
}

TEST_F(FinderDrawerControllerTest, PrewarmReadsTheRootFoldersOffTheMainThreadOnce)
{
    const QString added = files.filePath(QStringLiteral("Added"));
    const QString hidden = files.filePath(QStringLiteral("Hidden"));
    store.set(QStringLiteral(R"(["%1", "%2"])").arg(added, hidden), FinderDrawerController::addedFolderPathsKey);
    store.set(QStringLiteral(R"(["%1"])").arg(hidden), FinderDrawerController::hiddenFolderPathsKey);
    store.set(true, FinderDrawerController::tiledKey);
    FinderDrawerController& drawer = make();

    fullDiskAccess = false;
    drawer.prewarm();
    EXPECT_EQ(reads, 0) << "nothing without Full Disk Access";

    fullDiskAccess = true;
    drawer.prewarm();
    drawer.prewarm();
    SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(readOffMainThread);
    ASSERT_EQ(FinderDrawerPreload::folders.size(), 3);
    EXPECT_EQ(FinderDrawerPreload::folders[0].name, QStringLiteral("Home"));
    EXPECT_EQ(FinderDrawerPreload::folders[1].name, QStringLiteral("Added"));
    EXPECT_EQ(FinderDrawerPreload::folders[2].name, QStringLiteral("Hidden")) << "hidden paths hide places, not added folders";
    QStringList names;
    for (const FinderDrawerFileItem& item : FinderDrawerPreload::folders[0].items)
        names << item.name;
    EXPECT_EQ(names, QStringList({"Projects", "readme.txt"})) << "tiled: listed with their items";
    ASSERT_NE(window(), nullptr) << "the window is made";
    EXPECT_FALSE(drawer.isVisible()) << "but not shown";

    drawer.prewarm();
    SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
    EXPECT_EQ(reads, 1) << "preloaded: nothing more";
}

TEST_F(FinderDrawerControllerTest, RequestShowOpensOnlyOnceFullDiskAccessIsConfirmed)
{
    FullDiskAccessSnapshotStore access;
    int pagesOpened = 0;
    PermissionFlowCoordinator flow({desktop->platform().permissions, desktop->platform().accessibility, &access, &scheduler,
                                    [&](const PermissionActionRequest& request) {
                                        ++pagesOpened;
                                        EXPECT_EQ(request.featureName, QStringLiteral("Dizad Ezozer"));
                                    }});
    FinderDrawerController& drawer = make();
    drawer.permissionFlow = &flow;

    drawer.show(QPointF(200, 600), false, std::nullopt);
    drawer.requestShow(QPointF(200, 600), std::nullopt);
    EXPECT_TRUE(drawer.isVisible()) << "the check runs later, in a main-thread task";
    advance(0);
    EXPECT_FALSE(drawer.isVisible()) << "blocked: closed";
    EXPECT_EQ(pagesOpened, 1) << "and the guidance opens";

    FullDiskAccessSnapshot effective;
    effective.systemStatus = platform::PermissionStatus::Allowed;
    effective.effectiveState = FullDiskAccessEffectiveState::effective;
    effective.generation = access.snapshot().generation + 1;
    access.apply(effective);
    drawer.requestShow(QPointF(200, 600), url("Home/Projects"));
    advance(0);
    EXPECT_TRUE(drawer.isVisible());
    EXPECT_EQ(FinderDrawerLinkMode::folderURL, url("Home/Projects"));
    EXPECT_EQ(pagesOpened, 1);
}

TEST_F(FinderDrawerControllerTest, HoveringALinkFolderShortcutNeedsFullDiskAccess)
{
    FinderDrawerController& drawer = make();
    const QUuid shortcut = QUuid::createUuid();
    fullDiskAccess = false;
    drawer.showLinkFolderOnHover(url("Home/Projects"), shortcut, QPointF(200, 600));
    EXPECT_FALSE(drawer.isVisible());
    EXPECT_EQ(trashPermissionFor, url("Home/Projects")) << "the trash drawer asks for the permission";
    EXPECT_EQ(FinderDrawerLinkMode::shortcutID, shortcut);

    fullDiskAccess = true;
    drawer.showLinkFolderOnHover(url("Home/Projects"), shortcut, QPointF(200, 600));
    EXPECT_TRUE(drawer.isVisible());
    EXPECT_EQ(windowPreviewClosed, 1);
    EXPECT_EQ(FinderDrawerLinkMode::shortcutID, shortcut) << "kept with a link";
    EXPECT_EQ(FinderDrawerLinkMode::folderURL, url("Home/Projects"));
    EXPECT_FALSE(window()->isKey()) << "hover does not take the focus";
}

} // namespace
} // namespace quaymark::panel_test
