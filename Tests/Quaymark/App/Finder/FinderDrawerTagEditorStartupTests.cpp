// The tag editor as the program reaches it on the demo desktop: the Finder drawer's "New Tag" and
// "Manage Tags" open the one editor window, counted once as a window over the drawer, and what the
// user makes or deletes there lands in the configuration's custom tags.
#include "Quaymark/App/Finder/FinderDrawerStartupFixture.hpp"

#include "Services/Finder/FinderDrawerCustomTagSettings.hpp"
#include "Views/Finder/FinderDrawerTagEditorWindowService.hpp"

#include <QAction>
#include <QDir>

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

    service->content()->setTypedName(QStringLiteral(" Invoices "));
    service->content()->selectLabelNumber(4);
    service->content()->create();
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
    service->content()->deleteTag(QStringLiteral("Invoices"));
    EXPECT_TRUE(FinderDrawerCustomTagSettings::load(*configuration).isEmpty());
    service->window()->close();
    EXPECT_EQ(finder.externalWindowPresentationCount, 0);
}

} // namespace
} // namespace quaymark
