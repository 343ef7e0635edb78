// The file list's coordinator over a real table (offscreen): reloads only for new row ids or a new
// folder, selection both ways without loops and reported at mouse-up, clicks, the 0.2 s hover
// preview on the manual clock, the content height, secondary clicks, drags out and drops in.
#include "Foundation/Scheduler.hpp"
#include "Views/Finder/FileList/FinderDrawerFileDropRules.hpp"
#include "Views/Finder/FileList/FinderDrawerFileListCoordinator.hpp"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace quaymark {
namespace {

FinderDrawerFileItem listItem(const QString& name, bool directory = false)
{
    FinderDrawerFileItem item;
    item.id = QStringLiteral("/list/") + name;
    item.url = QUrl::fromLocalFile(item.id);
    item.name = name;
    item.isDirectory = directory;
    return item;
}

class FinderDrawerFileListCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        host->resize(240, 300);
        coordinator = new FinderDrawerFileListCoordinator(&scheduler, host.get());
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(table());
        coordinator->currentModifiers = [this] { return held; };
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        items = {listItem("Inbox", true), listItem("a.txt"), listItem("b.txt"), listItem("Archive", true)};
        update();
    }

    FinderDrawerTableView* table() { return coordinator->tableView(); }
    FinderDrawerFileListView view(QString folder = QStringLiteral("/list"))
    {
        FinderDrawerFileListView value;
        value.items = items;
        value.currentFolderID = folder;
        value.currentFolderURL = QUrl::fromLocalFile(folder);
        value.selectedItemIDs = binding;
        value.setSelectedItemIDs = [this](const QSet<QString>& ids) {
            binding = ids;
            ++bindingWrites;
        };
        value.callbacks.selectItems = [this](const QList<FinderDrawerFileItem>& chosen) { reported.append(chosen); };
        value.callbacks.enterFolder = [this](const FinderDrawerFileItem& item) { entered.append(item.name); };
        value.callbacks.openItems = [this](const QList<QUrl>& urls) { opened.append(urls); };
        value.callbacks.hoverItem = [this](const FinderDrawerFileItem& item) { hovered.append(item.name); };
        value.callbacks.performFileOperation = [this](const QList<QUrl>& urls, const QUrl& to, bool copies) {
            drops.append({urls, to, copies});
        };
        value.contextMenu = [this](const QList<FinderDrawerFileItem>& chosen, QPoint) { menus.append(chosen); };
        if (reportsHeight)
            value.callbacks.contentHeightDidChange = [this](double height) { heights.append(height); };
        return value;
    }
    void update(QString folder = QStringLiteral("/list")) { coordinator->update(view(folder)); }

    // A point on the row away from its icon and name (a row-selection press) or on its name.
    QPoint onRow(int row) const { return QPoint(200, coordinator->tableView()->visualRowRect(row).center().y()); }
    QPoint onName(int row) const { return QPoint(40, coordinator->tableView()->visualRowRect(row).center().y()); }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {},
               Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(type, at, table()->viewport()->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button,
                          buttons, modifiers);
        QCoreApplication::sendEvent(table()->viewport(), &event);
    }
    void click(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton, modifiers);
    }
    void drop(QPoint at, Qt::KeyboardModifiers modifiers, const QList<QUrl>& urls)
    {
        QMimeData mime;
        mime.setData(FinderDrawerFileDropRules::uriListMimeType, FinderDrawerFileDropRules::uriList(urls));
        // As a drag arrives: it enters, moves, then drops.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(table()->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(table()->viewport(), &move);
        highlightAtDrop = table()->dropTargetRow();
        QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(table()->viewport(), &event);
    }

    struct Drop {
        QList<QUrl> urls;
        QUrl destination;
        bool copies;
    };

    ManualScheduler scheduler;
    std::unique_ptr<QWidget> host;
    FinderDrawerFileListCoordinator* coordinator = nullptr;
    QList<FinderDrawerFileItem> items;
    QSet<QString> binding;
    int bindingWrites = 0;
    bool reportsHeight = false;
    Qt::KeyboardModifiers held;
    QList<QList<FinderDrawerFileItem>> reported;
    QStringList entered;
    QList<QList<QUrl>> opened;
    QStringList hovered;
    QList<Drop> drops;
    QList<QList<FinderDrawerFileItem>> menus;
    QList<double> heights;
    std::optional<int> highlightAtDrop;
};

