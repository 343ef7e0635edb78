// The Finder drawer's browsing as start-up wires it, on a real X server under openbox, over a
// temporary home with rows of columns, every click, pointer move and key through XTest: a file
// clicked in the lower row with the preview on focuses its folder without the drawer closing under
// the still pointer; the title bar's fold button folds as "Show Finder Sidebar" does; titles too
// long for their column are elided, one that fits is whole; Downloads, whose files carry no date
// added, is grouped by their dates modified and says so; and the inspector follows the search's
// highlighted row as the user types into the clicked search field.
#include "Quaymark/App/Finder/FinderDrawerStartupFixture.hpp"
#include "Quaymark/App/X11StartupMenu.hpp"
#include "Quaymark/App/X11StartupUser.hpp"
#include "Support/ServerPointerMoves.hpp"

#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/Finder/FinderDrawerFileSections.hpp"
#include "Simulated/Workspace/SimulatedDisplays.hpp"
#include "Support/Widgets/ElidedLabel.hpp"
#include "Views/Finder/Columns/FinderDrawerFolderHeader.hpp"
#include "Views/Finder/Columns/FinderDrawerHeaderTools.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"
#include "Views/Finder/Preview/FinderDrawerFileName.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewPane.hpp"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quaymark {
namespace finder_browsing_startup_tests {

class FinderDrawerBrowsingStartupTest : public FinderDrawerStartupFixture {
protected:
    void prepareHome() override
    {
        // The home, four standard folders and the added Screenshots: the columns stand in rows of three.
        for (const char* folder : {"Documents", "Music", "Pictures", "Downloads", "Screenshots", "My Folder", "Projects"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromUtf8(folder)));
        for (const char* name : {"alpha.txt", "beta.txt", "gamma.md"})
            writeFile(QStringLiteral("Projects/") + QString::fromUtf8(name));
        for (const char* folder : {"Downloads", "Documents", "Music", "Pictures"})
            for (int i = 1; i <= 12; ++i)
                writeFile(QStringLiteral("%1/file %2.txt").arg(QString::fromUtf8(folder)).arg(i, 2, 10, QLatin1Char('0')));
        prepareDelegate = [this](AppDelegate&) {
            // One screen of 1920 x 1080, as under Xvfb: the columns stand higher than a focused folder.
            platform::SimulatedDisplay screen;
            screen.display.id = 1;
            screen.display.name = QStringLiteral("Screen");
            screen.display.frame = QRectF(0, 0, 1920, 1080);
            screen.display.visibleFrame = screen.display.frame;
            screen.display.isPrimary = true;
            screen.spaces = {platform::Space{1, 1, platform::SpaceType::User}, platform::Space{2, 1, platform::SpaceType::User}};
            screen.currentSpace = 1;
            desktop->setDisplays({screen});
            configuration->set(QStringLiteral(R"(["%1"])").arg(home.filePath(QStringLiteral("Screenshots"))),
                               FinderDrawerController::addedFolderPathsKey);
        };
    }
    void writeFile(const QString& relative)
    {
        QFile file(home.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    bool settleUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(30000);
        while (!done() && !deadline.hasExpired()) {
            settle();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return done();
    }
    // Lets the drawer's clock run in steps of its close monitor.
    void runFor(std::chrono::milliseconds span)
    {
        for (auto left = span; left.count() > 0; left -= std::chrono::milliseconds(50)) {
            scheduler.advance(std::chrono::milliseconds(50));
            QCoreApplication::processEvents();
        }
    }
    FinderDrawerController& finder() { return drawers->finder(); }
    // Shown and not on its way out.
    bool isOpen() { return finder().isVisible() && !finder().drawer().isClosing(); }
    // The size of the drawer's window.
    QSize windowSize()
    {
        auto* window = dynamic_cast<QWidget*>(finder().drawer().panel());
        return window ? window->size() : QSize();
    }
    // The drawer's frame once the frame updates it asked for are made.
    QRectF settledFrame()
    {
        runFor(std::chrono::milliseconds(100));
        return finder().drawer().frame();
    }
    FinderDrawerViewWidget* showUnfolded()
    {
        // The drawer's frames change without sliding (slides run on the real clock): the test's
        // clock drives every step.
        finder().drawer().animationsAllowed = [] { return false; };
        scheduler.advance(std::chrono::seconds(4));
        settle();
        showFiles();
        if (!finder().isVisible() || !finder().contentHost())
            return nullptr;
        auto* view = finder().contentHost()->findChild<FinderDrawerViewWidget*>();
        if (!view)
            return nullptr;
        enterDrawer(view);
        click(view->unfoldButton(), view->unfoldButton()->rect().center());
        // The unfold's animation runs its 1.3 s.
        scheduler.advance(std::chrono::milliseconds(1400));
        settle();
        const QString homeName = QFileInfo(home.path()).fileName();
        if (!settleUntil([&] { return !view->entryNames(homeName).isEmpty() && !view->entryNames(QStringLiteral("Downloads")).isEmpty(); }))
            return nullptr;
        return view;
    }
    // A point of a widget on the desktop's screens.
    QPointF appKit(QWidget* widget, QPoint at) const
    {
        return platform::ScreenGeometry::toAppKit(QPointF(widget->mapToGlobal(at)), desktop->displays().primaryDisplay()->frame);
    }
    // Where the pointer goes once the drawer shows, before its first click.
    virtual void enterDrawer(QWidget* view) = 0;
    // The pointer goes where the click lands, then the click.
    virtual void click(QWidget* widget, QPoint at) = 0;
    // The pointer goes to a point of the desktop's screens.
    virtual void movePointer(QPointF appKitPoint) = 0;
    void clickRow(FinderDrawerTableView* list, int row) { click(list->viewport(), list->visualRowRect(row).center()); }
    static FinderDrawerFolderHeader* focusedHeader(FinderDrawerViewWidget* view)
    {
        for (FinderDrawerFolderHeader* candidate : view->findChildren<FinderDrawerFolderHeader*>())
            if (candidate->isVisible() && candidate->variant() == FinderDrawerFolderHeader::TitleVariant::focusedNavigation)
                return candidate;
        return nullptr;
    }
    // The focused folder's bar once it rests: a bar shown while the focus settles may give its
    // place to another.
    FinderDrawerFolderHeader* restingFocusedHeader(FinderDrawerViewWidget* view)
    {
        QPointer<FinderDrawerFolderHeader> last;
        int unchanged = 0;
        settleUntil([&] {
            FinderDrawerFolderHeader* bar = focusedHeader(view);
            unchanged = bar && bar == last ? unchanged + 1 : 0;
            last = bar;
            return unchanged >= 5;
        });
        return last;
    }
    static FinderDrawerFolderHeader* columnHeader(FinderDrawerViewWidget* view, const QString& title)
    {
        QWidget* column = view->column(title);
        return column ? column->findChild<FinderDrawerFolderHeader*>() : nullptr;
    }
    // Opens the folder row of that name in the home column.
    bool openFromHome(FinderDrawerViewWidget* view, const QString& name)
    {
        const QString homeName = QFileInfo(home.path()).fileName();
        FinderDrawerTableView* list = view->entryList(homeName);
        const int row = int(view->entryNames(homeName).indexOf(name));
        if (!list || row < 0)
            return false;
        clickRow(list, row);
        return settleUntil([&] { return view->focusedTitle() == name && focusedHeader(view); });
    }
    static QString previewedName(FinderDrawerViewWidget* view)
    {
        FinderDrawerPreviewPane* pane = view->previewPane();
        auto* name = pane ? pane->findChild<FinderDrawerFileName*>(QStringLiteral("finderPreviewName")) : nullptr;
        return name && name->isVisible() ? name->text() : QString();
    }
    // What a title label draws: an elided label its cut text, any other label its whole text.
    static QString drawnText(const QLabel* label)
    {
        if (const auto* elided = qobject_cast<const ElidedLabel*>(label))
            return elided->shownText();
        return label->text();
    }
    static QStringList rows(FinderDrawerTableView* list)
    {
        QStringList out;
        for (const FinderDrawerFileListRow& row : list ? list->rows() : QList<FinderDrawerFileListRow>())
            out.append(row.isGroup() ? QStringLiteral("# ") + row.title : row.item.name);
        return out;
    }
};

// On a real X server under a window manager: the screens and the pointer are the server's, and
// every click and key goes through XTest, the keys to the window the server gives the keyboard
// to. Runs as FinderDrawerBrowsingOnX11 under Xvfb and openbox (skipped elsewhere).
class FinderDrawerBrowsingOnX11 : public FinderDrawerBrowsingStartupTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as FinderDrawerBrowsingOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        FinderDrawerBrowsingStartupTest::SetUp();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    // The hand that chose "Show Files" is in the drawer at once (a path from where the pointer
    // rests would leave it outside for longer than the drawer's close delay).
    void enterDrawer(QWidget* view) override
    {
        ASSERT_TRUE(quaymark::testing::moveServerPointer(user.keyboard(), view->window()->geometry().center()));
        step();
    }
    // Once the widget rests where the server shows it, and the program had the release.
    void click(QWidget* widget, QPoint at) override
    {
        const std::string name = widget->metaObject()->className();
        EXPECT_TRUE(user.clickOn(widget, at)) << "the click reached the " << name;
        settle();
    }
    void movePointer(QPointF appKitPoint) override
    {
        const QPointF at = platform::ScreenGeometry::toTopLeft(appKitPoint, desktop->displays().primaryDisplay()->frame);
        user.moveAlong(at.toPoint());
        settle();
    }
    void step()
    {
        scheduler.advance(std::chrono::milliseconds(20));
        settle();
    }

    quaymark::testing::X11StartupUser user{[this] { step(); }};
};

TEST_F(FinderDrawerBrowsingOnX11, ALowerRowFileClickedWithThePreviewOnKeepsTheDrawerUnderTheStillPointer)
{
    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr);
    // A small folder focused once, the preview turned on there, then home again: the drawer
    // remembers the small folder's height.
    ASSERT_TRUE(openFromHome(view, QStringLiteral("Projects")));
    ASSERT_TRUE(settleUntil([&] { return view->entryNames().size() == 3; }));
    FinderDrawerFolderHeader* bar = restingFocusedHeader(view);
    ASSERT_TRUE(bar && bar->previewToggle());
    click(bar->previewToggle(), bar->previewToggle()->rect().center());
    ASSERT_TRUE(settleUntil([&] { return view->state().showsPreview.value(); })) << "the clicked toggle turned the preview on";
    bar = restingFocusedHeader(view);
    ASSERT_TRUE(bar && bar->homeButton());
    click(bar->homeButton(), bar->homeButton()->rect().center());
    ASSERT_TRUE(settleUntil([&] { return view->focusedTitle().isEmpty() && !view->columnTitles().isEmpty(); }));
    const QRectF tiled = settledFrame();
    EXPECT_EQ(windowSize(), tiled.size().toSize()) << "the window as large as the columns' frame, not the focused one's";

