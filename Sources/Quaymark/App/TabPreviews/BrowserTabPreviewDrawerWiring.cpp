#include "App/TabPreviews/BrowserTabPreviewDrawerWiring.hpp"

#include "App/Conversations/AssistantConversationReaders.hpp"
#include "App/Conversations/WatchedConversations.hpp"
#include "App/Notes/ObsidianReaderWiring.hpp"
#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"
#include "App/Notes/NotesReadersWiring.hpp"
#include "Services/Conversations/ConversationPreviewService.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Timeline/TimelineClosedItemStore.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/Notes/NotionTimelineFeed.hpp"
#include "Views/Browsers/BrowserTabActions.hpp"
#include "Views/Browsers/BrowserTabContextMenus.hpp"
#include "Views/TabPreviews/BrowserTabPreviewDrawerView.hpp"
#include "Views/Browsers/BrowserTabPreviewFrameStore.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsState.hpp"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

namespace quaymark::BrowserTabPreviewDrawerWiring {

namespace {

// The application of a process, or the one that owns a window.
std::optional<RunningAppInfo> tabPreviewWiringApp(const AppState& state, qint32 pid, quint32 windowID)
{
    for (const RunningAppInfo& app : state.runningApps()) {
        if (pid != 0 && app.pid == pid)
            return app;
        for (const WindowInfo& window : app.windows)
            if (windowID != 0 && window.id == windowID)
                return app;
    }
    return std::nullopt;
}

// The home folder the assistants' conversations are read from (the demo home on the simulated
// desktop), so that cards read their bodies where the rows came from.
QString tabPreviewWiringAssistantHome(const AppState& state)
{
    std::shared_ptr<ConversationsSeam> seam = state.seams().conversations;
    if (const auto watched = std::dynamic_pointer_cast<WatchedConversations>(seam))
        seam = watched->reader();
    if (const auto readers = std::dynamic_pointer_cast<AssistantConversationReaders>(seam))
        return readers->home();
    return QDir::homePath();
}

} // namespace

void install(BrowserTabPreviewDrawerController& drawer, AppState& state, RunningAppsState* runningApps, PanelView* panel)
{
    drawer.setRowFrames(&BrowserTabPreviewFrameStore::shared());
    drawer.contentFactory = [](BrowserTabPreviewDrawerController& controller) -> QWidget* {
        if (!controller.session())
            return nullptr;
        QPointer<BrowserTabPreviewDrawerController> owner(&controller);
        BrowserTabPreviewDrawerView::Callbacks callbacks;
        callbacks.onActivate = [owner](const BrowserTabPreviewTarget& target) {
            if (owner)
                owner->activate(target);
        };
        callbacks.onActivateConversation = [owner](const ConversationPreview& conversation) {
            if (owner)
                owner->activate(conversation);
        };
        callbacks.performAction = [owner](BrowserTabPreviewDrawerAction action, QWidget* button) {
            if (owner)
                owner->perform(action, button);
        };
        callbacks.onContentHeight = [owner](const BrowserTabPreviewContentMeasurement& measurement) {
            if (owner)
                owner->contentHeightDidChange(measurement);
        };
        if (BrowserTabLoadingObserver* loading = controller.loadingObserver()) {
            callbacks.loading = loading;
            callbacks.scheduler = &loading->scheduler();
        }
        return new BrowserTabPreviewDrawerView(*controller.session(), *controller.placement(), *controller.feedback(),
                                               std::move(callbacks));
    };

    QPointer<AppState> live(&state);
    QPointer<RunningAppsState> apps(runningApps);
    // Cards read the assistants' data where the rows come from, Obsidian's notes from its vault.
    ConversationPreviewService::Environment cards;
    cards.home = tabPreviewWiringAssistantHome(state);
    cards.obsidianReader = ObsidianReaderWiring::previewReader();
    cards.clock = runningApps ? &runningApps->scheduler().clock() : nullptr;
    cards.notionReader = NotesReadersWiring::notionPreviewReader();
    drawer.setConversationService(std::make_shared<ConversationPreviewService>(std::move(cards)));
    BrowserTabPreviewDrawerController::ConversationOperations& conversations = drawer.conversationOperations;
    conversations.leaveClosedPage = [] {
        PanelListNavigator& navigator = PanelListNavigator::shared();
        const bool wasShowingClosed = navigator.isShowingClosed();
        navigator.leaveClosed(true);
        return wasShowingClosed;
    };
    conversations.restoreClosedItem = [](const QString& rowID) {
        if (TimelineClosedItemStore* store = TimelineClosedItemStore::shared())
            store->restore(rowID);
    };
    conversations.openThread = [apps](const DivedSidebarThreadInfo& thread, ConversationPreviewKind kind) {
        if (apps)
            apps->openConversation(thread, kind);
    };
    conversations.openNote = [live](const ConversationPreviewNote& note) {
        NotionTimelineFeed* feed = NotionTimelineFeeds::shared().feed(note.userID == QLatin1String("obsidian"));
        if (!feed || !feed->store())
            return;
        // Just before the note opens in its app: the tab shortcut lets go, and a centred panel
        // steps aside for the note's window.
        feed->open(note.id, feed->store()->pid(), [live] {
            if (live)
                live->clearBrowserTabShortcutTarget();
            if (PanelController* panel = PanelController::shared())
                panel->prepareForContentActivation();
        });
    };
    conversations.reopenClosedTab = [](const BrowserClosedTabStore::Entry& entry) {
        if (BrowserClosedTabStore* store = BrowserClosedTabStore::shared())
            store->reopen(entry);
    };
    BrowserTabPreviewDrawerController::TabOperations& operations = drawer.operations;
    operations.resolve = [live](const BrowserTabPreviewTarget& target) -> std::optional<BrowserTabPreviewResolvedTarget> {
        return live ? live->resolveBrowserTabPreviewTarget(target) : std::nullopt;
    };
    operations.select = [live](const BrowserTabPreviewResolvedTarget& tab) {
        if (!live)
            return;
        if (const ChromeTabInfo* chrome = tab.asChrome())
            live->select(*chrome);
        else if (const GenericTabInfo* generic = tab.asGeneric())
            live->select(*generic);
    };
    operations.reload = [live](const BrowserTabPreviewResolvedTarget& tab) {
        if (!live)
            return;
        if (const ChromeTabInfo* chrome = tab.asChrome())
            live->reload(*chrome);
        else if (const GenericTabInfo* generic = tab.asGeneric())
            live->reload(*generic);
    };
    operations.liveWebURLs = [live](const GenericTabInfo& tab, std::function<void(const QList<GenericTabWebLocation>&)> action) {
        if (live)
            live->withLiveWebURLs({tab}, std::move(action));
    };
    operations.writeClipboard = [](const QString& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return false;
        clipboard->clear();
        // Only the plain text: no separate address or rich form.
        clipboard->setText(text);
        const QMimeData* data = clipboard->mimeData();
        return data && data->hasText() && clipboard->text() == text;
    };
    operations.beep = [live] {
        if (live)
            live->beep();
    };
    QPointer<BrowserTabPreviewDrawerController> owner(&drawer);
    operations.contextMenu = [live, apps](const BrowserTabPreviewResolvedTarget& tab, QWidget* from, QPoint at) -> QMenu* {
        BrowserTabActions* actions = apps ? apps->browserTabActions() : nullptr;
        if (!live || !actions)
            return nullptr;
        // The tab is the only selected one.
        BrowserTabMenuRequest request;
        request.globalPosition = at;
        qint32 pid = 0;
        quint32 windowID = 0;
        if (const ChromeTabInfo* chrome = tab.asChrome()) {
            request.chromeTabs = {*chrome};
            const auto window = live->chromeTabsByChromeWindowID().constFind(chrome->chromeWindowID);
            if (window != live->chromeTabsByChromeWindowID().cend()) {
                request.chromeWindow = *window;
                windowID = window->systemWindowID;
            }
        } else if (const GenericTabInfo* generic = tab.asGeneric()) {
            request.genericTabs = {*generic};
            pid = generic->ownerPID;
        }
        if (const auto app = tabPreviewWiringApp(*live, pid, windowID))
            request.app = *app;
        QMenu* menu = BrowserTabContextMenus::makeMenu(request, *actions, from);
        if (!menu)
            return nullptr;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
        return menu;
    };

    if (panel)
        QObject::connect(&drawer, &BrowserTabPreviewDrawerController::highlightedTargetIDChanged, panel, [owner, panel] {
            if (owner)
                panel->setPreviewHighlightID(owner->highlightedTargetID());
        });
    // After the list's page slid (the list mode switched, the closed page came or went), the
    // open card follows the row now under the pointer or closes.
    PanelListNavigator::shared().setListReplacedHandler([owner] {
        if (owner)
            owner->refreshAtMouseAfterListReplaced();
    });
    // The shown tab follows its title and address as the tab lists refresh.
    QObject::connect(&state, &AppState::browserTabSnapshotRevisionChanged, &drawer, [owner, live] {
        if (owner && live)
            owner->updateTargets(live->browserTabPreviewTargets());
    });
}

} // namespace quaymark::BrowserTabPreviewDrawerWiring
