// The tag editor as the program reaches it on the demo desktop: the Finder drawer's "New Tag" and
// "Manage Tags" open the one editor window, counted once as a window over the drawer, and what the
// user makes or deletes there lands in the configuration's custom tags.
#include "Quaymark/App/Finder/FinderDrawerStartupFixture.hpp"

#include "App/Finder/FinderDrawerTagEditorWiring.hpp"
#include "Files/ExtendedAttributes.hpp"
#include "Services/Finder/Operations/FinderDrawerFileActions.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"
#include "Services/Finder/Tags/FinderDrawerCustomTagSettings.hpp"
#include "Views/Finder/Tags/FinderDrawerTagEditorWindowService.hpp"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>


namespace quaymark {
namespace {

class FinderDrawerTagEditorStartupTest : public FinderDrawerStartupFixture {
protected:
    QAction* drawerAction(const char* name)
    {
        showFiles();
        QWidget* host = drawers->finder().contentHost();
        return host ? host->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
    }
};

TEST_F(FinderDrawerTagEditorStartupTest, TheDrawersTagActionsOpenOneCountedEditor)
{
    FinderDrawerController& finder = drawers->finder();
    PanelController& panel = delegate->mainPanel()->panel();
    QAction* newTag = drawerAction("finderNewTag");
    ASSERT_NE(newTag, nullptr);
    ASSERT_TRUE(finder.isVisible());
    EXPECT_EQ(newTag->text(), QStringLiteral("New Tag"));
    ASSERT_EQ(finder.externalWindowPresentationCount, 0);

    newTag->trigger();
    FinderDrawerTagEditorWindowService* service = FinderDrawerTagEditorWindowService::shared();
    ASSERT_NE(service, nullptr);
    ASSERT_NE(service->window(), nullptr);
    EXPECT_TRUE(service->window()->isVisible());
    EXPECT_EQ(service->window()->size(), QSize(550, 252));
    EXPECT_EQ(finder.externalWindowPresentationCount, 1);
    EXPECT_TRUE(panel.lowersForExternalWindow());

    auto* name = service->content()->findChild<QLineEdit*>(QStringLiteral("tagName"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral(" Invoices "));
    service->content()->selectLabelNumber(4);
    service->content()->commitCreate();
    EXPECT_EQ(service->window(), nullptr);
    EXPECT_EQ(finder.externalWindowPresentationCount, 0);
    EXPECT_FALSE(panel.lowersForExternalWindow());
    EXPECT_EQ(FinderDrawerCustomTagSettings::load(*configuration),
              (QList<FinderDrawerCustomTag>{{QStringLiteral("Invoices"), 4}}));

    QAction* manage = drawers->finder().contentHost()->findChild<QAction*>(QStringLiteral("finderManageTags"));
    ASSERT_NE(manage, nullptr);
    newTag->trigger();
    manage->trigger();
    EXPECT_EQ(service->window()->size(), QSize(550, 360));
    EXPECT_EQ(finder.externalWindowPresentationCount, 1) << "one editor, counted once";
    ASSERT_EQ(service->content()->managedTags().size(), 1);
    // A file in the home folder carries the tag: deleting the tag takes it off the file.
    const QString tagged = home.filePath(QStringLiteral("invoice.pdf"));
    QFile file(tagged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const bool keepsAttributes = platform::ExtendedAttributes::write(tagged, platform::ExtendedAttributes::tagsName, "Invoices\n4,Home");
    service->content()->deleteTag(QStringLiteral("Invoices"));
    EXPECT_TRUE(FinderDrawerCustomTagSettings::load(*configuration).isEmpty());
    service->window()->close();
    EXPECT_EQ(finder.externalWindowPresentationCount, 0);
    if (!keepsAttributes)
        GTEST_SKIP() << "the temporary home's file system keeps no user attributes";
    const QDeadlineTimer deadline(30'000);
    while (platform::ExtendedAttributes::read(tagged, platform::ExtendedAttributes::tagsName) != QByteArray("Home") && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(platform::ExtendedAttributes::read(tagged, platform::ExtendedAttributes::tagsName), QByteArray("Home"));
}

bool tagStartupSettles(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(30'000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class FinderDrawerTagToggleStartupTest : public FinderDrawerStartupFixture {
protected:
    void prepareHome() override
    {
        QFile file(home.filePath(QStringLiteral("report.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("report");
    }
};

TEST_F(FinderDrawerTagToggleStartupTest, AColourChosenFromTheTagMenuIsInTheAttributeAndShowsItsDot)
{
    const QString path = home.filePath(QStringLiteral("report.txt"));
    if (!platform::ExtendedAttributes::write(path, platform::ExtendedAttributes::tagsName, "Probe"))
        GTEST_SKIP() << "the temporary home's file system keeps no user attributes";
    ASSERT_TRUE(platform::ExtendedAttributes::remove(path, platform::ExtendedAttributes::tagsName) == 0);
    FinderDrawerController& finder = drawers->finder();
    scheduler.advance(std::chrono::seconds(4));
    settle();
    ASSERT_NO_FATAL_FAILURE(showFiles());
    auto* view = finder.contentHost()->findChild<FinderDrawerViewWidget*>();
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->unfoldButton(), Qt::LeftButton);
    settle();
    // The unfold's animation runs its 1.3 s.
    scheduler.advance(std::chrono::milliseconds(1400));
    settle();
    const QString homeName = QFileInfo(home.path()).fileName();
    ASSERT_EQ(view->entryNames(homeName), QStringList({"report.txt"}));
    auto* actions = finder.findChild<FinderDrawerFileActions*>(QStringLiteral("finderDrawerFileActions"));
    ASSERT_NE(actions, nullptr);
    FinderDrawerView* state = FinderDrawerTagEditorWiring::drawerState();
    ASSERT_EQ(state, &view->state());
    const auto listed = [&]() -> std::optional<FinderDrawerFileItem> {
        for (const FinderDrawerFileItem& item : state->loadedFileItems())
            if (item.url.toLocalFile() == path)
                return item;
        return std::nullopt;
    };
    ASSERT_TRUE(listed().has_value());

    actions->showTagMenu(FinderDrawerPreviewItem{.name = QStringLiteral("report.txt"), .url = QUrl::fromLocalFile(path)}, {});
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "the tag menu is up";
    QAction* red = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Red"))
            red = action;
    ASSERT_NE(red, nullptr);
    red->trigger();
    menu->close();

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
        FinderDrawerTableView* table = view->entryList(homeName);
        return table && table->labelNumbers(id) == QList<int>{6};
    })) << "the row shows the red dot";
}

} // namespace
} // namespace quaymark
