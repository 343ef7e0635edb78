// The started program reads Obsidian's notes through its real wiring. On the demo desktop the
// demo vault written into the demo home is read for Obsidian once the user launched it, a note
// opens through the simulated workspace, and the timeline lists its newest notes, a click on one
// opening it (the pointer's rest and the click through XTest under Xvfb and openbox, as
// ObsidianNotesTimelineStartupOnX11), as a click on its card does (ObsidianNoteCardOpenStartupOnX11). On a real X11 desktop a vault in a private home is listed for an Obsidian client
// and opening a note reaches the "x-scheme-handler/obsidian" entry the desktop names.
#include "Quaymark/App/Desktop/ProgramDesktop.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupHover.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "App/Desktop/DesktopChoice.hpp"
#include "App/Notes/DemoObsidianVault.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Notes/Obsidian/ObsidianNoteService.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"
#include "Services/TabPreviews/BrowserTabPreviewSessionModel.hpp"
#include "Views/Conversations/ConversationPreviewCardView.hpp"
#include "Views/TabPreviews/BrowserTabPreviewDrawerView.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Models/Browsers/BrowserTabShortcutTarget.hpp"
#include "Services/Timeline/TimelineClosedItemStore.hpp"
#include "Stores/Notes/NotionTimelineFeed.hpp"
#include "Support/Widgets/RetiredWidget.hpp"
#include "Support/X11TestDesktop.hpp"
#include "Support/X11TestServer.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/RunningAppsList/PanelTimelineView.hpp"
#include "Views/Timeline/PanelTimelineRows.hpp"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QSignalSpy>
#include <QUrlQuery>

#include <algorithm>

using namespace quaymark;
using namespace std::chrono_literals;