    // A file of a column in the lower rows, on show and far below the top of the drawer.
    auto* columns = view->findChild<QScrollArea*>(QStringLiteral("finderDrawerColumns"));
    ASSERT_NE(columns, nullptr);
    FinderDrawerTableView* list = nullptr;
    QString folder;
    int row = -1;
    for (const QString& title : view->columnTitles()) {
        FinderDrawerTableView* candidate = view->entryList(title);
        for (int i = 0; candidate && i < candidate->rows().size() && row < 0; ++i) {
            const QPoint centre = candidate->visualRowRect(i).center();
            const QPoint inColumns = columns->viewport()->mapFromGlobal(candidate->viewport()->mapToGlobal(centre));
            const double below = tiled.top() + tiled.height() - appKit(candidate->viewport(), centre).y();
            if (!candidate->rows().at(i).isGroup() && !candidate->rows().at(i).item.isDirectory &&
                columns->viewport()->rect().contains(inColumns) && below > 680) {
                list = candidate;
                folder = title;
                row = i;
            }
        }
        if (row >= 0)
            break;
    }
    ASSERT_GE(row, 0) << "a file row more than 680 points below the drawer's top, among " << view->columnTitles().join(u", ").toStdString();
    const QString clicked = list->rows().at(row).item.name;
    clickRow(list, row);
    ASSERT_TRUE(settleUntil([&] { return view->focusedTitle() == folder; }));
    const QRectF focused = settledFrame();
    EXPECT_EQ(focused.size(), QSizeF(300 + 1 + 310, 620)) << "the list, the divider and the inspector; 620 high at least";
    EXPECT_EQ(windowSize(), focused.size().toSize());
    EXPECT_LT(focused.height(), tiled.height()) << "the focused layout is lower than the columns";
    EXPECT_EQ(previewedName(view), clicked);

