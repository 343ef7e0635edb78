#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/MainPanel/PanelView.hpp"


// The started program on the demo desktop: the new-item menu's notes of Notion and Obsidian reach
// the workspace with their applications' own addresses, and a now-playing item of a Chrome tab
// brings that tab forward.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

class NotesAndPlayerTabStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        // Browsers are read once their access is unlocked, which needs Full Disk Access.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        desktop->setScheduler(&scheduler);
        QObject::connect(desktop.get(), &platform::SimulatedDesktop::urlOpened, desktop.get(),
                         [this](const QUrl& url, const QString& bundle) { opened.append({url, bundle}); });
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
    }

    void pump(int rounds, std::chrono::milliseconds step, const std::function<bool()>& done)
    {
        for (int i = 0; i < rounds && !done(); ++i) {
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
            scheduler.advance(step);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }

    PanelView* shownPanelView()
    {
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        pump(10, 200ms, [&] { return panel.isShown(); });
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        return dock ? dock->findChild<PanelView*>() : nullptr;
    }

    std::optional<NewItemChoice> choiceFor(PanelView* view, const QString& bundleIdentifier)
    {
        for (const NewItemChoice& choice : view->newItemChoices())
            if (choice.app.bundleIdentifier == bundleIdentifier)
                return choice;
        return std::nullopt;
    }

    struct Open {
        QUrl url;
        QString bundleIdentifier;
    };
    QList<Open> opened;
    AppState* state = nullptr;
};

TEST_F(NotesAndPlayerTabStartup, TheNewNoteChoicesOfNotionAndObsidianReachTheWorkspace)
{
    ASSERT_NE(delegate->mainPanel(), nullptr);
    ASSERT_TRUE(desktop->launch(QStringLiteral("notion.id")).has_value());
    ASSERT_TRUE(desktop->launch(QStringLiteral("md.obsidian")).has_value());
    PanelView* view = shownPanelView();
    ASSERT_NE(view, nullptr);
    pump(20, 1s, [&] {
        return choiceFor(view, QStringLiteral("notion.id")) && choiceFor(view, QStringLiteral("md.obsidian"));
    });

    const struct {
        const char* bundle;
        const char* address;
    } cases[] = {
        {"md.obsidian", "obsidian://new?name=Untitled"},
        {"notion.id", "notion://www.notion.so/new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle);
        const std::optional<NewItemChoice> choice = choiceFor(view, QString::fromLatin1(c.bundle));
        ASSERT_TRUE(choice.has_value());
        ASSERT_TRUE(choice->action);
        opened.clear();
        choice->action();
        pump(20, 50ms, [&] { return !opened.isEmpty(); });
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].url.toString(QUrl::FullyEncoded), QString::fromLatin1(c.address));
        EXPECT_EQ(opened[0].bundleIdentifier, QString::fromLatin1(c.bundle));
    }
}

TEST_F(NotesAndPlayerTabStartup, AChromeTabsNowPlayingItemBringsThatTabForward)
{
    // The demo's Chrome plays "Lo-fi beats to code to" in the second tab of its second window,
    // which is in the background; the item carries no tab ids, only what the page reports.
    const quint32 windowNumber = 2102;
    ASSERT_NE(desktop->browserWindowFor(windowNumber), nullptr);
    const int before = desktop->browserWindowFor(windowNumber)->activeTabIndex;
    pump(20, 1s, [&] { return state->chromeTabsByChromeWindowID().contains(QStringLiteral("2")); });
    ASSERT_TRUE(state->chromeTabsByChromeWindowID().contains(QStringLiteral("2")));

    NowPlayingInfo item;
    item.id = QStringLiteral("app:com.google.Chrome");
    item.title = QStringLiteral("Lo-fi beats to code to");
    item.subtitle = QStringLiteral("Night Owl Radio");
    item.source = QStringLiteral("Google Chrome");
    item.duration = 3600;
    item.isPlaying = true;
    item.commandTarget = MediaCommandTarget::chromeTab(QStringLiteral("Google Chrome"), QString(), QString());
    state->activateNowPlayingLink(item);
    pump(50, 100ms, [&] { return desktop->browserWindowFor(windowNumber)->activeTabIndex != before; });

    const platform::SimulatedBrowserWindow* window = desktop->browserWindowFor(windowNumber);
    ASSERT_GE(window->activeTabIndex, 1);
    EXPECT_EQ(window->tabs.at(window->activeTabIndex - 1).id, QStringLiteral("22"));
    EXPECT_NE(window->activeTabIndex, before);
    // The tab was found in the browser, not opened as a new page.
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