TEST_F(FinderDrawerFileListCoordinatorTest, ReloadsOnlyForNewRowIdsOrANewFolder)
{
    ASSERT_EQ(coordinator->reloadCount(), 1);
    items[1].tagNames = {QStringLiteral("Red")};
    update();
    EXPECT_EQ(coordinator->reloadCount(), 1) << "same ids, same folder: no reload";
    EXPECT_EQ(table()->rows().at(1).item.tagNames, QStringList({"Red"})) << "the new contents are shown";
    items.removeLast();
    update();
    EXPECT_EQ(coordinator->reloadCount(), 2);
    items.clear();
    update(QStringLiteral("/one"));
    update(QStringLiteral("/two"));
    EXPECT_EQ(coordinator->reloadCount(), 4) << "two empty folders still differ";
}

TEST_F(FinderDrawerFileListCoordinatorTest, TheDrawersSelectionIsAppliedWithoutBeingReportedBack)
{
    binding = {QStringLiteral("/list/nowhere")};
    update();
    EXPECT_TRUE(table()->selectedRows().empty());
    binding = {QStringLiteral("/list/a.txt"), QStringLiteral("/list/Archive")};
    update();
    EXPECT_EQ(table()->selectedRows(), (FinderDrawerRowSet{1, 3}));
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(bindingWrites, 0);
}

TEST_F(FinderDrawerFileListCoordinatorTest, APressWritesTheBindingAtOnceAndReportsAtRelease)
{
    mouse(QEvent::MouseButtonPress, onRow(2), Qt::LeftButton);
    EXPECT_EQ(binding, QSet<QString>({"/list/b.txt"}));
    EXPECT_TRUE(reported.isEmpty()) << "held back while the button is down";
    mouse(QEvent::MouseButtonRelease, onRow(2), Qt::NoButton);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported.first().first().name, QStringLiteral("b.txt"));
}

TEST_F(FinderDrawerFileListCoordinatorTest, AMarqueeWritesEveryChangeAndReportsOnceAtMouseUp)
{
    const QPoint below(200, int(table()->contentHeight()) + 40);
    mouse(QEvent::MouseButtonPress, below, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(200, onRow(3).y()), Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(200, onRow(1).y()), Qt::LeftButton);
    EXPECT_EQ(binding, QSet<QString>({"/list/a.txt", "/list/b.txt", "/list/Archive"}));
    EXPECT_GE(bindingWrites, 2);
    EXPECT_TRUE(reported.isEmpty());
    mouse(QEvent::MouseButtonRelease, QPoint(200, onRow(1).y()), Qt::NoButton);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported.first().size(), 3);
    EXPECT_TRUE(entered.isEmpty()) << "a marquee is no click";
}

TEST_F(FinderDrawerFileListCoordinatorTest, APlainClickEntersAFolderAndACtrlOrShiftClickOnlySelects)
{
    click(onRow(0), Qt::ControlModifier);
    click(onRow(3), Qt::ShiftModifier);
    EXPECT_TRUE(entered.isEmpty());
    click(onRow(3));
    EXPECT_EQ(entered, QStringList({"Archive"}));
    click(onName(0));
    EXPECT_EQ(entered, QStringList({"Archive", "Inbox"})) << "a click on the name enters as well";
}

TEST_F(FinderDrawerFileListCoordinatorTest, ADoubleClickOpensFilesAndEntersALoneFolder)
{
    click(onRow(1));
    mouse(QEvent::MouseButtonDblClick, onRow(1), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, onRow(1), Qt::NoButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QList<QUrl>({items[1].url}));
    binding = {QStringLiteral("/list/Inbox"), QStringLiteral("/list/b.txt")};
    update();
    coordinator->doubleClick();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), QList<QUrl>({items[0].url, items[2].url})) << "the folder is opened, not entered";
    EXPECT_TRUE(entered.isEmpty());
}

TEST_F(FinderDrawerFileListCoordinatorTest, HoveringAFileForTwoTenthsOfASecondPreviewsItOnce)
{
    mouse(QEvent::MouseMove, onRow(1), Qt::NoButton);
    scheduler.advance(std::chrono::milliseconds(199));
    EXPECT_TRUE(hovered.isEmpty());
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(hovered, QStringList({"a.txt"}));
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(hovered.size(), 1);

    mouse(QEvent::MouseMove, QPoint(200, onRow(0).y()), Qt::NoButton);
    mouse(QEvent::MouseMove, onRow(2), Qt::NoButton);
    scheduler.advance(std::chrono::milliseconds(150));
    mouse(QEvent::MouseMove, onRow(1), Qt::NoButton);
    scheduler.advance(std::chrono::milliseconds(150));
    EXPECT_EQ(hovered.size(), 1) << "moving on within 0.2 s cancels the first";
    scheduler.advance(std::chrono::milliseconds(50));
    EXPECT_EQ(hovered, QStringList({"a.txt", "a.txt"}));
}

