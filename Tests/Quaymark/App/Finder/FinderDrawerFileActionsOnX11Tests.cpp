// The files drawer as start-up builds it, on a real X server under openbox: every click and key
// goes through XTest to the window the server gives it. Two files selected with the pointer (a
// click, a Control click) and "New Folder with Selection" chosen from their menu leave the new
// folder selected with its name open for editing: typing a name and Return gives the folder that
// name, and the folder is the newest recent location. Duplicate and Move to Trash from the menu
// list the change and remember the folder too. In the search row, the arrows move the highlight
// and every change of the text brings it back to the first result. Rename from a file's menu
// renames it on disk once the new name is typed and Return pressed, and a name the folder has
// already is refused with the typed name kept and the reason shown. Runs as
// FinderDrawerFileActionsOnX11 (skipped elsewhere).
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Support/Panel/DrawerSearchField.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FileList/FinderDrawerRenameTextField.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"
#include "Views/QuaymarkMainMenu.hpp"

#include "Support/X11TestServer.hpp"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QThread>

#include <memory>

using namespace quaymark;
using namespace std::chrono_literals;
using quaymark::testing::XTestKeyboard;

namespace finder_drawer_file_actions_x11_test {

constexpr quint32 keysymReturn = 0xff0d;
constexpr quint32 keysymDown = 0xff54;
constexpr quint32 keysymControl = 0xffe3;
constexpr quint32 keysymBackSpace = 0xff08;

class FinderDrawerFileActionsOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as FinderDrawerFileActionsOnX11 under Xvfb)";
        ASSERT_TRUE(home.isValid());
        m_home.emplace("HOME");
        m_dataHome.emplace("XDG_DATA_HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral(".local/share")).toUtf8());
        for (const char* name : {"alpha.txt", "beta.txt", "plan-one.txt", "plan-two.txt", "plan-three.txt"}) {
            QFile file(home.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(name);
        }
        user = std::make_unique<XTestKeyboard>(qgetenv("DISPLAY"));
        ASSERT_TRUE(user->isConnected());
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        // The screens and the pointer are the X server's, as the program takes them on a real display.
        platform.displays = std::make_shared<platform::QtDisplays>();
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        drawers = delegate->mainPanel()->hoverDrawers();
        ASSERT_NE(drawers, nullptr);
        for (HoverDrawerOwner* owner : drawers->owners())
            owner->drawer().animationsAllowed = [] { return false; };
        pointer = QCursor::pos();
    }
    void TearDown() override
    {
        user.reset();
        DemoDesktopStartup::TearDown();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        FinderDrawerPreload::folders.clear();
        m_home.reset();
        m_dataHome.reset();
    }

    // The program's clock, its workers and its events run on while the server does its part.
    void step()
    {
        scheduler.advance(20ms);
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
    }
    bool stepUntil(const std::function<bool()>& done, int rounds = 1500)
    {
        for (int i = 0; i < rounds && !done(); ++i) {
            step();
            QThread::msleep(2);
        }
        return done();
    }
    void moveAlong(QPoint to)
    {
        user->movePointerAlong({pointer, to}, 8, [&](QPoint at) { stepUntil([&] { return QCursor::pos() == at; }, 200); });
        pointer = to;
    }
    void click(quint8 button = 1)
    {
        user->pressButton(button, true);
        step();
        user->pressButton(button, false);
        step();
    }
    void type(const QString& text)
    {
        for (const QChar ch : text) {
            user->press(ch.unicode());
            user->release(ch.unicode());
            step();
        }
    }
    void key(quint32 keysym)
    {
        user->press(keysym);
        user->release(keysym);
        step();
    }

    // "Show Files" from the panel's menu, then the pointer into the drawer.
    FinderDrawerViewWidget* openDrawer()
    {
        step();
        std::unique_ptr<QMenu> menu(QuaymarkMainMenu::shared().make(true));
        QAction* showFiles = menu->findChild<QAction*>(QStringLiteral("showFiles"));
        if (!showFiles)
            return nullptr;
        showFiles->trigger();
        FinderDrawerController& finder = drawers->finder();
        if (!stepUntil([&] { return finder.isVisible() && finder.contentHost(); }))
            return nullptr;
        auto* view = finder.contentHost()->findChild<FinderDrawerViewWidget*>();
        auto* window = dynamic_cast<QWidget*>(finder.drawer().panel());
        if (!view || !window || !stepUntil([&] { return window->isVisible() && window->width() > 200; }))
            return nullptr;
        moveAlong(window->frameGeometry().center());
        return view;
    }
    // The folded drawer unfolded by a click on its button.
    bool unfold(FinderDrawerViewWidget* view)
    {
        QPushButton* unfoldButton = view->unfoldButton();
        if (!stepUntil([&] { return unfoldButton && unfoldButton->isVisible(); }))
            return false;
        moveAlong(unfoldButton->mapToGlobal(unfoldButton->rect().center()));
        click();
        scheduler.advance(1400ms);
        return stepUntil([&] { return view->state().presentation() != FinderDrawerView::Presentation::folded; });
    }
    // The centre of the row of that name in the list, on the screen.
    static std::optional<QPoint> rowCentre(FinderDrawerTableView* list, const QStringList& names, const QString& name)
    {
        const int row = int(names.indexOf(name));
        if (!list || row < 0)
            return std::nullopt;
        return list->viewport()->mapToGlobal(list->visualRowRect(row).center());
    }
    // The shown popup menu's entry whose text begins so, on the screen.
    std::optional<QPoint> menuEntry(const QString& begins)
    {
        std::optional<QPoint> found;
        stepUntil([&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return false;
            for (QAction* action : menu->actions())
                if (action->text().startsWith(begins))
                    found = menu->mapToGlobal(menu->actionGeometry(action).center());
            return found.has_value();
        });
        return found;
    }
    QString homeName() const { return QFileInfo(home.path()).fileName(); }
    QString canonicalHome() const { return QDir(home.path()).canonicalPath(); }
    // The focused list's entries once the drawer focused the home folder after a click on a file.
    FinderDrawerTableView* focusOnHome(FinderDrawerViewWidget* view, const QString& file)
    {
        if (!unfold(view) || !stepUntil([&] { return view->entryNames(homeName()).contains(file); }))
            return nullptr;
        const auto at = rowCentre(view->entryList(homeName()), view->entryNames(homeName()), file);
        if (!at)
            return nullptr;
        moveAlong(*at);
        click();
        if (!stepUntil([&] { return view->focusedTitle() == homeName() && view->entryNames().contains(file); }))
            return nullptr;
        return view->entryList();
    }
    // The file's row clicked in the focused list, with Control held when asked.
    bool clickRow(FinderDrawerViewWidget* view, const QString& file, bool control)
    {
        const auto at = rowCentre(view->entryList(), view->entryNames(), file);
        if (!at)
            return false;
        moveAlong(*at);
        if (control)
            user->press(keysymControl);
        click();
        if (control)
            user->release(keysymControl);
        step();
        return true;
    }

    // The file's row right-clicked in the focused list and Rename chosen in its menu: the inline
    // field once it shows over the name with the stem selected; none when not.
    FinderDrawerRenameTextField* renameFromTheMenu(FinderDrawerViewWidget* view, const QString& file, const QString& stem)
    {
        const auto at = rowCentre(view->entryList(), view->entryNames(), file);
        if (!at)
            return nullptr;
        moveAlong(*at);
        click(3);
        const std::optional<QPoint> entry = menuEntry(QStringLiteral("Rename"));
        if (!entry)
            return nullptr;
        moveAlong(*entry);
        click();
        FinderDrawerRenameTextField* field = nullptr;
        stepUntil([&] {
            field = view->findChild<FinderDrawerRenameTextField*>();
            return field && field->isVisible() && field->hasFocus() && field->selectedText() == stem;
        });
        return field && field->selectedText() == stem ? field : nullptr;
    }

    QTemporaryDir home;
    std::unique_ptr<XTestKeyboard> user;
    HoverDrawerInstances* drawers = nullptr;
    QPoint pointer;

private:
    std::optional<quaymark::testing::ScopedEnvironmentVariable> m_home;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> m_dataHome;
};

