// The started program on the demo desktop: once a notes reader is registered through the notes
// wiring, the running Notion application's row in the panel's list holds its notes; a click on a
// note hands it to the reader to open. Before, the reader start-up registered lists the demo
// home's Notion pages there. On a real X server: the pointer moved along a path onto the rows and
// every click through XTest. Runs as NotesSectionStartupOnX11 under Xvfb (skipped elsewhere).
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupHover.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "App/Notes/NotesWiring.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Qt/QtDisplays.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/QuaymarkWindowInteractionCoordinator.hpp"
#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"
#include "Views/Conversations/ConversationPreviewCardView.hpp"
#include "Views/TabPreviews/BrowserTabPreviewDrawerView.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/FakeNotesReader.hpp"
#include "Support/UnchangedFor.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Notes/NotionSidebarNoteRow.hpp"
#include "Views/Notes/NotionSidebarSection.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <QDeadlineTimer>
#include <QApplication>
#include <QDir>

#include <algorithm>

namespace quaymark {
namespace {

using namespace std::chrono_literals;

class NotesSectionOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as NotesSectionStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle, away from its edges and from where the
        // last case's windows were.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        // The list shows the applications (not the time list), as the user left it.
        QuaymarkRuntimeStore::shared().set(QStringLiteral("app"), PanelListNavigator::modeKey);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        platform.displays = std::make_shared<platform::QtDisplays>();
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
    // The program's clock moved by 50 ms a step until the condition holds, for up to a minute of
    // the machine's own (a busy machine's reads off the main thread come late).
    bool runUntil(const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(60000);
        while (!done() && !deadline.hasExpired()) {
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

    // That point of the row, or, when the list's viewport shows only part of the row, the point at
    // the same x in the middle of the part it shows (where a hand reaches it).
    static QPoint reachable(const QWidget* row, QPoint preferred)
    {
        const QRect shown = row->visibleRegion().boundingRect();
        if (shown.isEmpty() || shown.contains(preferred))
            return preferred;
        return {std::clamp(preferred.x(), shown.left(), shown.right()), shown.center().y()};
    }

    // Notion's note row at that place under its row once the list is still: scrolled into the
    // list's view, none of the list's rows in motion, and its frame on the screen the same over
    // three checks; found anew at each check, as the list may build its rows again meanwhile.
    NotionSidebarNoteRow* settledNote(int index)
    {
        const auto noteRow = [&]() -> NotionSidebarNoteRow* {
            const std::optional<RunningAppInfo> app = notion();
            NotionSidebarSection* section = app ? notesOf(*app) : nullptr;
            return section && section->noteRows().size() > index ? section->noteRows()[index] : nullptr;
        };
        const auto frame = [&]() -> std::optional<QRect> {
            NotionSidebarNoteRow* row = noteRow();
            if (!row)
                return std::nullopt;
            panel->listSection()->ensureWidgetVisible(row, 0, 0);
            if (list->isContentMoving() || !row->isVisible() || row->visibleRegion().isEmpty())
                return std::nullopt;
            return QRect(row->mapToGlobal(QPoint()), row->size());
        };
        auto rests = quaymark::testing::unchangedFor(3, frame);
        if (!runUntil([&] { return rests() && frame(); }))
            return nullptr;
        return noteRow();
    }

    // The pointer brought through the server onto that note row's middle, or its title's for a
    // click, once the list is still; the row found anew and aimed at again (up to three times)
    // when the list built or moved its rows as the hand came into the panel.
    bool hoverNote(int index)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
            if (NotionSidebarNoteRow* row = settledNote(index);
                row && quaymark::testing::hoverOn(user, row, reachable(row, row->rect().center())))
                return true;
        return false;
    }
    // A click through the server on that note row's title: no button is pressed until the row is
    // under the pointer.
    bool clickNote(int index)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
            if (NotionSidebarNoteRow* row = settledNote(index);
                row && user.clickOn(row, reachable(row, row->titleRect().center().toPoint())))
                return true;
        return false;
    }

    AppState* state = nullptr;
    PanelView* panel = nullptr;
    RunningAppsVerticalList* list = nullptr;
    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

// The notes under the Notion row act as the list's other rows: resting on one shows its card
// beside the panel and keeps the row tinted; opening one closes that card first.
TEST_F(NotesSectionOnX11, ANoteRowShowsItsCardAndOpeningTheNoteClosesIt)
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
    // The pointer along a path onto the row, where the server shows it.
    ASSERT_TRUE(hoverNote(1)) << "the pointer rests on the note's row";
    EXPECT_EQ(tabs.highlightedTargetID(), std::optional<QString>(rowKey));
    ASSERT_TRUE(runUntil([&] { return tabs.drawer().isVisible() && content() && content()->showsCard(); })) << "no card for the note";
    ASSERT_NE(content()->card(), nullptr);
    EXPECT_EQ(content()->card()->titleText(), QStringLiteral("Team wiki"));
    ASSERT_TRUE(runUntil([&] { return section->noteRows().size() == 2 && section->noteRows()[1]->fields().highlighted; }))
        << "the row whose card shows keeps its tint";
    EXPECT_FALSE(section->noteRows()[0]->fields().highlighted);

    ASSERT_TRUE(clickNote(1)) << "the click reached the note's row";
    ASSERT_TRUE(runUntil([&] { return !reader->opened.isEmpty(); }));
    EXPECT_EQ(reader->opened.first().title, QStringLiteral("Team wiki"));
    EXPECT_TRUE(runUntil([&] { return !tabs.drawer().isVisible(); })) << "the card stays over the opened note";
    QuaymarkWindowInteractionCoordinator::shared().removeWindow(QStringLiteral("notes-card-test"));
}

TEST_F(NotesSectionOnX11, ARegisteredReaderPutsTheNotesUnderTheNotionRowAndAClickOpensOne)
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

    ASSERT_TRUE(clickNote(1)) << "the click reached the note's row";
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
