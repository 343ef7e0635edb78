// The Finder drawer's refreshes and column drag as the program runs them on the demo desktop over a
// temporary home: a column dragged by its title with real mouse events while a refresh lands,
// the header's tools, and a file made on disk showing up in its shown folder. Every click and drag
// goes through XTest on a real X server (FinderDrawerRefreshOnX11 under Xvfb).
#include "Quaymark/App/Finder/FinderDrawerOnX11Fixture.hpp"

#include "Ordering/ReorderSwapGate.hpp"
#include "Views/Finder/Columns/FinderDrawerVerticalScrollConfigurator.hpp"
#include "Views/Finder/Columns/FinderDrawerColumnDrag.hpp"
#include "Views/Finder/Columns/FinderDrawerHeaderTools.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerShowCoordinator.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QCursor>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace quaymark {
namespace {

class FinderDrawerRefreshOnX11 : public FinderDrawerOnX11Fixture {
protected:
    void prepareHome() override
    {
        for (const char* folder : {"Documents", "Downloads", "Pictures"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromLatin1(folder)));
        ReorderSwapGate::lastSwapMouse.reset();
    }
    void TearDown() override
    {
        ReorderSwapGate::lastSwapMouse.reset();
        FinderDrawerOnX11Fixture::TearDown();
    }
    // The drawer shown and unfolded into its columns.
    FinderDrawerViewWidget* unfoldedView() { return showUnfolded(); }
    static QLabel* titleOf(FinderDrawerViewWidget* view, const QString& title)
    {
        QWidget* column = view->column(title);
        if (!column)
            return nullptr;
        for (QLabel* label : column->findChildren<QLabel*>())
            if (label->text() == title)
                return label;
        return nullptr;
    }
    QString homeName() const { return QFileInfo(home.path()).fileName(); }
    // Steps, with inotify's events let in, until the condition holds.
    bool settleUntil(const std::function<bool()>& done)
    {
        return stepUntil([&] {
            scheduler.advance(FinderDrawerShowCoordinator::kChangeSettleDelay);
            return done();
        });
    }
};

TEST_F(FinderDrawerRefreshOnX11, AColumnDraggedByItsTitleSurvivesARefreshAndItsDropIsStored)
{
    FinderDrawerViewWidget* view = unfoldedView();
    ASSERT_NE(view, nullptr);
    const QStringList before = view->columnTitles();
    ASSERT_EQ(before.size(), 4) << before.join(u", ").toStdString();
    ASSERT_TRUE(before.contains(homeName()));
    // The second column is dragged over the last one.
    const QString name = before.at(1);
    QPointer<QLabel> title = titleOf(view, name);
    QPointer<QWidget> dragged = view->column(name);
    QWidget* target = view->column(before.at(3));
    ASSERT_TRUE(title && dragged && target);

    // Pressed on the title through the server and moved along a path over the last column.
    ASSERT_TRUE(moveTo(title, title->rect().center()));
    user.keyboard().pressButton(1, true);
    step();
    ASSERT_TRUE(moveOnto(target, target->rect().center()));
    ASSERT_TRUE(view->columnDrag()->isDragging()) << "the move went past the drag distance";
    // The hand rests there for the least time between two swaps (a busy machine may hand the
    // program its motions bunched, the last swap just before).
    scheduler.advance(FinderDrawerFolderReorder::Session::swapGuard);
    step();
    EXPECT_TRUE(view->scrollConfigurator()->isAutoScrolling()) << "the columns scroll at their edges during the drag";
    const QStringList moved{before.at(0), before.at(2), before.at(3), name};
    EXPECT_EQ(view->columnTitles(), moved) << "the columns made room under the resting hand: "
                                           << view->columnTitles().join(u", ").toStdString();

    // A refresh lands while the pointer still holds the column.
    view->state().refresh(false);
    settle();
    EXPECT_FALSE(view->state().isLoading) << "the refresh was applied";
    ASSERT_TRUE(title) << "the title under the pointer is not deleted mid-drag";
    ASSERT_TRUE(dragged);
    EXPECT_EQ(view->column(name), dragged.data()) << "no rebuild mid-drag";
    EXPECT_EQ(view->columnTitles(), moved);

    quaymark::testing::ServerButtonReleases releases;
    // A pixel further where the hand rests, and let go.
    user.moveAlong(QCursor::pos() + QPoint(1, 0));
    user.keyboard().pressButton(1, false);
    ASSERT_TRUE(stepUntil([&] { return releases.count > 0; })) << "the release reached the program";
    EXPECT_FALSE(view->columnDrag()->isDragging());
    settle();
    EXPECT_FALSE(view->scrollConfigurator()->isAutoScrolling());
    EXPECT_TRUE(view->state().hasCustomSidebarOrder.value());
    QStringList ids;
    for (const QString& shown : moved)
        ids.append(shown == homeName() ? home.path() : home.filePath(shown));
    EXPECT_EQ(FinderDrawerView::decodedTextList(view->state().sidebarOrderData.value()), ids);
    EXPECT_EQ(view->columnTitles(), moved) << "the stored order after the rebuild";
    EXPECT_NE(view->column(name), dragged.data()) << "built again once the drag ended";

    // After a restart the drawer shows the stored order (the store written out first).
    delegate.reset();
    configuration.reset();
    QCoreApplication::processEvents();
    FinderDrawerPreload::folders.clear();
    startDelegate();
    ASSERT_NE(delegate->mainPanel(), nullptr);
    drawers = delegate->mainPanel()->hoverDrawers();
    ASSERT_NE(drawers, nullptr);
    stillDrawers();
    scheduler.advance(std::chrono::seconds(4));
    settle();
    FinderDrawerViewWidget* restarted = showFilesAndEnter();
    ASSERT_NE(restarted, nullptr);
    if (restarted->columnTitles().isEmpty()) {
        ASSERT_TRUE(unfold(restarted));
    }
    EXPECT_EQ(restarted->columnTitles(), moved);
}

TEST_F(FinderDrawerRefreshOnX11, TheHeaderRefreshesAndResetsToTheSidebarAfterItsConfirmation)
{
    FinderDrawerViewWidget* view = unfoldedView();
    ASSERT_NE(view, nullptr);
    FinderDrawerHeaderTools* tools = view->headerTools();
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->addButton()->isVisible());
    EXPECT_TRUE(tools->actionsButton()->isVisible());