TEST_F(FinderDrawerFileActionsOnX11, NewFolderWithSelectionSelectsTheFolderAndOpensItsNameForTyping)
{
    FinderDrawerViewWidget* view = openDrawer();
    ASSERT_NE(view, nullptr) << "the drawer opened";
    ASSERT_NE(focusOnHome(view, QStringLiteral("alpha.txt")), nullptr) << "the home folder focused";
    FinderDrawerView& state = view->state();
    ASSERT_TRUE(clickRow(view, QStringLiteral("alpha.txt"), false));
    ASSERT_TRUE(clickRow(view, QStringLiteral("beta.txt"), true));
    ASSERT_TRUE(stepUntil([&] { return state.selectedItemIDs.size() == 2; })) << "two files selected by the pointer";
    state.clearRecentAccessHistory();

    const auto beta = rowCentre(view->entryList(), view->entryNames(), QStringLiteral("beta.txt"));
    ASSERT_TRUE(beta.has_value());
    moveAlong(*beta);
    click(3);
    const std::optional<QPoint> entry = menuEntry(QStringLiteral("New Folder with Selection"));
    ASSERT_TRUE(entry.has_value()) << "the menu offers New Folder with Selection";
    moveAlong(*entry);
    click();

    const QString made = home.filePath(QStringLiteral("New Folder With Items"));
    ASSERT_TRUE(stepUntil([&] { return QFileInfo::exists(made + QStringLiteral("/beta.txt")); })) << "the items are gathered";
    EXPECT_TRUE(stepUntil([&] { return state.selectedItemIDs == QSet<QString>{made}; })) << "the new folder is selected";
    QLineEdit* field = nullptr;
    EXPECT_TRUE(stepUntil([&] {
        field = view->findChild<QLineEdit*>(QStringLiteral("finderDrawerInlineRename"));
        return field && field->isVisible() && field->hasFocus();
    })) << "its name is open for editing";
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->selectedText(), QStringLiteral("New Folder With Items")) << "the whole name selected";

    type(QStringLiteral("gathered")); // lower case: the keys are sent without Shift
    key(keysymReturn);
    const QString renamed = home.filePath(QStringLiteral("gathered"));
    EXPECT_TRUE(stepUntil([&] { return QFileInfo::exists(renamed + QStringLiteral("/alpha.txt")); }))
        << "the typed name is the folder's";
    EXPECT_FALSE(QFileInfo::exists(made));
    const QList<FinderDrawerRecentAccessEntry> recent = state.recentAccessEntries();
    ASSERT_FALSE(recent.isEmpty()) << "the folder is remembered";
    EXPECT_EQ(QDir(recent.first().path).canonicalPath(), canonicalHome());
}

