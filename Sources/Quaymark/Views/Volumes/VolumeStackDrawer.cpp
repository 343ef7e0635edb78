#include "Views/Volumes/VolumeStackDrawer.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Style/QuickUtilityIcon.hpp"
#include "Views/NowPlaying/PlayerStackDrawer.hpp"
#include "Views/Volumes/VolumeCardMetrics.hpp"

#include <QPointer>

#include <algorithm>
#include <limits>

namespace quaymark::VolumeStackDrawer {

namespace {
QString volumesTitle()
{
    return QuaymarkL10n::string(QStringLiteral("volume.title"), QStringLiteral("Volumes"));
}

// Each group sorted by recency, stable, so volumes of equal index keep their list order.
void sortByRecency(QList<MountedVolumeInfo>& group, const QStringList& recentIDs)
{
    const auto recency = [&](const MountedVolumeInfo& volume) {
        const qsizetype index = recentIDs.indexOf(volume.id);
        return index < 0 ? std::numeric_limits<qsizetype>::max() : index;
    };
    std::stable_sort(group.begin(), group.end(),
                     [&](const MountedVolumeInfo& a, const MountedVolumeInfo& b) { return recency(a) < recency(b); });
}
} // namespace

RunningAppInfo pseudoApp()
{
    RunningAppInfo app;
    app.id = pseudoAppID;
    app.pid = -1;
    app.name = volumesTitle();
    app.isActive = false;
    app.isRunning = false;
    app.isKeptInDock = true;
    app.notificationBadgeCount = 0;
    return app;
}

const std::optional<QImage>& icon()
{
    static const std::optional<QImage> image = QuickUtilityIcon::make(
        QStringLiteral("externaldrive.fill"), QColor::fromRgbF(0.6f, 222.0f / 255, 252.0f / 255, 1.0f),
        QColor::fromRgbF(1.0f / 3, 175.0f / 255, 251.0f / 255, 1.0f), 0, 1.22, -45);
    return image;
}

QList<MountedVolumeInfo> ordered(const QList<MountedVolumeInfo>& volumes, const QStringList& recentIDs,
                                 const QSet<QString>& mountingIDs)
{
    QList<MountedVolumeInfo> front;
    QList<MountedVolumeInfo> back;
    for (const MountedVolumeInfo& volume : volumes)
        (volume.isMounted() || mountingIDs.contains(volume.id) ? front : back).append(volume);
    sortByRecency(front, recentIDs);
    sortByRecency(back, recentIDs);
    front.append(back);
    return front;
}

QList<MountedVolumeInfo> ordered(const AppState& state)
{
    return ordered(state.mountedVolumes(), state.recentVolumeIDs(), state.mountingVolumeIDs());
}

double cardHeight(double width, double panelCardWidth, double panelFontSize)
{
    return VolumeCardMetrics::make(width, panelFontSize, panelCardWidth).height();
}

double contentHeight(qsizetype volumeCount, double cardHeight)
{
    const auto n = double(std::max<qsizetype>(1, volumeCount));
    return n * cardHeight + contentChrome + (n - 1) * cardSpacing;
}

double contentHeight(const AppState& state)
{
    const double h = cardHeight(drawerCardWidth, PlayerStackDrawer::panelCardWidth(state), panelFontSize(&state));
    return contentHeight(state.mountedVolumes().size(), h);
}

HorizontalAppHoverAction ejectAllAction(bool anyMounted, std::function<void()> ejectAll)
{
    HorizontalAppHoverAction action;
    action.id = ejectAllActionID;
    action.help = anyMounted ? QuaymarkL10n::string(QStringLiteral("volume.ejectAll"), QStringLiteral("Eject All"))
                             : QuaymarkL10n::string(QStringLiteral("volume.ejectAll.none"), QStringLiteral("No volumes to eject"));
    action.role = HorizontalAppHoverAction::Role::quit;
    action.kind = HorizontalAppHoverAction::Clear{true, !anyMounted};
    action.action = std::move(ejectAll);
    return action;
}

bool anyMounted(const QList<MountedVolumeInfo>& volumes)
{
    return std::any_of(volumes.begin(), volumes.end(), [](const MountedVolumeInfo& v) { return v.isMounted(); });
}

QList<HorizontalAppHoverAction> actions(AppState& state)
{
    return {ejectAllAction(anyMounted(state.mountedVolumes()), [self = QPointer<AppState>(&state)] {
        if (self)
            self->ejectAllVolumes();
    })};
}

double panelFontSize(const QObject* owner)
{
    QuaymarkSetting<double> setting(QStringLiteral("Quaymark.panelFontSize"), 14);
    setting.setOwner(owner);
    return setting.value();
}

} // namespace quaymark::VolumeStackDrawer