    // A folder made elsewhere shows after the header's refresh.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Music")));
    view->state().hasCustomSidebarOrder = true;
    view->state().addedFolderPathsData = QString::fromUtf8(
        QJsonDocument(QJsonArray{home.filePath(QStringLiteral("Extra"))}).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Extra")));
    ASSERT_TRUE(click(tools->refreshButton()));
    EXPECT_TRUE(stepUntil([&] { return view->columnTitles().contains(QStringLiteral("Music")); }))
        << view->columnTitles().join(u", ").toStdString();
    EXPECT_TRUE(view->columnTitles().contains(QStringLiteral("Extra")));

    QAction* reset = tools->actionsMenu()->findChild<QAction*>(QStringLiteral("finderResetToDefault"));
    ASSERT_NE(reset, nullptr);
    // The button's press runs its menu in a loop of its own: the hand chooses from there, once
    // the menu shows.
    bool chosen = false;
    QMenu* actions = tools->actionsMenu();
    const QMetaObject::Connection shows = QObject::connect(actions, &QMenu::aboutToShow, actions, [&] {
        QTimer::singleShot(0, actions, [&] { chosen = shownMenu() == actions && choose(actions, reset->text()); });
    });
    ASSERT_TRUE(click(tools->actionsButton()));
    QObject::disconnect(shows);
    ASSERT_TRUE(chosen) << "Reset to Default clicked in the actions menu";
    ASSERT_TRUE(stepUntil([&] { return tools->alert() && tools->alert()->isVisible(); }));
    QPushButton* confirm = nullptr;
    for (QAbstractButton* button : tools->alert()->buttons())
        if (button->text() == QStringLiteral("Reset"))
            confirm = qobject_cast<QPushButton*>(button);
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(click(confirm));
    EXPECT_TRUE(stepUntil([&] { return !view->columnTitles().contains(QStringLiteral("Extra")); }))
        << "the added folder is forgotten";
    EXPECT_FALSE(view->state().hasCustomSidebarOrder.value());
}

TEST_F(FinderDrawerRefreshOnX11, AFileMadeOnDiskShowsInItsColumnWithoutAsking)
{
    FinderDrawerViewWidget* view = unfoldedView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->showCoordinator()->watchedPaths().contains(home.filePath(QStringLiteral("Documents"))))
        << view->showCoordinator()->watchedPaths().join(u", ").toStdString();
    ASSERT_FALSE(view->entryNames(QStringLiteral("Documents")).contains(QStringLiteral("report.txt")));
    QFile report(home.filePath(QStringLiteral("Documents/report.txt")));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.close();

    // Generous: inotify's event comes from another thread on a busy machine.
    EXPECT_TRUE(settleUntil(
        [&] { return view->entryNames(QStringLiteral("Documents")).contains(QStringLiteral("report.txt")); }));

    // Closed, the drawer watches nothing.
    drawers->finder().close();
    settle();
    EXPECT_TRUE(view->showCoordinator()->watchedPaths().isEmpty());
}

// The focused folder's height follows what it lists, section titles included: Downloads grouped
// by date shows a title over each group, which the count of its entries alone leaves out.
TEST_F(FinderDrawerRefreshOnX11, TheFocusedFolderFitsItsRowsAndTheTitlesOfTheirGroups)
{
    scheduler.manualClock().setWallTime(QDateTime::currentDateTime());
    const QDateTime old = QDateTime::currentDateTime().addDays(-40);
    for (const char* name : {"today.txt", "older.txt"}) {
        QFile file(home.filePath(QStringLiteral("Downloads/") + QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        if (QLatin1String(name) == QLatin1String("older.txt")) {
            ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }
    FinderDrawerViewWidget* view = unfoldedView();
    ASSERT_NE(view, nullptr);
    FinderDrawerTableView* list = view->entryList(homeName());
    ASSERT_NE(list, nullptr);
    const int row = int(view->entryNames(homeName()).indexOf(QStringLiteral("Downloads")));
    ASSERT_GE(row, 0);
    ASSERT_TRUE(click(list->viewport(), list->visualRowRect(row).center()));
    ASSERT_TRUE(settleUntil([&] { return view->focusedTitle() == QStringLiteral("Downloads") && view->entryNames().size() == 2; }))
        << view->entryNames().join(u", ").toStdString();

    // Two rows under two titles (today, and the month 40 days ago).
    const double rows = 2 * FinderDrawerView::kFocusedRowHeight + 2 * FinderDrawerView::kFocusedSectionHeaderHeight;
    const double wanted = view->state().searchFieldHeight + 52 + 53 + rows + 80 + 12;
    EXPECT_TRUE(settleUntil([&] { return drawers->finder().widthState.focusedContentHeight == wanted; }))
        << drawers->finder().widthState.focusedContentHeight.value_or(-1) << " for " << wanted;
}

} // namespace
} // namespace quaymark
