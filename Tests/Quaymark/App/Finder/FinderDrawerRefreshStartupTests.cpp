// The Finder drawer's refreshes and column drag as the program runs them on the demo desktop over a
// temporary home: a column dragged by its title with real mouse events while a refresh lands,
// the header's tools, and a file made on disk showing up in its shown folder.
#include "Quaymark/App/Finder/FinderDrawerStartupFixture.hpp"

#include "Ordering/ReorderSwapGate.hpp"
#include "Views/Finder/Columns/FinderDrawerVerticalScrollConfigurator.hpp"
#include "Views/Finder/Columns/FinderDrawerColumnDrag.hpp"
#include "Views/Finder/Columns/FinderDrawerHeaderTools.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerShowCoordinator.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace quaymark {
namespace {

class FinderDrawerRefreshStartupTest : public FinderDrawerStartupFixture {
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
        FinderDrawerStartupFixture::TearDown();
    }
    // The drawer shown and unfolded into its columns.
    FinderDrawerViewWidget* unfoldedView()
    {
        scheduler.advance(std::chrono::seconds(4));
        settle();
        showFiles();
        if (!drawers->finder().isVisible() || !drawers->finder().contentHost())
            return nullptr;
        auto* view = drawers->finder().contentHost()->findChild<FinderDrawerViewWidget*>();
        if (!view)
            return nullptr;
        QTest::mouseClick(view->unfoldButton(), Qt::LeftButton);
        settle();
        // The unfold's animation runs its 1.3 s.
        scheduler.advance(std::chrono::milliseconds(1400));
        settle();
        return view;
    }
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
    // The pressed pointer moved from `label`'s centre towards `target`'s, in steps.
    static void moveTowards(QLabel* label, QWidget* target, int steps)
    {
        const QPoint start = label->rect().center();
        const QPoint end = label->mapFromGlobal(target->mapToGlobal(target->rect().center()));
        for (int step = 1; step <= steps; ++step) {
            QTest::mouseMove(label, start + (end - start) * step / steps);
            QCoreApplication::processEvents();
        }
    }
    QString homeName() const { return QFileInfo(home.path()).fileName(); }
    // Settles, with inotify's events let in, until the condition holds.
    bool settleUntil(const std::function<bool()>& done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 20000) {
            QTest::qWait(20);
            scheduler.advance(FinderDrawerShowCoordinator::kChangeSettleDelay);
            settle();
        }
        return done();
    }
};

TEST_F(FinderDrawerRefreshStartupTest, AColumnDraggedByItsTitleSurvivesARefreshAndItsDropIsStored)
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

    QTest::mousePress(title, Qt::LeftButton, {}, title->rect().center());
    moveTowards(title, target, 6);
    ASSERT_TRUE(view->columnDrag()->isDragging()) << "the move went past the drag distance";
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->scrollConfigurator()->isAutoScrolling()) << "the columns scroll at their edges during the drag";
    const QStringList moved{before.at(0), before.at(2), before.at(3), name};
    EXPECT_EQ(view->columnTitles(), moved) << "the columns made room at once: "
                                           << view->columnTitles().join(u", ").toStdString();

    // A refresh lands while the pointer still holds the column.
    view->state().refresh(false);
    settle();
    EXPECT_FALSE(view->state().isLoading) << "the refresh was applied";
    ASSERT_TRUE(title) << "the title under the pointer is not deleted mid-drag";
    ASSERT_TRUE(dragged);
    EXPECT_EQ(view->column(name), dragged.data()) << "no rebuild mid-drag";
    EXPECT_EQ(view->columnTitles(), moved);

    QTest::mouseMove(title, title->rect().center() + QPoint(1, 0));
    QTest::mouseRelease(title, Qt::LeftButton, {}, title->rect().center());
    settle();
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
    scheduler.advance(std::chrono::seconds(4));
    settle();
    showFiles();
    ASSERT_TRUE(drawers->finder().contentHost());
    auto* restarted = drawers->finder().contentHost()->findChild<FinderDrawerViewWidget*>();
    ASSERT_NE(restarted, nullptr);
    if (restarted->columnTitles().isEmpty()) {
        QTest::mouseClick(restarted->unfoldButton(), Qt::LeftButton);
        settle();
        scheduler.advance(std::chrono::milliseconds(1400));
        settle();
    }
    EXPECT_EQ(restarted->columnTitles(), moved);
}

TEST_F(FinderDrawerRefreshStartupTest, TheHeaderRefreshesAndResetsToTheSidebarAfterItsConfirmation)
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
    QTest::mouseClick(tools->refreshButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(view->columnTitles().contains(QStringLiteral("Music"))) << view->columnTitles().join(u", ").toStdString();
    EXPECT_TRUE(view->columnTitles().contains(QStringLiteral("Extra")));

    QAction* reset = tools->actionsMenu()->findChild<QAction*>(QStringLiteral("finderResetToDefault"));
    ASSERT_NE(reset, nullptr);
    reset->trigger();
    ASSERT_NE(tools->alert(), nullptr);
    QPushButton* confirm = nullptr;
    for (QAbstractButton* button : tools->alert()->buttons())
        if (button->text() == QStringLiteral("Reset"))
            confirm = qobject_cast<QPushButton*>(button);
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    settle();
    EXPECT_FALSE(view->columnTitles().contains(QStringLiteral("Extra"))) << "the added folder is forgotten";
    EXPECT_FALSE(view->state().hasCustomSidebarOrder.value());
}

TEST_F(FinderDrawerRefreshStartupTest, AFileMadeOnDiskShowsInItsColumnWithoutAsking)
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
    QElapsedTimer waited;
    waited.start();
    while (!view->entryNames(QStringLiteral("Documents")).contains(QStringLiteral("report.txt")) &&
           waited.elapsed() < 20000) {
        QTest::qWait(20);
        scheduler.advance(FinderDrawerShowCoordinator::kChangeSettleDelay);
        settle();
    }
    EXPECT_TRUE(view->entryNames(QStringLiteral("Documents")).contains(QStringLiteral("report.txt")));

    // Closed, the drawer watches nothing.
    drawers->finder().close();
    settle();
    EXPECT_TRUE(view->showCoordinator()->watchedPaths().isEmpty());
}

// The focused folder's height follows what it lists, section titles included: Downloads grouped
// by date shows a title over each group, which the count of its entries alone leaves out.
TEST_F(FinderDrawerRefreshStartupTest, TheFocusedFolderFitsItsRowsAndTheTitlesOfTheirGroups)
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
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRowRect(row).center());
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
