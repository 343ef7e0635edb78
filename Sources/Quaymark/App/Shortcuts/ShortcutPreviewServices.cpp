#include "App/Shortcuts/ShortcutPreviewServices.hpp"

#include "Freedesktop/Applications/XdgAppBindings.hpp"
#include "Models/Finder/FinderDrawerFileItem.hpp"
#include "Services/Finder/FinderDrawerThumbnailService.hpp"
#include "Services/LinkPreviews/LinkShortcutPreview.hpp"
#include "Services/LinkPreviews/LinkShortcutPreviewStore.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Permissions/ScreenRecordingSystemReader.hpp"
#include "Services/Shortcuts/OpenItemsService.hpp"
#include "Services/Shortcuts/ShortcutLauncher.hpp"
#include "Services/WebPreviews/WebDefaultBrowser.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Shortcuts/ShortcutLocalFile.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"
#include "Views/LinkPreviews/LinkShortcutPreviewSection.hpp"

#include <QPointer>

namespace quaymark {

ShortcutPreviewServices::ShortcutPreviewServices(Inputs inputs, QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs))
{
    const platform::Platform& platform = m_inputs.platform;
    OpenItemsService::Readers readers;
    if (m_inputs.readsProcessFiles)
        readers = OpenItemsService::procReaders(platform.workspace);
    readers.finderFolderPaths = OpenItemsService::finderReader(platform.fileManagerScripting, platform.permissions);
    // The user's own desktop: its file manager's windows, where it tells their folders.
    if (!readers.finderFolderPaths)
        readers.finderFolderPaths = OpenItemsService::fileManagerReader(platform.fileReveal);
    m_openItems = std::make_unique<OpenItemsService>(std::move(readers), m_inputs.clock ? *m_inputs.clock : SystemClock::shared());
    OpenItemsService::installShared(m_openItems.get());

    // The handlers follow the desktop's associations: a change of a list or an applications folder drops them.
    auto bindings = std::make_shared<platform::XdgAppBindings>();
    m_defaultBrowser = std::make_unique<WebDefaultBrowser>(bindings);
    WebDefaultBrowser::installShared(m_defaultBrowser.get());
    m_defaultBrowser->refresh();
    LinkShortcutPreview::Environment handlers;
    handlers.watchedPaths = bindings->associationFiles() + bindings->applicationDirectories();
    handlers.bindings = std::move(bindings);
    handlers.fileEvents = platform.fileEvents;
    m_linkHandlers = std::make_unique<LinkShortcutPreview>(std::move(handlers));

    LinkShortcutPreviewStore::Environment store;
    store.handlers = m_linkHandlers.get();
    store.screenRecording = [permissions = platform.permissions] {
        return ScreenRecordingSystemReader::currentStatus(permissions.get()) == TCCPermissionStatus::allowed
                   ? ScreenRecordingEffectiveState::effective
                   : ScreenRecordingEffectiveState::unavailable;
    };
    store.fullDiskAccess = [fda = QPointer<FullDiskAccessSnapshotStore>(m_inputs.fullDiskAccess)] {
        return fda ? fda->effectiveState() : FullDiskAccessEffectiveState::unavailable;
    };
    store.home = m_inputs.home;
    if (m_inputs.state)
        store.permissionFlow = m_inputs.state->permissionFlow().get();
    store.presentationContext = [] { return QuaymarkWindowStyle::currentContext(); };
    m_linkPreviews = std::make_unique<LinkShortcutPreviewStore>(std::move(store));
    LinkShortcutPreviewStore::installShared(m_linkPreviews.get());

    // Each publication of the running applications asks for a scan while file shortcuts exist.
    if (AppState* state = m_inputs.state) {
        QObject::connect(state, &AppState::runningAppsChanged, m_openItems.get(), [service = m_openItems.get(), state] {
            service->refreshIfNeeded(hasFileShortcuts(state->settings()));
        });
    }
}

ShortcutPreviewServices::~ShortcutPreviewServices()
{
    if (OpenItemsService::shared() == m_openItems.get())
        OpenItemsService::installShared(nullptr);
    if (LinkShortcutPreviewStore::shared() == m_linkPreviews.get())
        LinkShortcutPreviewStore::installShared(nullptr);
    if (WebDefaultBrowser::shared() == m_defaultBrowser.get())
        WebDefaultBrowser::installShared(nullptr);
}