namespace obsidian_notes_startup_test {

QStringList entryTitles(const QList<NotionSidebarEntry>& entries)
{
    QStringList titles;
    for (const NotionSidebarEntry& entry : entries)
        titles.append(QString(entry.ancestors.size(), u'>') + entry.title);
    return titles;
}

QList<NotionSidebarEntry> groupOf(const NotionSidebarSnapshot& snapshot, NotionSidebarGroupKind kind)
{
    for (const NotionSidebarGroup& group : snapshot.groups) {
        if (group.id == kind)
            return group.entries;
    }
    return {};
}

class ObsidianNotesStartup : public DemoDesktopStartup {
protected:
    static void clearTimelineStores()
    {
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
        QuaymarkRuntimeStore::shared().setData(std::nullopt, TimelineClosedItemStore::runtimeKey);
    }
    void SetUp() override
    {
        clearTimelineStores();
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        QObject::connect(desktop.get(), &platform::SimulatedDesktop::urlOpened, desktop.get(),
                         [this](const QUrl& url, const QString& bundle) { opened.append({url, bundle}); });
        // Obsidian launched on the demo desktop, as the user starts it from its tile.
        const std::optional<qint32> launched =
            desktop->launch(QString::fromLatin1(NotionSidebarFeature::obsidianBundleIdentifier), false, true);
        ASSERT_TRUE(launched.has_value());
        obsidianPid = *launched;
        AppState* state = delegate->appState();
        ASSERT_TRUE(runUntil([&] {
            for (const RunningAppInfo& app : state->runningApps()) {
                if (app.pid == obsidianPid)
                    return true;
            }
            return false;
        }));
    }
    // What a subclass adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}
    // The pointer brought onto the newest note's row: only a real pointer does that.
    virtual void restOnRow() { FAIL() << "the pointer's rest on a row needs the X server's pointer"; }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        if (PanelListNavigator* navigator = &PanelListNavigator::shared()) {
            navigator->leaveClosed(true);
            navigator->switchMode(PanelListNavigator::timeMode, 0);
        }
        DemoDesktopStartup::TearDown();
        clearTimelineStores();
    }
    // Runs the program's loop and clock until the condition holds; reads run off the main thread.
    bool runUntil(const std::function<bool()>& done)
    {
        return quaymark::testing::processEventsUntil([&] {
            scheduler.advance(50ms);
            return done();
        }, 60000);
    }
    QString vault() const { return DemoObsidianVault::vaultFolder(folders().demoHomeFolder()); }
    BrowserTabPreviewDrawerController& cards() { return delegate->mainPanel()->hoverDrawers()->browserTabPreview(); }
    // The last panel's time list not taken out of its view: showing on a real screen, the panel
    // builds its sections again.
    void refreshTimeline()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* view = top->findChild<PanelView*>())
                for (PanelTimelineView* candidate : view->findChildren<PanelTimelineView*>())
                    if (!isRetired(candidate))
                        timeline = candidate;
    }
    // The time list's row of the newest demo note; the list may build its rows again meanwhile.
    bool findRow()
    {
        if (followsRebuiltSections)
            refreshTimeline();
        row = nullptr;
        for (QWidget* widget : timeline ? timeline->rows() : QList<QWidget*>()) {
            if (auto* note = qobject_cast<PanelTimelineNoteRow*>(widget); note && note->entryID() == harbourID)
                row = note;
        }
        return timeline && timeline->isActive() && row != nullptr;
    }
    // Shows the panel's time list and rests the pointer on the newest note until its card shows
    // the note's text.
    void showHarbourCard(PanelController& panel, NotionTimelineFeed& feed)
    {
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        ASSERT_TRUE(runUntil([&] { return panel.isShown() && feed.entries().size() == DemoObsidianVault::demoNotes().size(); }));
        EXPECT_EQ(feed.entries().first().title, "Harbour Log") << "newest first";
        EXPECT_EQ(feed.entries().at(1).title, "Inbox");
        EXPECT_EQ(feed.store()->pid(), obsidianPid);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* view = top->findChild<PanelView*>())
                timeline = view->findChild<PanelTimelineView*>();
        }
        ASSERT_NE(timeline, nullptr);
        PanelListNavigator::shared().switchMode(PanelListNavigator::timeMode, 0);
        harbourID = PanelTimelineIDs::note(feed.entries().first().id);
        ASSERT_TRUE(runUntil([&] { return findRow(); })) << "the newest demo note is a row of the time list";
        ASSERT_NO_FATAL_FAILURE(restOnRow());
        ASSERT_TRUE(runUntil([&] { return harbourCardShown(); })) << "the note's card opened";
    }
    bool harbourCardShown()
    {
        const BrowserTabPreviewSessionModel* card = cards().session();
        return card && card->conversation() && card->conversation()->identity() == harbourID
            && card->conversationDetail().has_value();
    }

    PanelTimelineView* timeline = nullptr;
    // Whether the row is looked for in the time list the panel has now.
    bool followsRebuiltSections = false;
    PanelTimelineNoteRow* row = nullptr;
    QString harbourID;

    QList<std::pair<QUrl, QString>> opened;
    qint32 obsidianPid = 0;
};

