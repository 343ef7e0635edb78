#include "Views/NowPlaying/PlayerStackDrawer.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Style/QuickUtilityIcon.hpp"

#include <QSet>

#include <algorithm>

namespace quaymark::PlayerStackDrawer {

namespace {
std::optional<QString>& expandedItemStorage()
{
    static std::optional<QString> value;
    return value;
}

struct FrameReconcile {
    Scheduler* scheduler = nullptr;
    std::function<void()> reconcile;
    quint64 shrinkGeneration = 0; // a delayed shrink runs only while it is the latest
};

FrameReconcile& frameReconcile()
{
    static FrameReconcile value;
    return value;
}

void reconcileNow()
{
    if (frameReconcile().reconcile)
        frameReconcile().reconcile();
}

bool isCentred(PanelDisplayPosition position)
{
    return position == PanelDisplayPosition::center || position == PanelDisplayPosition::centerTop;
}
} // namespace

RunningAppInfo pseudoApp()
{
    RunningAppInfo app;
    app.id = pseudoAppID;
    app.pid = -1;
    app.name = QuaymarkL10n::string(QStringLiteral("player.title"), QStringLiteral("Now Playing"));
    app.isActive = false;
    app.isRunning = false;
    app.isKeptInDock = true;
    app.notificationBadgeCount = 0;
    return app;
}

const std::optional<QImage>& icon()
{
    static const std::optional<QImage> image =
        QuickUtilityIcon::make(QStringLiteral("play.fill"), QColor::fromRgbF(1.0f, 0.42f, 0.47f, 1.0f),
                               QColor::fromRgbF(0.96f, 0.16f, 0.32f, 1.0f), 3, 1.25, -90);
    return image;
}

double panelCardWidth(const AppSettings& settings)
{
    std::optional<double> width;
    if (isCentred(settings.displayPosition))
        width = settings.centeredPanelWidth;
    else
        width = settings.panelWidth;
    if (!width)
        return 400;
    return std::clamp(*width, 240.0, 620.0) - 20;
}

double panelCardWidth(const AppState& state)
{
    return panelCardWidth(state.settings());
}

PlayerCardMetrics collapsedMetrics(const AppSettings& settings, double panelFontSize, double trailingInset)
{
    double width = 420; // a centred panel without a width of its own; used as it is
    if (!isCentred(settings.displayPosition))
        width = std::clamp(settings.panelWidth, 240.0, 620.0);
    else if (settings.centeredPanelWidth)
        width = std::clamp(*settings.centeredPanelWidth, 240.0, 620.0);
    return {std::max(width - 20 - trailingInset, 220.0), panelFontSize, false};
}

std::optional<QString> frontID(const QList<NowPlayingInfo>& previousItems, const QList<NowPlayingInfo>& items,
                               const std::optional<QString>& currentFrontID)
{
    QSet<QString> wasPlaying;
    for (const NowPlayingInfo& item : previousItems)
        if (item.isPlaying)
            wasPlaying.insert(item.id);
    for (const NowPlayingInfo& item : items)
        if (item.isPlaying && !wasPlaying.contains(item.id))
            return item.id;

    const bool anyPlaying = std::any_of(items.begin(), items.end(), [](const NowPlayingInfo& i) { return i.isPlaying; });
    if (currentFrontID) {
        const auto current = std::find_if(items.begin(), items.end(),
                                          [&](const NowPlayingInfo& i) { return i.id == *currentFrontID; });
        if (current != items.end() && (current->isPlaying || !anyPlaying))
            return current->id;
    }
    for (const NowPlayingInfo& item : items)
        if (item.isPlaying)
            return item.id;
    if (items.isEmpty())
        return std::nullopt;
    return items.first().id;
}

QList<NowPlayingInfo> ordered(const QList<NowPlayingInfo>& items, const std::optional<QString>& frontID)
{
    if (items.isEmpty())
        return items;
    qsizetype index = -1;
    if (frontID)
        for (qsizetype i = 0; i < items.size() && index < 0; ++i)
            if (items[i].id == *frontID)
                index = i;
    if (index < 0)
        for (qsizetype i = 0; i < items.size() && index < 0; ++i)
            if (items[i].isPlaying)
                index = i;
    if (index <= 0)
        return items;
    QList<NowPlayingInfo> result = items;
    result.move(index, 0);
    return result;
}

bool showsFullEmptyState(const ContentInputs& inputs)
{
    return inputs.drawerPlayerItems.isEmpty() && inputs.recentPlayerItems.isEmpty();
}

double contentHeight(const ContentInputs& inputs)
{
    constexpr double minimum = 368;
    if (showsFullEmptyState(inputs))
        return minimum;
    const auto n = double(inputs.drawerPlayerItems.size());
    const auto m = double(inputs.recentPlayerItems.size());
    double current = 92;
    if (n > 0) {
        current = 58 * n + 2 * (n - 1) + 52;
        if (inputs.expandedItemID &&
            std::any_of(inputs.drawerPlayerItems.begin(), inputs.drawerPlayerItems.end(),
                        [&](const NowPlayingInfo& i) { return i.id == *inputs.expandedItemID; }))
            current += 36;
    }
    const double history = m > 0 ? 58 * m + 2 * (m - 1) + 22 : 62;
    const double notice = inputs.hasBlockedSourceNotice ? 46 : 0;
    return std::max(current + history + notice, minimum);
}

ContentInputs contentInputs(const AppState& state)
{
    return {state.drawerPlayerItems(), state.recentPlayerItems(), state.lastBlockedPlayerSource().has_value(),
            expandedItemStorage()};
}

bool showsFullEmptyState(const AppState& state)
{
    return showsFullEmptyState(contentInputs(state));
}

double contentHeight(const AppState& state)
{
    return contentHeight(contentInputs(state));
}

const std::optional<QString>& expandedItemID()
{
    return expandedItemStorage();
}

void setExpanded(bool expanded, const QString& itemID)
{
    FrameReconcile& frame = frameReconcile();
    if (expanded) {
        expandedItemStorage() = itemID;
        reconcileNow();
        return;
    }
    if (expandedItemStorage() != itemID)
        return;
    expandedItemStorage().reset();
    if (!frame.scheduler) {
        reconcileNow();
        return;
    }
    // A row that expands meanwhile keeps the drawer at its size.
    const quint64 generation = ++frame.shrinkGeneration;
    frame.scheduler->after(collapseReconcileDelay, nullptr, [generation] {
        if (frameReconcile().shrinkGeneration == generation && !expandedItemStorage())
            reconcileNow();
    });
}

void clearExpandedItem()
{
    expandedItemStorage().reset();
    ++frameReconcile().shrinkGeneration;
}

void installFrameReconcile(Scheduler* scheduler, std::function<void()> reconcile)
{
    FrameReconcile& frame = frameReconcile();
    ++frame.shrinkGeneration;
    frame.scheduler = scheduler;
    frame.reconcile = std::move(reconcile);
}

} // namespace quaymark::PlayerStackDrawer
