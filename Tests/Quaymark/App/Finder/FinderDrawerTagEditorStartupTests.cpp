// The tag editor as the program reaches it on the demo desktop: the Finder drawer's "New Tag" and
// "Manage Tags", chosen in its content's menu, open the one editor window, counted once as a
// window over the drawer, and what the user makes or deletes there lands in the configuration's
// custom tags; a colour chosen with the pointer in a file's tag menu lands in the file's attribute
// and its row's dot. Every click and key goes through XTest (FinderDrawerTagEditorStartupOnX11).
#include "Quaymark/App/Finder/FinderDrawerOnX11Fixture.hpp"

#include "App/Finder/FinderDrawerTagEditorWiring.hpp"
#include "Files/ExtendedAttributes.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewPane.hpp"
#include "Services/Finder/Tags/FinderDrawerCustomTagSettings.hpp"
#include "Views/Finder/Tags/FinderDrawerTagEditorWindowService.hpp"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>


namespace quaymark {
namespace {

bool tagStartupSettles(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(30'000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The file's row clicked in the unfolded drawer, the inspector's Set Tags button clicked and the
// colour chosen in its menu, every click through XTest where the server shows its target
// (FinderDrawerTagEditorStartupOnX11 under Xvfb).
class FinderDrawerTagToggleOnX11 : public FinderDrawerOnX11Fixture {
protected:
    void prepareHome() override
    {
        QFile file(home.filePath(QStringLiteral("report.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("report");
    }
    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        FinderDrawerOnX11Fixture::TearDown();
    }
    // The action chosen with the pointer in the menu a right click on the drawer's content opens;
    // whether it was there and the choice closed the menu. The content's menu runs a loop of its
    // own from the press: the hand lets go of the right button and chooses from within it.
    bool chooseTagAction(FinderDrawerViewWidget* view, QAction* action)
    {
        if (!moveTo(view, tagMenuPoint(view)))
            return false;
        bool handled = false;
        bool chosen = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            watch.stop();
            user.keyboard().pressButton(3, false);
            step();
            chosen = menu->actions().contains(action) && choose(menu, action->text());
            if (!chosen && QApplication::activePopupWidget())
                QApplication::activePopupWidget()->close();
            handled = true;
        });
        watch.start();
        const NestedMenuWatch stray;
        user.keyboard().pressButton(3, true);
        const bool opened = stepUntil([&] { return handled; });
        if (!handled)
            user.keyboard().pressButton(3, false);
        return opened && chosen && stepUntil([] { return QApplication::activePopupWidget() == nullptr; });
    }
    // A point of the content's own, below its children, whose right click its menu answers.
    static QPoint tagMenuPoint(FinderDrawerViewWidget* view) { return QPoint(view->width() / 2, view->height() - 10); }
};

// The drawer's "New Tag" and "Manage Tags" chosen in the menu of a right click on its content, and
// the editor's field, colour and buttons used through the server.
TEST_F(FinderDrawerTagToggleOnX11, TheDrawersTagActionsOpenOneCountedEditor)
{
    FinderDrawerController& finder = drawers->finder();
    PanelController& panel = delegate->mainPanel()->panel();
    FinderDrawerViewWidget* view = showFilesAndEnter();
    ASSERT_NE(view, nullptr);
    QWidget* host = finder.contentHost();
    ASSERT_NE(host, nullptr);
    QAction* newTag = host->findChild<QAction*>(QStringLiteral("finderNewTag"));
    QAction* manage = host->findChild<QAction*>(QStringLiteral("finderManageTags"));
    ASSERT_NE(newTag, nullptr);
    ASSERT_NE(manage, nullptr);
    ASSERT_TRUE(finder.isVisible());
    EXPECT_EQ(newTag->text(), QStringLiteral("New Tag"));
    ASSERT_EQ(finder.externalWindowPresentationCount, 0);

    ASSERT_TRUE(chooseTagAction(view, newTag)) << "the right click's menu offers New Tag";
    FinderDrawerTagEditorWindowService* service = FinderDrawerTagEditorWindowService::shared();
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(stepUntil([&] { return service->window() && service->window()->isVisible(); }));
    EXPECT_EQ(service->window()->size(), QSize(550, 252));
    EXPECT_EQ(finder.externalWindowPresentationCount, 1);
    EXPECT_TRUE(panel.lowersForExternalWindow());

    auto* name = service->content()->findChild<QLineEdit*>(QStringLiteral("tagName"));
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(click(name));
    ASSERT_TRUE(user.holdsTheKeyboard(name->window()->windowHandle())) << "the click gave the editor the keyboard";
    ASSERT_TRUE(stepUntil([&] { return name->hasFocus(); }));
    user.type(QStringLiteral(" Invoices "));
    ASSERT_TRUE(stepUntil([&] { return name->text() == QStringLiteral(" Invoices "); })) << name->text().toStdString();
    ASSERT_TRUE(click(service->content()->findChild<QWidget*>(QStringLiteral("tagColor4"))));
    ASSERT_TRUE(click(service->content()->findChild<QWidget*>(QStringLiteral("tagEditorAdd"))));
    EXPECT_TRUE(stepUntil([&] { return service->window() == nullptr; })) << "the Add button's click closed the editor";
    EXPECT_EQ(finder.externalWindowPresentationCount, 0);
    EXPECT_FALSE(panel.lowersForExternalWindow());
    EXPECT_EQ(FinderDrawerCustomTagSettings::load(*configuration),
              (QList<FinderDrawerCustomTag>{{QStringLiteral("Invoices"), 4}}));

    // The pointer rests on the editor's button, away from the drawer: the drawer closes, and is
    // shown again.
    ASSERT_TRUE(stepUntil([&] { return !finder.isVisible(); })) << "the drawer closes with the pointer away";
    view = showFilesAndEnter();
    ASSERT_NE(view, nullptr) << "Show Files showed the drawer again";
    ASSERT_TRUE(chooseTagAction(view, newTag)) << "the right click's menu offers New Tag again";
    ASSERT_TRUE(stepUntil([&] { return service->window() && service->window()->isVisible(); }));
    ASSERT_TRUE(finder.isVisible()) << "the drawer stays while its editor shows";
    ASSERT_TRUE(chooseTagAction(view, manage)) << "the right click's menu offers Manage Tags";
    ASSERT_TRUE(stepUntil([&] { return service->window() && service->window()->size() == QSize(550, 360); }))
        << "the one editor turned to managing";
    EXPECT_EQ(finder.externalWindowPresentationCount, 1) << "one editor, counted once";
    ASSERT_EQ(service->content()->managedTags().size(), 1);
    // A file in the home folder carries the tag: deleting the tag takes it off the file.
    const QString tagged = home.filePath(QStringLiteral("invoice.pdf"));
    QFile file(tagged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const bool keepsAttributes = platform::ExtendedAttributes::write(tagged, platform::ExtendedAttributes::tagsName, "Invoices\n4,Home");
    ASSERT_TRUE(click(service->content()->findChild<QWidget*>(QStringLiteral("managedTagDelete"))));
    EXPECT_TRUE(stepUntil([&] { return FinderDrawerCustomTagSettings::load(*configuration).isEmpty(); }));
    ASSERT_TRUE(click(service->content()->findChild<QWidget*>(QStringLiteral("tagEditorCancel"))));
    EXPECT_TRUE(stepUntil([&] { return service->window() == nullptr; })) << "the editor's button closed it";
    EXPECT_EQ(finder.externalWindowPresentationCount, 0);
    if (!keepsAttributes)
        GTEST_SKIP() << "the temporary home's file system keeps no user attributes";
    EXPECT_TRUE(tagStartupSettles([&] {
        return platform::ExtendedAttributes::read(tagged, platform::ExtendedAttributes::tagsName) == QByteArray("Home");
    }));
    EXPECT_EQ(platform::ExtendedAttributes::read(tagged, platform::ExtendedAttributes::tagsName), QByteArray("Home"));
}

TEST_F(FinderDrawerTagToggleOnX11, AColourChosenFromTheTagMenuIsInTheAttributeAndShowsItsDot)
{
    const QString path = home.filePath(QStringLiteral("report.txt"));
    if (!platform::ExtendedAttributes::write(path, platform::ExtendedAttributes::tagsName, "Probe"))
        GTEST_SKIP() << "the temporary home's file system keeps no user attributes";
    ASSERT_TRUE(platform::ExtendedAttributes::remove(path, platform::ExtendedAttributes::tagsName) == 0);
    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr) << "the click on the unfold button unfolded the drawer";
    const QString homeName = QFileInfo(home.path()).fileName();
    ASSERT_EQ(view->entryNames(homeName), QStringList({"report.txt"}));
    FinderDrawerView* state = FinderDrawerTagEditorWiring::drawerState();
    ASSERT_EQ(state, &view->state());
    const auto listed = [&]() -> std::optional<FinderDrawerFileItem> {
        for (const FinderDrawerFileItem& item : state->loadedFileItems())
            if (item.url.toLocalFile() == path)
                return item;
        return std::nullopt;
    };
    ASSERT_TRUE(listed().has_value());

    FinderDrawerPreviewPane* pane = view->previewPane();
    ASSERT_NE(pane, nullptr) << "start-up gives the drawer its inspector";
    FinderDrawerTableView* list = view->entryList(homeName);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(click(list->viewport(), list->visualRowRect(0).center()));
    ASSERT_TRUE(stepUntil([&] { return view->previewToggle()->isVisible(); })) << "the click on the file focused its folder";
    ASSERT_TRUE(click(view->previewToggle()));
    ASSERT_TRUE(stepUntil([&] { return pane->isVisible(); })) << "the toggle's click showed the pane";
    // The pane builds its name row again as the file's facts come in: the button found anew.
    ASSERT_TRUE(click([&]() -> QWidget* {
        auto* button = pane->findChild<QWidget*>(QStringLiteral("finderPreviewSetTagsButton"));
        return button && button->isVisible() ? button : nullptr;
    })) << "a click on the file shows its Set Tags button";
    QMenu* menu = shownMenu();
    ASSERT_NE(menu, nullptr) << "the button's click opened the tag menu";
    ASSERT_TRUE(choose(menu, QStringLiteral("Red")));
    EXPECT_TRUE(stepUntil([] { return QApplication::activePopupWidget() == nullptr; })) << "the choice closed the menu";

    EXPECT_TRUE(tagStartupSettles([&] {
        return platform::ExtendedAttributes::read(path, platform::ExtendedAttributes::tagsName) == QByteArray("Red");
    }));
    ASSERT_TRUE(tagStartupSettles([&] {
        settle();
        const auto item = listed();
        return item && item->tagNames == QStringList{QStringLiteral("Red")};
    })) << "the folder was read again";
    const QString id = listed()->id;
    EXPECT_TRUE(tagStartupSettles([&] {
        settle();
        // The file's click focused its folder: its rows are the focused list's.
        FinderDrawerTableView* table = view->entryList();
        return table && table->labelNumbers(id) == QList<int>{6};
    })) << "the row shows the red dot";
}

} // namespace
} // namespace quaymark