class ObsidianNotesTimelineOnX11 : public ObsidianNotesStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as ObsidianNotesTimelineStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        followsRebuiltSections = true;
        // The pointer starts in the screen's middle, away from the panel's edge.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        ObsidianNotesStartup::SetUp();
    }
    void TearDown() override
    {
        user.releaseButtonsAndMenus();
        ObsidianNotesStartup::TearDown();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    // The row aimed at once the list keeps the same one a while, found anew and aimed at again (up
    // to three times) when the list built its rows again as the pointer came into the panel.
    void restOnRow() override
    {
        bool rests = false;
        for (int attempt = 0; attempt < 3 && !rests; ++attempt) {
            auto kept = quaymark::testing::unchangedFor(10, [&] { return findRow() ? row : nullptr; });
            rests = runUntil([&] { return kept() && findRow(); }) && quaymark::testing::hoverOn(user, row, row->rect().center());
            // A row the list built again under the resting pointer had no crossing: aimed at anew.
            const QPointer<PanelTimelineNoteRow> rested(row);
            if (rests && !runUntil([&] { return harbourCardShown() || !rested || !rested->underMouse() || !findRow() || row != rested; }))
                return;
            rests = rests && harbourCardShown();
        }
        ASSERT_TRUE(rests) << "the pointer did not come onto the note's row";
    }

    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(ObsidianNotesStartup, TheDemoVaultIsReadForTheDemoObsidianAndANoteOpensInIt)
{
    const std::shared_ptr<NotionSidebarStore> store = NotionSidebarStore::kept(obsidianPid, true);
    ASSERT_NE(store, nullptr) << "start-up gives the notes lists an Obsidian reader";
    ASSERT_NE(dynamic_cast<const ObsidianNoteService*>(&store->reader()), nullptr);
    EXPECT_TRUE(store->reader().loadsFullTree());
    store->setActive(true, [] { return false; });
    ASSERT_TRUE(runUntil([&] { return store->snapshot().has_value(); }))
        << "read result: " << (store->readResult() ? int(store->readResult()->kind) : -1);

    const NotionSidebarSnapshot& snapshot = *store->snapshot();
    EXPECT_EQ(snapshot.source.pid, obsidianPid);
    EXPECT_EQ(snapshot.source.spaceID, vault());
    EXPECT_EQ(entryTitles(groupOf(snapshot, NotionSidebarGroupKind::Favorites)),
              QStringList({"Harbour Log", "Boat Shed", ">Plan", ">Shopping", "Ideas", ">Quay Names", ">Tide Chart Widget"}));
    const QList<NotionSidebarEntry> files = groupOf(snapshot, NotionSidebarGroupKind::Files);
    EXPECT_EQ(entryTitles(files).mid(0, 3), QStringList({"Ideas", ">Quay Names", ">Tide Chart Widget"}));
    EXPECT_TRUE(entryTitles(files).contains(QStringLiteral("Harbour Log")));

    const NotionSidebarEntry note = groupOf(snapshot, NotionSidebarGroupKind::Favorites).first();
    std::optional<NotionSidebarOpenResult> result;
    int prepared = 0;
    store->open(note, [&] { ++prepared; }, [&](NotionSidebarOpenResult r) { result = r; });
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, NotionSidebarOpenResult::Opened);
    EXPECT_EQ(prepared, 1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().second, QStringLiteral("md.obsidian"));
    EXPECT_EQ(QUrlQuery(opened.first().first).queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded),
              vault() + QStringLiteral("/Harbour Log.md"));
}

TEST_F(ObsidianNotesTimelineOnX11, TheTimelineListsTheNewestNotesWhileThePanelIsShownAndAClickOpensOne)
{
    NotionTimelineFeed* feed = NotionTimelineFeeds::shared().feed(true);
    ASSERT_NE(feed, nullptr);
    PanelController& panel = delegate->mainPanel()->panel();
    ASSERT_NO_FATAL_FAILURE(showHarbourCard(panel, *feed));
    const std::optional<QString> text = cards().session()->conversationDetail()->lastMessage;
    ASSERT_TRUE(text.has_value()) << "the card reads the note from its file";
    EXPECT_TRUE(text->contains(QStringLiteral("east crane"))) << qPrintable(*text);
    ASSERT_TRUE(findRow());

    // The pointer resting on the row, the click there.
    ASSERT_TRUE(user.clickOn(row, row->rect().center())) << "the click reached the note's row";
    ASSERT_TRUE(runUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(QUrlQuery(opened.first().first).queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded),
              vault() + QStringLiteral("/Harbour Log.md"));

    // Hidden, the panel lets the feed rest.
    panel.toggleFromKeyboardShortcut();
    ASSERT_TRUE(runUntil([&] { return !panel.isShown() && !feed->store()->isActive(); }));
}

// Opening a note from its card: the tab shortcut lets its target go, and a centred panel steps
// aside for the note's window while one at the side stays.
struct NoteCardOpenCase {
    const char* name;
    PanelDisplayPosition position;
    bool panelStepsAside;
};