TEST_F(FinderDrawerFileActionsOnX11, DuplicateAndMoveToTrashFromTheMenuListTheChangeAndRememberTheFolder)
{
    FinderDrawerViewWidget* view = openDrawer();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(focusOnHome(view, QStringLiteral("alpha.txt")), nullptr);
    FinderDrawerView& state = view->state();
    const struct {
        const char* what;
        const char* file;
        const char* entry;
        std::function<bool()> listed;
    } cases[] = {
        {"Duplicate", "alpha.txt", "Duplicate", [&] { return view->entryNames().contains(QStringLiteral("alpha 2.txt")); }},
        {"Move to Trash", "beta.txt", "Move to Trash", [&] { return !view->entryNames().contains(QStringLiteral("beta.txt")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(clickRow(view, QString::fromLatin1(c.file), false));
        state.clearRecentAccessHistory();
        const auto row = rowCentre(view->entryList(), view->entryNames(), QString::fromLatin1(c.file));
        ASSERT_TRUE(row.has_value());
        moveAlong(*row);
        click(3);
        const std::optional<QPoint> entry = menuEntry(QString::fromLatin1(c.entry));
        ASSERT_TRUE(entry.has_value());
        moveAlong(*entry);
        click();
        EXPECT_TRUE(stepUntil(c.listed)) << "the list shows the change: " << view->entryNames().join(u", ").toStdString();
        EXPECT_TRUE(stepUntil([&] { return !state.recentAccessEntries().isEmpty(); })) << "the folder is remembered";
        if (!state.recentAccessEntries().isEmpty()) {
            EXPECT_EQ(QDir(state.recentAccessEntries().first().path).canonicalPath(), canonicalHome());
        }
    }
}

TEST_F(FinderDrawerFileActionsOnX11, TheSearchRowsHighlightReturnsToTheFirstResultWhenItsTextChanges)
{
    FinderDrawerViewWidget* view = openDrawer();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(unfold(view));
    ASSERT_TRUE(stepUntil([&] { return view->entryNames(homeName()).contains(QStringLiteral("plan-one.txt")); }));
    DrawerSearchField* row = view->searchRow();
    ASSERT_NE(row, nullptr) << "the drawers' own search field";
    ASSERT_TRUE(stepUntil([&] { return row->isVisible(); }));
    moveAlong(row->mapToGlobal(row->rect().center()));
    click();
    ASSERT_TRUE(stepUntil([&] { return row->isFocused(); })) << "the click gives the field the keys";
    FinderDrawerView& state = view->state();

    type(QStringLiteral("plan"));
    ASSERT_TRUE(stepUntil([&] { return state.searchResultCount() >= 3; })) << "three local matches";
    const QList<FinderDrawerView::SearchResult> results = state.searchResults();
    EXPECT_EQ(state.selectedItemIDs, QSet<QString>{results.first().item.id}) << "the first result is highlighted";
    EXPECT_EQ(row->submitHintText(), QStringLiteral(" — Open ") + results.first().item.name) << "Return's hint names it";

    key(keysymDown);
    key(keysymDown);
    ASSERT_TRUE(stepUntil([&] { return state.selectedItemIDs == QSet<QString>{results.at(2).item.id}; })) << "Down twice: the third";
    EXPECT_EQ(row->selectedIndex(), 2);

    // Each change of the text, a letter typed or taken away, brings the highlight back.
    for (const auto& change : {std::function<void()>([&] { type(QStringLiteral("-")); }),
                               std::function<void()>([&] { key(keysymBackSpace); })}) {
        key(keysymDown);
        change();
        ASSERT_TRUE(stepUntil([&] { return state.searchResultCount() >= 3; }));
        const QList<FinderDrawerView::SearchResult> now = state.searchResults();
        EXPECT_EQ(state.selectedSearchIndex, 0);
        EXPECT_EQ(row->selectedIndex(), 0) << "the field's highlight too";
        EXPECT_EQ(state.selectedItemIDs, QSet<QString>{now.first().item.id}) << "the first result is highlighted";
        EXPECT_EQ(row->submitHintText(), QStringLiteral(" — Open ") + now.first().item.name);
    }
}

TEST_F(FinderDrawerFileActionsOnX11, RenameFromTheFileMenuRenamesOnDiskKeepingTheExtension)
{
    FinderDrawerViewWidget* view = openDrawer();
    ASSERT_NE(view, nullptr) << "the drawer opened";
    ASSERT_NE(focusOnHome(view, QStringLiteral("alpha.txt")), nullptr) << "the home folder focused";
    ASSERT_NE(renameFromTheMenu(view, QStringLiteral("alpha.txt"), QStringLiteral("alpha")), nullptr)
        << "the field over the name, its stem selected";
    type(QStringLiteral("done"));
    key(keysymReturn);
    EXPECT_TRUE(stepUntil([&] { return QFileInfo::exists(home.filePath(QStringLiteral("done.txt"))); }))
        << "typed over the stem, the extension kept";
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("alpha.txt"))));
    QFile renamed(home.filePath(QStringLiteral("done.txt")));
    ASSERT_TRUE(renamed.open(QIODevice::ReadOnly));
    EXPECT_EQ(renamed.readAll(), QByteArray("alpha.txt"));
}

