#include "App/WebPreviews/WebShortcutPreviewWiring.hpp"

#include "App/TabPreviews/BrowserTabPreviewCacheSeam.hpp"
#include "Services/Panel/HoverDrawerController.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/TabHistory/BrowserClosedTabStore.hpp"
#include "Services/Permissions/ScreenRecordingSystemReader.hpp"
#include "Services/TabPreviews/BrowserTabPreviewRecorder.hpp"
#include "Services/WindowPreviews/RecentActivity/WindowPreviewRecentActivityTypes.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/AppState/WebPreviews/WebShortcutPreviewState.hpp"
#include "Views/WebPreviews/WebShortcutPreviewSection.hpp"

namespace quaymark::WebShortcutPreviewWiring {

namespace {

std::function<ScreenRecordingEffectiveState()> recordingState(const Inputs& inputs)
{
    return [permissions = inputs.permissions, seam = std::weak_ptr(inputs.tabPreviews)] {
        // The recorder's own reading when there is one: it is what decides whether pages are captured.
        if (const auto previews = seam.lock())
            if (const BrowserTabPreviewRecorder* recorder = previews->recorder())
                return recorder->isScreenRecordingEffective() ? ScreenRecordingEffectiveState::effective
                                                              : ScreenRecordingEffectiveState::unavailable;
        return ScreenRecordingSystemReader::currentStatus(permissions.get()) == TCCPermissionStatus::allowed
                   ? ScreenRecordingEffectiveState::effective
                   : ScreenRecordingEffectiveState::unavailable;
    };
}

// The stored picture, else a capture of the visible tab (a private tab's never reaches the disk:
// the cache keeps those in memory only).
QCoro::Task<void> loadPicture(std::weak_ptr<BrowserTabPreviewCacheSeam> seam, BrowserTabPreviewTarget target,
                              QPointer<QObject> context, std::function<void(std::optional<QImage>)> deliver)
{
    const std::shared_ptr<BrowserTabPreviewCacheSeam> previews = seam.lock();
    if (!previews)
        co_return;
    QPointer<BrowserTabPreviewRecorder> recorder(previews->recorder());
    BrowserTabPreviewRecording& recording = recorder ? static_cast<BrowserTabPreviewRecording&>(*recorder)
                                                     : static_cast<BrowserTabPreviewRecording&>(*previews);
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> reading = recording.latestRecord(target);
    const std::optional<BrowserTabPreviewRecord> record = co_await reading;
    if (!context)
        co_return;
    if (record && !record->image.isNull()) {
        deliver(record->image);
        co_return;
    }
    if (!recorder) {
        deliver(std::nullopt);
        co_return;
    }
    // The recorder is already capturing this page (it just came to the front): its picture is
    // awaited and read from the cache rather than given up on.
    if (recorder->hasCaptureTask(target)) {
        QCoro::Task<void> running = recorder->captureTask(target);
        co_await running;
        if (!context || !recorder)
            co_return;
        QCoro::Task<std::optional<BrowserTabPreviewRecord>> rereading = recorder->latestRecord(target);
        const std::optional<BrowserTabPreviewRecord> captured = co_await rereading;
        if (!context)
            co_return;
        if (captured && !captured->image.isNull()) {
            deliver(captured->image);
            co_return;
        }
        if (!recorder) {
            deliver(std::nullopt);
            co_return;
        }
    }
    QCoro::Task<std::optional<QImage>> capturing = recorder->captureVisibleTabIfMissing(target);
    std::optional<QImage> image = co_await capturing;
    if (!context)
        co_return;
    deliver(std::move(image));
}

} // namespace

void installInDrawer(WindowPreviewDrawerController& drawer, const Inputs& inputs)
{
    const QPointer<AppState> state(inputs.state);
    // An expanded recently-closed list collapses when the drawer closes.
    QObject::connect(&drawer.drawer(), &HoverDrawerController::closed, &drawer, [] {
        if (BrowserClosedTabStore* closed = BrowserClosedTabStore::shared())
            closed->setExpandedShortcutID(std::nullopt);
    });
    drawer.contentMetrics.webShortcut = [state](const QUuid& id) -> std::optional<WindowPreviewWebShortcutMetrics> {
        if (!state)
            return std::nullopt;
        const auto shortcut = WebShortcutPreviewState::shortcut(id, *state);
        if (!shortcut)
            return std::nullopt;
        const QList<BrowserTabPreviewTarget> pages = WebShortcutPreview::uniquePages(WebShortcutPreviewState::allTabs(id, *state));
        WindowPreviewWebShortcutMetrics metrics;
        metrics.pageCount = int(pages.size());
        metrics.captionHeight = WebShortcutPreview::singleTabCaptionHeight(pages, shortcut->title);
        const qsizetype closed = WebShortcutPreviewState::recentlyClosed(id, *state).items.size();
        if (closed > 0)
            metrics.recentlyClosed = [closed](int columns) {
                WindowPreviewRecentActivityMetrics counts;
                counts.sectionItemCounts = {int(closed)};
                return WindowPreviewRecentActivityLayoutPolicy::naturalHeight(counts, columns);
            };
        return metrics;
    };
    drawer.contentMetrics.webPermissionFooterHeight = [state, recording = recordingState(inputs)](int tabCount) {
        return state ? WebShortcutPreviewState::permissionFooterHeight(tabCount, *state, recording()) : 0.0;
    };
}

std::function<QWidget*(const QUuid&, const std::optional<RunningAppInfo>&, QWidget*)>
content(WindowPreviewDrawerController& drawer, const Inputs& inputs)
{
    return [owner = QPointer<WindowPreviewDrawerController>(&drawer), inputs](const QUuid& id, const std::optional<RunningAppInfo>& app,
                                                                               QWidget* parent) -> QWidget* {
        if (!inputs.state)
            return nullptr;
        WebShortcutPreviewSection::Binding binding;
        binding.closeDrawer = [owner](bool immediately) {
            if (owner)
                owner->closeDrawer(immediately);
        };
        binding.prepareForContentActivation = [panel = inputs.panel] {
            if (panel)
                panel->prepareForContentActivation();
        };
        binding.requestFrameReconcile = [owner] {
            if (owner)
                owner->requestFrameReconcile();
        };
        binding.menuOpenChanged = [owner](bool open) {
            if (owner)
                owner->isMenuProtected = open;
        };
        binding.screenRecording = recordingState(inputs);
        binding.requestScreenRecording = ScreenshotPermissionBar::coordinatorRequest(inputs.state->permissionFlow().get());
        // The menu the hovered shortcut handed the drawer (its own actions), else the standard one.
        binding.appMenu = [owner, standard = inputs.appMenu](const RunningAppInfo& shown) -> QMenu* {
            if (owner && owner->placement().menuProvider && owner->placement().app()
                && owner->placement().app()->id == shown.id)
                if (QMenu* menu = owner->placement().menuProvider())
                    return menu;
            return standard ? standard(shown) : nullptr;
        };
        binding.cards.loadImage = [seam = std::weak_ptr(inputs.tabPreviews)](const BrowserTabPreviewTarget& target, QObject* context,
                                                                            std::function<void(std::optional<QImage>)> deliver) {
            loadPicture(seam, target, QPointer(context), std::move(deliver));
        };
        binding.cards.loading = inputs.loading ? inputs.loading() : nullptr;
        return new WebShortcutPreviewSection(id, *inputs.state, app, app ? app->icon : std::nullopt, std::move(binding), parent);
    };
}

} // namespace quaymark::WebShortcutPreviewWiring