    // The pointer stays where it clicked, below the shrunk drawer, well past every short protection.
    runFor(std::chrono::seconds(3));
    EXPECT_TRUE(isOpen()) << "closed under the still pointer";

    // Once the pointer leaves for elsewhere the drawer closes as ever.
    movePointer(QPointF(focused.right() + 300, focused.top() - 20));
    runFor(std::chrono::seconds(1));
    EXPECT_FALSE(isOpen());
}

TEST_F(FinderDrawerBrowsingOnX11, TheFoldButtonFoldsTheDrawerAsShowFinderSidebarDoes)
{
    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->foldButton() && view->foldButton()->isVisible());
    EXPECT_EQ(settledFrame().width(), 584) << "the columns' width";


    // "Show Finder Sidebar" from the title bar's actions menu.
    QToolButton* actions = view->headerTools()->actionsButton();
    ASSERT_TRUE(actions && actions->isVisible());
    const QPointer<QMenu> menu = view->headerTools()->actionsMenu();
    QAction* sidebar = menu->findChild<QAction*>(QStringLiteral("finderShowSidebar"));
    ASSERT_NE(sidebar, nullptr);
    // The button's press runs its menu in a loop of its own: the hand chooses from there, once
    // the menu shows.
    bool chosen = false;
    const QMetaObject::Connection shows = QObject::connect(menu, &QMenu::aboutToShow, menu, [&] {
        QTimer::singleShot(0, menu, [&] { chosen = quaymark::testing::chooseInOpenMenu(user, menu, sidebar); });
    });
    user.clickOn(actions, actions->rect().center());
    QObject::disconnect(shows);
    ASSERT_TRUE(chosen) << "Show Finder Sidebar clicked in the actions menu";
    ASSERT_TRUE(settleUntil([&] { return !view->state().isLoading; }));
    const QRectF byMenu = settledFrame();
    ASSERT_EQ(view->state().presentation(), FinderDrawerView::Presentation::folded);
    EXPECT_LT(byMenu.width(), 584) << "the sidebar is narrower than the columns";