bool ShortcutPreviewServices::hasFileShortcuts(const AppSettings& settings)
{
    for (const ShortcutItem& shortcut : settings.shortcuts) {
        if (localFileURL(shortcut))
            return true;
    }
    return false;
}

void ShortcutPreviewServices::installInDrawer(WindowPreviewDrawerController& drawer, PanelController*)
{
    LinkShortcutPreviewStore* store = m_linkPreviews.get();
    drawer.contentMetrics.linkCardCount = [store](const QUuid& id) { return store->cardCount(id); };
    QPointer<WindowPreviewDrawerController> owner(&drawer);
    // The environment is set once the drawer exists: the store asks it to re-fit on a change.
    QObject::connect(store, &LinkShortcutPreviewStore::contentsChanged, &drawer, [owner] {
        if (owner)
            owner->requestFrameReconcile();
    });
    AppState* state = m_inputs.state;
    QObject::connect(&drawer.placement(), &WindowPreviewDrawerPlacementModel::appChanged, store, [owner, store, state] {
        if (!owner || !state || !owner->placement().app())
            return;
        const QString appID = owner->placement().app()->id;
        // A web shortcut's own page is looked for in the browser the desktop names now.
        if (WindowPreviewReservedID::shortcutID(appID, WindowPreviewReservedID::websitePrefix))
            if (WebDefaultBrowser* browser = WebDefaultBrowser::shared())
                browser->refresh();
        const auto id = WindowPreviewReservedID::shortcutID(appID, WindowPreviewReservedID::linkPrefix);
        if (!id)
            return;
        for (const ShortcutItem& shortcut : state->settings().shortcuts) {
            if (shortcut.id == *id && LinkShortcutPreview::supports(shortcut)) {
                store->load(shortcut);
                return;
            }
        }
    });
}

std::function<QWidget*(const QUuid&, const std::optional<QIcon>&, QWidget*)>
ShortcutPreviewServices::linkContent(WindowPreviewDrawerController& drawer, PanelController* panel) const
{
    LinkShortcutPreviewStore* store = m_linkPreviews.get();
    AppState* state = m_inputs.state;
    const std::shared_ptr<platform::Workspace> workspace = m_inputs.platform.workspace;
    return [owner = QPointer<WindowPreviewDrawerController>(&drawer), panel = QPointer<PanelController>(panel), store, state,
            workspace](const QUuid& id, const std::optional<QIcon>& icon, QWidget* parent) -> QWidget* {
        if (!state)
            return nullptr;
        LinkShortcutPreviewSection::Binding binding;
        binding.closeDrawer = [owner](bool immediately) {
            if (owner)
                owner->closeDrawer(immediately);
        };
        binding.prepareForContentActivation = [panel] {
            if (panel)
                panel->prepareForContentActivation();
        };
        binding.openURL = [workspace](const QUrl& url) {
            ShortcutItem item;
            item.kind = ShortcutKind::scheme;
            item.value = url.isLocalFile() ? url.toLocalFile() : url.toString();
            ShortcutLauncher::launch(item, ShortcutLauncher::Environment{workspace, {}, {}, {}});
        };
        binding.launch = [state = QPointer<AppState>(state)](const ShortcutItem& shortcut) {
            if (state)
                state->launch(shortcut);
        };
        binding.cards.icon = [workspace](const QString& path) { return workspace ? workspace->icon(path) : QImage(); };
        binding.cards.thumbnail = [](const QUrl& url, QSize pixels, QObject* context, std::function<void(QImage)> deliver) {
            FinderDrawerThumbnailService* thumbnails = FinderDrawerThumbnailService::shared();
            if (!thumbnails || !url.isLocalFile())
                return;
            thumbnails->describe(url, [thumbnails = QPointer(thumbnails), context = QPointer(context), pixels,
                                       deliver = std::move(deliver)](const FinderDrawerFileItem& item) {
                if (thumbnails && context)
                    thumbnails->request(item, pixels, deliver);
            });
        };
        auto* section = new LinkShortcutPreviewSection(id, *state, *store, std::move(binding), parent);
        section->setIcon(icon);
        return section;
    };
}

} // namespace quaymark