TEST_F(FinderDrawerFileListCoordinatorTest, NoHoverPreviewForFoldersHeldKeysOrARename)
{
    const auto hoverAgain = [this](int row) {
        mouse(QEvent::MouseMove, QPoint(230, int(table()->contentHeight()) + 30), Qt::NoButton);
        mouse(QEvent::MouseMove, onRow(row), Qt::NoButton);
        scheduler.advance(std::chrono::seconds(1));
    };
    hoverAgain(0);
    EXPECT_TRUE(hovered.isEmpty()) << "a folder";
    held = Qt::AltModifier;
    hoverAgain(1);
    EXPECT_TRUE(hovered.isEmpty()) << "Alt held";
    held = {};
    coordinator->setRenamingItem(QStringLiteral("/list/b.txt"));
    hoverAgain(1);
    EXPECT_TRUE(hovered.isEmpty()) << "an inline rename runs";
    coordinator->setRenamingItem(std::nullopt);
    hoverAgain(1);
    EXPECT_EQ(hovered, QStringList({"a.txt"}));
    mouse(QEvent::MouseMove, onRow(2), Qt::NoButton);
    update(QStringLiteral("/elsewhere"));
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(hovered.size(), 1) << "a folder change cancels the pending preview";
}

TEST_F(FinderDrawerFileListCoordinatorTest, TheContentHeightIsReportedWhenItChangesAndAfterAReload)
{
    update();
    QCoreApplication::processEvents();
    EXPECT_TRUE(heights.isEmpty()) << "no callback, nothing scheduled";
    reportsHeight = true;
    update(QStringLiteral("/other"));
    QCoreApplication::processEvents();
    EXPECT_EQ(heights, QList<double>({4 * 28.0}));
    update(QStringLiteral("/other"));
    QCoreApplication::processEvents();
    EXPECT_EQ(heights.size(), 1) << "unchanged: not reported";
    update(QStringLiteral("/list"));
    QCoreApplication::processEvents();
    EXPECT_EQ(heights.size(), 2) << "a reload reports again";
}

TEST_F(FinderDrawerFileListCoordinatorTest, DropsGoIntoFolderRowsAndBelowTheLastRowIntoTheListsFolder)
{
    const QList<QUrl> dragged{QUrl::fromLocalFile(QStringLiteral("/elsewhere/x.txt"))};
    drop(onRow(0), Qt::ShiftModifier, dragged);
    EXPECT_EQ(highlightAtDrop, 0) << "the folder row is highlighted";
    ASSERT_EQ(drops.size(), 1);
    EXPECT_EQ(drops.last().destination, items[0].url);
    EXPECT_FALSE(drops.last().copies) << "Shift moves";
    EXPECT_EQ(table()->dropTargetRow(), std::nullopt);

    // The last row is a folder; the drop lands below it.
    drop(QPoint(120, int(table()->contentHeight()) + 20), {}, dragged);
    EXPECT_EQ(highlightAtDrop, std::nullopt) << "no row highlighted below the last";
    ASSERT_EQ(drops.size(), 2);
    EXPECT_EQ(drops.last().destination, QUrl::fromLocalFile(QStringLiteral("/list"))) << "not into the last row's folder";
    EXPECT_TRUE(drops.last().copies) << "from another program: copy";

    drop(onRow(1), Qt::ControlModifier, dragged);
    ASSERT_EQ(drops.size(), 3);
    EXPECT_EQ(drops.last().destination, QUrl::fromLocalFile(QStringLiteral("/list"))) << "a file row: the list's folder";
    EXPECT_TRUE(drops.last().copies);

    drop(onRow(0), {}, {QUrl(QStringLiteral("https://example.org/"))});
    EXPECT_EQ(drops.size(), 3) << "no file URLs: rejected";
    EXPECT_EQ(highlightAtDrop, std::nullopt);
}

