// The started program on the demo desktop: once a notes reader is registered through the notes
// wiring, the running Notion application's row in the panel's list holds its notes; a click on a
// note hands it to the reader to open. Before, the reader start-up registered lists the demo
// home's Notion pages there.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/Notes/NotesWiring.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/QuaymarkWindowInteractionCoordinator.hpp"
#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"
#include "Views/Conversations/ConversationPreviewCardView.hpp"
#include "Views/TabPreviews/BrowserTabPreviewDrawerView.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/FakeNotesReader.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Notes/NotionSidebarNoteRow.hpp"
#include "Views/Notes/NotionSidebarSection.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QDir>
#include <QTest>

namespace quaymark {
namespace {

using namespace std::chrono_literals;

class NotesSectionStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        // The list shows the applications (not the time list), as the user left it.
        QuaymarkRuntimeStore::shared().set(QStringLiteral("app"), PanelListNavigator::modeKey);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = top->findChild<PanelView*>())
                panel = found;
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->verticalListView(), nullptr);
        list = panel->verticalListView()->verticalList();
        ASSERT_NE(list, nullptr);
        PanelController& controller = delegate->mainPanel()->panel();
        if (!controller.isShown())
            controller.toggleFromKeyboardShortcut();
        ASSERT_TRUE(runUntil([&] { return controller.isShown(); }));
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
    }
    bool runUntil(const std::function<bool()>& done)
    {
        for (int step = 0; step < 200; ++step) {
            if (done())
                return true;
            scheduler.advance(50ms);
            waitUntil(done, 50);
        }
        return done();
    }
    std::optional<RunningAppInfo> notion() const
    {
        for (const RunningAppInfo& app : state->runningApps())
            if (app.bundleIdentifier == QLatin1String(NotionSidebarFeature::notionBundleIdentifier) && app.isRunning)
                return app;
        return std::nullopt;
    }
    NotionSidebarSection* notesOf(const RunningAppInfo& app) const
    {
        RunningAppListRow* row = list->row(app.id);
        return row ? row->notesSection() : nullptr;
    }

    // Notion running, its row listed and the fake reader's two notes under it.
    NotionSidebarSection* sectionWithTwoNotes(std::shared_ptr<testing::FakeNotesReader>& reader)
    {
        if (!notion() && !desktop->launch(QString::fromLatin1(NotionSidebarFeature::notionBundleIdentifier), false, true))
            return nullptr;
        if (!runUntil([&] { return notion().has_value(); }))
            return nullptr;
        const RunningAppInfo app = *notion();
        NotesWiring* notes = NotesWiring::of(delegate.get());
        if (!notes)
            return nullptr;
        reader = std::make_shared<testing::FakeNotesReader>();
        reader->readAnswer = NotionSidebarReadResult::of(testing::notesSnapshot(
            app.pid, {NotionSidebarGroup{NotionSidebarGroupKind::Recents, QStringLiteral("Recents"),
                                         {testing::noteEntry(QStringLiteral("Launch plan")), testing::noteEntry(QStringLiteral("Team wiki"))}}}));
        reader->openAnswer = NotionSidebarOpenResult::Opened;
        notes->registerReaderFactory(false, [reader](const QString&) -> std::shared_ptr<NotionSidebarReading> { return reader; });
        if (!runUntil([&] { return notesOf(app) && notesOf(app)->noteRows().size() == 2; }))
            return nullptr;
        return notesOf(app);
    }

    AppState* state = nullptr;
    PanelView* panel = nullptr;
    RunningAppsVerticalList* list = nullptr;
};