class ObsidianNoteCardOpenOnX11 : public ObsidianNotesTimelineOnX11, public ::testing::WithParamInterface<NoteCardOpenCase> {
protected:
    // The shown card of the note, in the card drawer's view.
    ConversationPreviewCardView* shownCard() const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (auto* view : top->findChildren<BrowserTabPreviewDrawerView*>())
                if (view->isVisible() && view->showsCard() && view->card() && view->card()->isVisible())
                    return view->card();
        return nullptr;
    }
};

TEST_P(ObsidianNoteCardOpenOnX11, TheTabShortcutLetsGoAndACentredPanelStepsAside)
{
    const NoteCardOpenCase& k = GetParam();
    AppState* state = delegate->appState();
    AppSettings settings = state->settings();
    settings.displayPosition = k.position;
    state->setSettings(settings);
    NotionTimelineFeed* feed = NotionTimelineFeeds::shared().feed(true);
    ASSERT_NE(feed, nullptr);
    PanelController& panel = delegate->mainPanel()->panel();
    ASSERT_NO_FATAL_FAILURE(showHarbourCard(panel, *feed));
    ASSERT_EQ(panel.usesCenteredQuickDrawerLayout(), k.panelStepsAside);

    state->selectBrowserTabShortcutTarget(BrowserTabShortcutTarget::chrome(ChromeTabInfo{}, {}));
    QSignalSpy shortcut(state, &AppState::browserTabShortcutTargetChanged);
    ASSERT_EQ(cards().session()->conversation()->identity(), harbourID);
    ConversationPreviewCardView* card = nullptr;
    ASSERT_TRUE(runUntil([&] { return (card = shownCard()) != nullptr; })) << "the card shows";
    // Out of the row level with it, as a hand goes across to the card beside the panel: a slant
    // down or up would pass over the next row, whose card then takes the place of this one.
    const std::optional<QPoint> cardAt = user.onScreen(card, card->rect().center());
    ASSERT_TRUE(cardAt.has_value()) << "the card's window rests on the screen";
    user.moveAlong(QPoint(cardAt->x(), QCursor::pos().y()));
    ASSERT_EQ(cards().session()->conversation()->identity(), harbourID) << "the card still shows the note";
    ASSERT_TRUE(user.clickOn(card, card->rect().center())) << "the click reached the note's card";
    ASSERT_TRUE(runUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(QUrlQuery(opened.first().first).queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded),
              vault() + QStringLiteral("/Harbour Log.md"))
        << qPrintable(opened.first().first.toString()) << " opened in " << qPrintable(opened.first().second);
    const bool letGo = std::any_of(shortcut.cbegin(), shortcut.cend(), [](const QList<QVariant>& args) { return !args.first().toBool(); });
    EXPECT_TRUE(letGo) << "the tab shortcut lets its target go before the note opens";
    if (k.panelStepsAside) {
        EXPECT_TRUE(runUntil([&] { return !panel.isShown(); })) << "the centred panel steps aside for the opened note";
    } else {
        EXPECT_TRUE(panel.isShown()) << "a panel at the side stays";
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, ObsidianNoteCardOpenOnX11,
                         ::testing::Values(NoteCardOpenCase{"Centred", PanelDisplayPosition::center, true},
                                           NoteCardOpenCase{"AtTheSide", PanelDisplayPosition::side, false}),
                         [](const ::testing::TestParamInfo<NoteCardOpenCase>& info) { return std::string(info.param.name); });

// A real X11 desktop with an Obsidian client whose desktop entry takes "obsidian:" links.
class ObsidianNotesOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (x11.display().isEmpty())
            GTEST_SKIP() << x11.skipReason().toStdString();
        ASSERT_TRUE(home.isValid());
        vault = home.filePath(QStringLiteral("Vaults/Work"));
        write(vault + QStringLiteral("/Plans/Road map.md"), "# Road map\nShip it.");
        write(vault + QStringLiteral("/Inbox.md"), "Call back.");
        write(vault + QStringLiteral("/.obsidian/bookmarks.json"),
              R"({"items":[{"type":"file","path":"Inbox.md"},{"type":"file","path":"../../escape.md"}]})");
        write(home.filePath(QStringLiteral("escape.md")), "outside");
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        ASSERT_FALSE(config.isEmpty());
        ASSERT_TRUE(QDir::cleanPath(config).startsWith(QDir::cleanPath(QDir::tempPath())));
        write(config + QStringLiteral("/obsidian/obsidian.json"),
              QStringLiteral(R"({"vaults":{"w":{"path":"%1","ts":2,"open":true}}})").arg(vault).toUtf8());
        // The handler records the link it is given.
        recorded = home.filePath(QStringLiteral("opened.txt"));
        const QString recorder = home.filePath(QStringLiteral("record-link"));
        write(recorder, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(recorded).toUtf8());
        QFile::setPermissions(recorder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QDir applications(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications"));
        write(applications.filePath(QStringLiteral("obsidian.desktop")),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=Obsidian\nExec=%1 %u\nStartupWMClass=obsidian\n"
                             "MimeType=x-scheme-handler/obsidian;\n")
                  .arg(recorder)
                  .toUtf8());
        client = x11.startClient({"--class", "obsidian", "--instance", "obsidian", "--title", "Work - Obsidian"});
        ASSERT_NE(client.window, 0u);

        log.mark();
        DesktopRequest request;
        request.windowSystem = QStringLiteral("xcb");
        request.displayName = x11.display();
        request.demoPath = QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json");
        auto loaded = quaymark::testing::loadProgramDesktop(request);
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error());
        ASSERT_EQ(loaded->choice.kind, DesktopChoice::Kind::X11) << qPrintable(loaded->choice.note);
        platform = loaded->platform;
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
        file.write(bytes);
    }
    bool runUntil(const std::function<bool()>& done)
    {
        return quaymark::testing::processEventsUntil([&] {
            scheduler.advance(50ms);
            return done();
        }, 60000);
    }

    quaymark::testing::PrivateX11Desktop x11;
    quaymark::testing::PrivateX11Desktop::Client client;
    QTemporaryDir home;
    QString vault;
    QString recorded;
};