TEST_F(FinderDrawerFileListCoordinatorTest, ADragFromInsideMovesOnOneFileSystemAndCopiesAcross)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("into")));
    QFile file(dir.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    int offThread = 0;
    coordinator->fileSystemExecutor = [&](QObject*, std::function<std::optional<bool>()> work,
                                          std::function<void(std::optional<bool>)> deliver) {
        ++offThread;
        deliver(work());
    };
    const QUrl into = QUrl::fromLocalFile(dir.filePath(QStringLiteral("into")));
    coordinator->dropFiles({QUrl::fromLocalFile(file.fileName())}, into, {}, true);
    ASSERT_EQ(drops.size(), 1);
    EXPECT_FALSE(drops.last().copies) << "one file system: move";
    EXPECT_EQ(offThread, 1) << "the file system is read through the executor";
    if (QFileInfo::exists(QStringLiteral("/proc/self"))) {
        coordinator->dropFiles({QUrl::fromLocalFile(QStringLiteral("/proc/self"))}, into, {}, true);
        ASSERT_EQ(drops.size(), 2);
        EXPECT_TRUE(drops.last().copies) << "across file systems: copy";
    }
    coordinator->dropFiles({QUrl::fromLocalFile(file.fileName())}, into, Qt::ControlModifier, true);
    ASSERT_FALSE(drops.isEmpty());
    EXPECT_TRUE(drops.last().copies) << "Ctrl copies";
    EXPECT_LE(offThread, 2) << "a modifier decides without reading the file system";
}

TEST_F(FinderDrawerFileListCoordinatorTest, ASecondaryClickSelectsAnUnselectedRowThenAsksForItsMenu)
{
    binding = {QStringLiteral("/list/a.txt"), QStringLiteral("/list/b.txt")};
    update();
    mouse(QEvent::MouseButtonPress, onRow(2), Qt::RightButton, {}, Qt::RightButton);
    QContextMenuEvent onSelected(QContextMenuEvent::Mouse, onRow(2), table()->viewport()->mapToGlobal(onRow(2)));
    QCoreApplication::sendEvent(table()->viewport(), &onSelected);
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus.last().size(), 2) << "a selected row: the whole selection";

    mouse(QEvent::MouseButtonPress, onRow(3), Qt::RightButton, {}, Qt::RightButton);
    QContextMenuEvent onOther(QContextMenuEvent::Mouse, onRow(3), table()->viewport()->mapToGlobal(onRow(3)));
    QCoreApplication::sendEvent(table()->viewport(), &onOther);
    ASSERT_EQ(menus.size(), 2);
    ASSERT_EQ(menus.last().size(), 1);
    EXPECT_EQ(menus.last().first().name, QStringLiteral("Archive"));
    EXPECT_EQ(binding, QSet<QString>({"/list/Archive"}));
    ASSERT_EQ(reported.size(), 1) << "the drawer follows the new selection";
}

TEST_F(FinderDrawerFileListCoordinatorTest, ADragFromANameCarriesTheSelectedFilesAndReportsTheSelectionAfterwards)
{
    binding = {QStringLiteral("/list/a.txt"), QStringLiteral("/list/b.txt")};
    update();
    QByteArray carried;
    bool reportedDuring = false;
    table()->startDrag = [&](QMimeData* mime) {
        carried = mime->data(FinderDrawerFileDropRules::uriListMimeType);
        delete mime;
        // The selection changes while the drag runs.
        table()->selectRows({1});
        reportedDuring = !reported.isEmpty();
    };
    mouse(QEvent::MouseButtonPress, onName(2), Qt::LeftButton);
    mouse(QEvent::MouseMove, onName(2) + QPoint(0, 12), Qt::LeftButton);
    EXPECT_EQ(FinderDrawerFileDropRules::parseUriList(carried), QList<QUrl>({items[1].url, items[2].url}));
    EXPECT_FALSE(reportedDuring) << "held back while the drag runs";
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported.first().size(), 1);
    mouse(QEvent::MouseButtonRelease, onName(2) + QPoint(0, 12), Qt::NoButton);
    EXPECT_EQ(reported.size(), 1) << "the drag's end was the press's end";
}

TEST_F(FinderDrawerFileListCoordinatorTest, APressAwayFromTheNameNeverStartsADrag)
{
    bool dragged = false;
    table()->startDrag = [&](QMimeData* mime) {
        dragged = true;
        delete mime;
    };
    mouse(QEvent::MouseButtonPress, onRow(1), Qt::LeftButton);
    mouse(QEvent::MouseMove, onRow(3), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, onRow(3), Qt::NoButton);
    EXPECT_FALSE(dragged);
    EXPECT_EQ(table()->selectedRows(), (FinderDrawerRowSet{1, 2, 3}));
}

} // namespace
} // namespace quaymark