// The notes under the Notion row act as the list's other rows: resting on one shows its card
// beside the panel and keeps the row tinted; opening one closes that card first.
TEST_F(NotesSectionStartup, ANoteRowShowsItsCardAndOpeningTheNoteClosesIt)
{
    std::shared_ptr<testing::FakeNotesReader> reader;
    NotionSidebarSection* section = sectionWithTwoNotes(reader);
    ASSERT_NE(section, nullptr);
    BrowserTabPreviewDrawerController& tabs = delegate->mainPanel()->hoverDrawers()->browserTabPreview();
    QuaymarkWindowInteractionCoordinator::shared().addWindow(QStringLiteral("notes-card-test"));
    const auto content = [&] {
        return tabs.contentHost() ? tabs.contentHost()->findChild<BrowserTabPreviewDrawerView*>() : nullptr;
    };

    NotionSidebarNoteRow* row = section->noteRows()[1];
    const QString rowKey = NotionSidebarNoteRow::previewKey(row->fields().entry);
    const QPointF centre(row->mapToGlobal(row->rect().center()));
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), centre);
    QApplication::sendEvent(row, &enter);
    EXPECT_EQ(tabs.highlightedTargetID(), std::optional<QString>(rowKey));
    ASSERT_TRUE(runUntil([&] { return tabs.drawer().isVisible() && content() && content()->showsCard(); })) << "no card for the note";
    ASSERT_NE(content()->card(), nullptr);
    EXPECT_EQ(content()->card()->titleText(), QStringLiteral("Team wiki"));
    ASSERT_TRUE(runUntil([&] { return section->noteRows().size() == 2 && section->noteRows()[1]->fields().highlighted; }))
        << "the row whose card shows keeps its tint";
    EXPECT_FALSE(section->noteRows()[0]->fields().highlighted);

    row = section->noteRows()[1];
    QTest::mouseClick(row, Qt::LeftButton, {}, row->titleRect().center().toPoint());
    ASSERT_TRUE(runUntil([&] { return !reader->opened.isEmpty(); }));
    EXPECT_EQ(reader->opened.first().title, QStringLiteral("Team wiki"));
    EXPECT_TRUE(runUntil([&] { return !tabs.drawer().isVisible(); })) << "the card stays over the opened note";
    QuaymarkWindowInteractionCoordinator::shared().removeWindow(QStringLiteral("notes-card-test"));
}

TEST_F(NotesSectionStartup, ARegisteredReaderPutsTheNotesUnderTheNotionRowAndAClickOpensOne)
{
    // Notion launched on the demo desktop.
    if (!notion()) {
        ASSERT_TRUE(desktop->launch(QString::fromLatin1(NotionSidebarFeature::notionBundleIdentifier), false, true));
    }
    ASSERT_TRUE(runUntil([&] { return notion().has_value(); }));
    const std::optional<RunningAppInfo> app = notion();
    ASSERT_TRUE(runUntil([&] { return list->row(app->id) != nullptr; }));
    // The start-up's own Notion reader lists the demo home's pages under the row.
    ASSERT_TRUE(runUntil([&] { return notesOf(*app) && !notesOf(*app)->noteRows().isEmpty(); }));
    QStringList demoTitles;
    for (NotionSidebarNoteRow* shown : notesOf(*app)->noteRows())
        demoTitles << shown->fields().entry.title;
    EXPECT_TRUE(demoTitles.contains(QStringLiteral("Weekly Planning"))) << qPrintable(demoTitles.join(u','));

    NotesWiring* notes = NotesWiring::of(delegate.get());
    ASSERT_NE(notes, nullptr);
    auto reader = std::make_shared<testing::FakeNotesReader>();
    reader->readAnswer = NotionSidebarReadResult::of(testing::notesSnapshot(
        app->pid, {NotionSidebarGroup{NotionSidebarGroupKind::Recents, QStringLiteral("Recents"),
                                      {testing::noteEntry(QStringLiteral("Launch plan")), testing::noteEntry(QStringLiteral("Team wiki"))}}}));
    reader->openAnswer = NotionSidebarOpenResult::Opened;
    QStringList roots;
    notes->registerReaderFactory(false, [reader, &roots](const QString& root) -> std::shared_ptr<NotionSidebarReading> {
        roots << root;
        return reader;
    });
    // The demo's Notion data lies in the demo home.
    ASSERT_EQ(roots.size(), 1);
    EXPECT_EQ(roots.first(), QDir(notes->home()).filePath(QStringLiteral(".config/Notion")));

    ASSERT_TRUE(runUntil([&] { return notesOf(*app) && notesOf(*app)->noteRows().size() == 2; }))
        << "section " << (notesOf(*app) != nullptr) << ", reads " << reader->readCount << ", active "
        << (notesOf(*app) && notesOf(*app)->store()->isActive()) << ", visible " << (notesOf(*app) && notesOf(*app)->isVisible());
    NotionSidebarSection* section = notesOf(*app);
    EXPECT_TRUE(section->isVisible());
    EXPECT_TRUE(section->isPanelVisible());
    EXPECT_EQ(section->noteRows()[0]->fields().entry.title, QStringLiteral("Launch plan"));

    NotionSidebarNoteRow* row = section->noteRows()[1];
    QTest::mouseClick(row, Qt::LeftButton, {}, row->titleRect().center().toPoint());
    ASSERT_TRUE(runUntil([&] { return !reader->opened.isEmpty(); }));
    EXPECT_EQ(reader->opened.first().title, QStringLiteral("Team wiki"));

    // Hiding the panel stops the reading.
    NotionSidebarStore* store = section->store();
    ASSERT_TRUE(store->isActive());
    delegate->mainPanel()->panel().toggleFromKeyboardShortcut();
    ASSERT_TRUE(runUntil([&] { return !store->isActive(); }));
}

} // namespace
} // namespace quaymark
