// The program started on the demo desktop reads the demo home's Notion cache through the reader
// its start-up installed: the demo Notion, once launched, has its recents, favourites and private pages, with
// icons, edit times and unfolded sub-pages; a page opens in Notion and gives an excerpt.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/Notes/DemoNotionHome.hpp"
#include "App/Notes/NotesReadersWiring.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Services/Notes/Notion/NotionSidebarService.hpp"

#include <qcoro/qcorotask.h>

using namespace quaymark;

namespace notion_reader_startup_test {

class NotionReaderStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        // Notion launched on the demo desktop, as the user starts it from its tile.
        const std::optional<qint32> launched =
            desktop->launch(QString::fromLatin1(NotionSidebarFeature::notionBundleIdentifier), false, true);
        ASSERT_TRUE(launched.has_value());
        demoNotionPid = *launched;
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::seconds(30));
        DemoDesktopStartup::TearDown();
    }

    qint32 demoNotionPid = 0;

    static QStringList titles(const NotionSidebarGroup& group)
    {
        QStringList list;
        for (const NotionSidebarEntry& entry : group.entries)
            list.append(QString(entry.ancestors.size(), u'>') + entry.title);
        return list;
    }
};

TEST_F(NotionReaderStartup, TheDemoNotionIsReadThroughTheInstalledReader)
{
    const std::shared_ptr<NotionSidebarService> reader = NotesReadersWiring::makeNotionReader();
    ASSERT_TRUE(reader);
    const NotionSidebarReadResult result =
        QCoro::waitFor(reader->read(demoNotionPid, {}, std::make_shared<NotionSidebarCancellation>()));
    ASSERT_EQ(result.kind, NotionSidebarReadResult::Kind::Snapshot);
    const NotionSidebarSnapshot& snapshot = *result.snapshot;
    EXPECT_EQ(snapshot.source.userID, DemoNotionHome::userID);
    EXPECT_EQ(snapshot.source.spaceID, DemoNotionHome::spaceID);
    ASSERT_TRUE(snapshot.source.launchedAt.has_value());
    ASSERT_EQ(snapshot.groups.size(), 3);
    EXPECT_EQ(snapshot.groups[0].id, NotionSidebarGroupKind::Recents);
    EXPECT_EQ(titles(snapshot.groups[0]).first(), QStringLiteral("Weekly Planning"));
    EXPECT_EQ(snapshot.groups[0].entries.size(), 5);
    // Recents carry their edit time and, for a sub-page, the parent's title.
    for (const NotionSidebarEntry& entry : snapshot.groups[0].entries)
        EXPECT_TRUE(entry.editedAt.has_value()) << qPrintable(entry.title);
    EXPECT_EQ(snapshot.groups[0].entries[1].parentTitle, QStringLiteral("Harbour Crew Wiki"));
    EXPECT_EQ(titles(snapshot.groups[1]), (QStringList{"Harbour Crew Wiki", "Weekly Planning", "Quarterly Goals"}));
    // The custom emoji's picture is the icon of "Recipes".
    const NotionSidebarEntry& recipes = snapshot.groups[2].entries.last();
    EXPECT_EQ(recipes.title, QStringLiteral("Recipes"));
    ASSERT_TRUE(recipes.icon.has_value());
    EXPECT_TRUE(recipes.icon->isImage());

    // Unfolding the wiki shows its sub-pages, and the handbook's own unfolds one level deeper.
    const NotionSidebarEntry wiki = snapshot.groups[1].entries.first();
    ASSERT_TRUE(wiki.hasChildren);
    const NotionSidebarReadResult unfolded = QCoro::waitFor(reader->read(
        demoNotionPid, {wiki.id, QUuid::fromString(QStringLiteral("5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1004"))},
        std::make_shared<NotionSidebarCancellation>()));
    ASSERT_EQ(unfolded.kind, NotionSidebarReadResult::Kind::Snapshot);
    EXPECT_EQ(titles(unfolded.snapshot->groups[1]),
              (QStringList{"Harbour Crew Wiki", ">Release Checklist", ">On-call Handbook", ">>Escalation Ladder", "Weekly Planning",
                           "Quarterly Goals"}));

    // Another process is not Notion.
    EXPECT_EQ(QCoro::waitFor(reader->read(1301, {}, std::make_shared<NotionSidebarCancellation>())).kind,
              NotionSidebarReadResult::Kind::Unavailable);

    // The page's first lines are its excerpt, and it opens through the workspace.
    const std::optional<QString> excerpt = QCoro::waitFor(reader->excerpt(wiki));
    ASSERT_TRUE(excerpt.has_value());
    EXPECT_TRUE(excerpt->startsWith(QStringLiteral("Everything the crew needs"))) << qPrintable(*excerpt);
    QList<std::pair<QUrl, QString>> opened;
    QObject::connect(desktop.get(), &platform::SimulatedDesktop::urlOpened,
                     [&](const QUrl& url, const QString& bundle) { opened.append({url, bundle}); });
    int prepared = 0;
    const std::function<void()> prepare = [&] { ++prepared; };
    EXPECT_EQ(QCoro::waitFor(reader->open(wiki, prepare)), NotionSidebarOpenResult::Opened);
    EXPECT_EQ(prepared, 1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, wiki.url());
    EXPECT_EQ(opened[0].second, QStringLiteral("notion.id"));

    // The tab-preview cards' reader finds the same page by its id and account.
    const auto cards = NotesReadersWiring::notionPreviewReader();
    const std::optional<QString> card = offMainThread([&] {
        return cards->excerpt(ConversationPreviewNote{wiki.id, DemoNotionHome::userID, std::nullopt, wiki.title, QString()});
    });
    EXPECT_EQ(card, excerpt);
}

} // namespace notion_reader_startup_test