TEST_F(ObsidianNotesOnX11, TheVaultIsListedForTheObsidianClientAndAnOpenReachesItsLinkHandler)
{
    AppState* state = delegate->appState();
    ASSERT_TRUE(runUntil([&] {
        for (const RunningAppInfo& app : state->runningApps()) {
            if (app.pid == client.pid())
                return app.bundleIdentifier && NotionSidebarFeature::isObsidian(*app.bundleIdentifier);
        }
        return false;
    })) << "the client runs as Obsidian";
    const std::shared_ptr<NotionSidebarStore> store = NotionSidebarStore::kept(client.pid(), true);
    ASSERT_NE(store, nullptr);
    store->setActive(true, [] { return false; });
    ASSERT_TRUE(runUntil([&] { return store->snapshot().has_value(); }))
        << "read result: " << (store->readResult() ? int(store->readResult()->kind) : -1);
    const NotionSidebarSnapshot snapshot = *store->snapshot();
    EXPECT_EQ(entryTitles(groupOf(snapshot, NotionSidebarGroupKind::Favorites)), QStringList({"Inbox"}))
        << "the bookmark out of the vault is refused";
    EXPECT_EQ(entryTitles(groupOf(snapshot, NotionSidebarGroupKind::Files)), QStringList({"Plans", ">Road map", "Inbox"}));

    const NotionSidebarEntry roadMap = groupOf(snapshot, NotionSidebarGroupKind::Files).at(1);
    std::optional<NotionSidebarOpenResult> result;
    store->open(roadMap, [] {}, [&](NotionSidebarOpenResult r) { result = r; });
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, NotionSidebarOpenResult::Opened);
    ASSERT_TRUE(runUntil([&] { return QFileInfo(recorded).size() > 0; })) << "the handler ran";
    QFile file(recorded);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QUrl link(QString::fromUtf8(file.readAll()));
    EXPECT_EQ(link.scheme(), "obsidian");
    EXPECT_EQ(QUrlQuery(link).queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded), vault + QStringLiteral("/Plans/Road map.md"));
}

} // namespace obsidian_notes_startup_test