// A name the folder already has: the field comes back with what was typed and says why, and
// keeps both while the drawer's clock runs on (its later refreshes lay the list out again).
TEST_F(FinderDrawerFileActionsOnX11, ARenameTheFolderRefusesKeepsTheTypedNameAndSaysWhy)
{
    FinderDrawerViewWidget* view = openDrawer();
    ASSERT_NE(view, nullptr) << "the drawer opened";
    ASSERT_NE(focusOnHome(view, QStringLiteral("alpha.txt")), nullptr) << "the home folder focused";
    FinderDrawerRenameTextField* field = renameFromTheMenu(view, QStringLiteral("alpha.txt"), QStringLiteral("alpha"));
    ASSERT_NE(field, nullptr) << "the field over the name, its stem selected";
    type(QStringLiteral("beta"));
    key(keysymReturn);
    const QPointer<FinderDrawerRenameTextField> shown = field;
    const auto saysWhy = [&] {
        return shown && shown->isVisible() && shown->text() == QStringLiteral("beta.txt") && shown->refusalLabel()
               && shown->refusalLabel()->isVisible() && !shown->refusal().isEmpty();
    };
    ASSERT_TRUE(stepUntil(saysWhy)) << "the field is back with the typed name and the reason";
    // Five seconds of the drawer's clock: the field keeps the typed name and the reason.
    for (int round = 0; round < 50; ++round) {
        scheduler.advance(100ms);
        step();
        ASSERT_TRUE(saysWhy()) << "after " << round * 100 << " ms the field shows \"" << (shown ? shown->text().toStdString() : "")
                               << "\"";
    }
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("alpha.txt"))));
    QFile taken(home.filePath(QStringLiteral("beta.txt")));
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), QByteArray("beta.txt")) << "nothing was replaced";
}

} // namespace finder_drawer_file_actions_x11_test