    // Unfolded again, then the fold button.
    click(view->unfoldButton(), view->unfoldButton()->rect().center());
    scheduler.advance(std::chrono::milliseconds(1400));
    ASSERT_TRUE(settleUntil([&] { return !view->columnTitles().isEmpty(); }));
    ASSERT_EQ(settledFrame().width(), 584);
    click(view->foldButton(), view->foldButton()->rect().center());
    ASSERT_TRUE(settleUntil([&] {
        return view->state().presentation() == FinderDrawerView::Presentation::folded && !view->state().isLoading
            && !finder().widthState.usesTiledLayout;
    })) << "the clicked fold button folded the drawer";
    EXPECT_EQ(settledFrame(), byMenu) << "the same frame as the menu's";
    runFor(std::chrono::seconds(3));
    EXPECT_TRUE(isOpen()) << "the still pointer keeps the drawer";
}

TEST_F(FinderDrawerBrowsingOnX11, TitlesTooLongForTheirColumnAreElidedAndOneThatFitsIsWhole)
{
    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr);
    // The columns at their narrowest, as a drag of a column's edge leaves them.
    view->state().saveColumnWidth(FinderDrawerView::kMinimumColumnWidth);
    ASSERT_TRUE(settleUntil([&] {
        QWidget* column = view->column(QStringLiteral("Screenshots"));
        return column && column->width() == int(FinderDrawerView::kMinimumColumnWidth);
    }));
    for (const QString& title : {QStringLiteral("Downloads"), QStringLiteral("Screenshots")}) {
        SCOPED_TRACE(title.toStdString());
        FinderDrawerFolderHeader* header = columnHeader(view, title);
        ASSERT_NE(header, nullptr);
        QLabel* label = header->titleLabel();
        ASSERT_NE(label, nullptr);
        const QFontMetricsF metrics(label->font());
        ASSERT_GT(metrics.horizontalAdvance(title), label->contentsRect().width()) << "the name is longer than its room";
        const QString drawn = drawnText(label);
        EXPECT_LE(metrics.horizontalAdvance(drawn), label->contentsRect().width()) << "drawn past its edge: " << drawn.toStdString();
        EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
        EXPECT_TRUE(title.startsWith(drawn.chopped(1))) << drawn.toStdString();
    }

    // A focused folder whose name fits its bar shows it whole.
    ASSERT_TRUE(openFromHome(view, QStringLiteral("My Folder")));
    FinderDrawerFolderHeader* bar = restingFocusedHeader(view);
    ASSERT_NE(bar, nullptr);
    QLabel* label = bar->titleLabel();
    ASSERT_GT(label->contentsRect().width(), QFontMetricsF(label->font()).horizontalAdvance(QStringLiteral("My Folder")));
    EXPECT_EQ(drawnText(label), QStringLiteral("My Folder"));
}

TEST_F(FinderDrawerBrowsingOnX11, DownloadsWithoutDatesAddedIsGroupedByDateModifiedAndSaysSo)
{
    // Two downloads of today, one of 40 days ago; the files record no date added.
    scheduler.manualClock().setWallTime(QDateTime::currentDateTime());
    const QDateTime old = QDateTime::currentDateTime().addDays(-40);
    QFile older(home.filePath(QStringLiteral("Downloads/file 01.txt")));
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    ASSERT_TRUE(older.setFileTime(old, QFileDevice::FileModificationTime));
    older.close();

    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr);
    const QStringList shown = rows(view->entryList(QStringLiteral("Downloads")));
    ASSERT_EQ(shown.size(), 14) << shown.join(u", ").toStdString();
    EXPECT_EQ(shown.first(), QStringLiteral("# Today"));
    EXPECT_EQ(shown.at(12), QStringLiteral("# ") + FinderDrawerFileSections::monthYearTitle(old.date(), QuaymarkLanguages::current()))
        << shown.join(u", ").toStdString();
    EXPECT_EQ(shown.last(), QStringLiteral("file 01.txt"));
    EXPECT_FALSE(shown.contains(QStringLiteral("# No Date")));

    FinderDrawerFolderHeader* header = columnHeader(view, QStringLiteral("Downloads"));
    ASSERT_NE(header, nullptr);
    ASSERT_NE(header->sortNote(), nullptr) << "the column says which dates it is grouped by";
    EXPECT_EQ(header->sortNote()->text(), QStringLiteral("Date Modified"));
    EXPECT_TRUE(header->sortNote()->isVisible());
    EXPECT_EQ(columnHeader(view, QStringLiteral("Documents"))->sortNote(), nullptr) << "no note where no date stands in";
}


TEST_F(FinderDrawerBrowsingOnX11, TheInspectorFollowsTheSearchsHighlightedRowAsTheUserTypes)
{
    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(openFromHome(view, QStringLiteral("Projects")));
    ASSERT_TRUE(settleUntil([&] { return view->entryNames().size() == 3; }));
    FinderDrawerFolderHeader* bar = restingFocusedHeader(view);
    ASSERT_TRUE(bar && bar->previewToggle());
    click(bar->previewToggle(), bar->previewToggle()->rect().center());
    ASSERT_TRUE(settleUntil([&] { return view->previewPane() && view->previewPane()->isVisible(); }));
    FinderDrawerTableView* list = view->entryList();
    ASSERT_NE(list, nullptr);
    clickRow(list, int(view->entryNames().indexOf(QStringLiteral("alpha.txt"))));
    ASSERT_TRUE(settleUntil([&] { return previewedName(view) == QStringLiteral("alpha.txt"); }));

    // A click on the search field gives it the keys.
    QLineEdit* field = view->searchField();
    ASSERT_NE(field, nullptr);
    click(field, field->rect().center());
    ASSERT_TRUE(settleUntil([&] { return field->hasFocus(); })) << "the clicked search field has the keys";
    ASSERT_TRUE(user.holdsTheKeyboard(field->window()->windowHandle())) << "the drawer has the keyboard: " << user.keyboard().inputFocus();

    using User = quaymark::testing::X11StartupUser;
    struct Step {
        const char* keys;
        quint32 key;
        const char* highlighted;
    };
    const Step steps[] = {
        {"gam", 0, "gamma.md"}, // typed: the first match
        {nullptr, User::keysymBackSpace, "gamma.md"},
        {nullptr, User::keysymBackSpace, "gamma.md"},
        {nullptr, User::keysymBackSpace, nullptr}, // no text: nothing highlighted
        {"a", 0, "alpha.txt"},
        {nullptr, User::keysymDown, "beta.txt"}, // the arrow moves the highlight
        {nullptr, User::keysymDown, "gamma.md"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys ? step.keys : QString::number(step.key, 16).toStdString());
        const QString before = field->text();
        if (step.keys)
            user.type(QString::fromUtf8(step.keys));
        else
            user.key(step.key);
        if (step.key != User::keysymDown) {
            ASSERT_TRUE(settleUntil([&] { return field->text() != before; }))
                << "the typed key reached the field: it shows \"" << field->text().toStdString() << "\", the keys are with "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no widget") << " in "
                << (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->objectName().toStdString() : std::string("no window"))
                << ", the server's focus " << user.keyboard().inputFocus() << ", the drawer " << field->window()->winId()
                << (isOpen() ? " open" : " closed");
        }
        settle();
        FinderDrawerView& state = view->state();
        const QString highlighted = step.highlighted ? home.filePath(QStringLiteral("Projects/") + QString::fromUtf8(step.highlighted)) : QString();
        const QSet<QString> expected = step.highlighted ? QSet<QString>{highlighted} : QSet<QString>{};
        EXPECT_TRUE(settleUntil([&] { return state.selectedItemIDs == expected; }))
            << "highlighted: " << QStringList(state.selectedItemIDs.values()).join(u", ").toStdString();
        EXPECT_TRUE(settleUntil([&] { return previewedName(view) == QString::fromUtf8(step.highlighted ? step.highlighted : ""); }))
            << "the inspector shows " << previewedName(view).toStdString();
    }
}

} // namespace finder_browsing_startup_tests
} // namespace quaymark
