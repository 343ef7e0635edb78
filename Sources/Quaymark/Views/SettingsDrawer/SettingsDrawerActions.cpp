#include "Views/SettingsDrawer/SettingsDrawerActions.hpp"

#include "Foundation/Scheduler.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Platform/System/SettingsPanes.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/QuickSwitches/VeroVavoroItem.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUseTracker.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/SettingsDrawer/SettingsDrawerGearButton.hpp"

namespace quaymark {

namespace {

constexpr double kDefaultPanelFontSize = 14;
const QString kLockScreenSettingsID = QStringLiteral("com.apple.Lock-Screen-Settings.extension");

QString cannotOpenTitle(const QString& title)
{
    return QuaymarkL10n::format(QStringLiteral("settingsDrawer.error.cannotOpen"), QStringLiteral("Couldn’t Open %@"), title);
}

} // namespace

struct SettingsDrawerActions::Private {
    std::unique_ptr<QtScheduler> ownScheduler;
    Scheduler* scheduler = nullptr;
};

SettingsDrawerActions::SettingsDrawerActions(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
    , m_deps(std::move(dependencies))
{
    d->scheduler = m_deps.scheduler;
    if (!d->scheduler) {
        d->ownScheduler = std::make_unique<QtScheduler>();
        d->scheduler = d->ownScheduler.get();
    }
}

SettingsDrawerActions::~SettingsDrawerActions() = default;

void SettingsDrawerActions::handleItemTap(const SettingsDrawerItem& item)
{
    rememberRecentUse(item);
    const std::optional<SettingsDrawerAction>& action = item.action;
    if (action && action->kind == SettingsDrawerAction::Kind::toggleVeroVavoro) {
        // The drawer stays open and the search keeps its text.
        perform(*action);
        return;
    }
    if (action && action->isImmediateSystemAction()) {
        setActiveImmediateActionID(item.id);
        if (m_markSearchUsed)
            m_markSearchUsed();
        perform(*action);
        d->scheduler->after(std::chrono::milliseconds(kActiveImmediateActionMilliseconds), this, [this, id = item.id] {
            if (m_activeImmediateActionID == id)
                setActiveImmediateActionID(std::nullopt);
        });
        return;
    }
    if (m_markSearchUsed)
        m_markSearchUsed();
    if (!action) {
        closeDrawer();
        openSettingsItem(item);
        return;
    }
    perform(*action);
}

void SettingsDrawerActions::perform(const SettingsDrawerAction& action)
{
    using Kind = SettingsDrawerAction::Kind;
    switch (action.kind) {
    case Kind::openApplication:
        openApplication(action.applicationPath);
        return;
    case Kind::toggleVeroVavoro:
        if (action.veroVavoro && m_deps.veroVavoroes)
            m_deps.veroVavoroes->toggle(*action.veroVavoro);
        return;
    case Kind::openSystemSettingsHome:
        openSystemSettingsHome();
        return;
    case Kind::openDefaultAppEditor:
        closeDrawer();
        if (m_deps.openDefaultAppEditor)
            m_deps.openDefaultAppEditor(panelFontSize());
        return;
    case Kind::sleep:
        runSystemCommand(platform::SessionCommand::sleep, QuaymarkL10n::string(QStringLiteral("settingsDrawer.item.sleep"), QStringLiteral("Sleep")));
        return;
    case Kind::restart:
        runSystemCommand(platform::SessionCommand::restart,
                         QuaymarkL10n::string(QStringLiteral("settingsDrawer.item.restart"), QStringLiteral("Restart")));
        return;
    case Kind::shutDown:
        runSystemCommand(platform::SessionCommand::shutDown,
                         QuaymarkL10n::string(QStringLiteral("settingsDrawer.item.shut-down"), QStringLiteral("Shut Down")));
        return;
    case Kind::lockScreen:
        runSystemCommand(platform::SessionCommand::lockScreen,
                         QuaymarkL10n::string(QStringLiteral("settingsDrawer.item.lock-screen-action"), QStringLiteral("Lock Screen")));
        return;
    }
}

void SettingsDrawerActions::openSettingsItem(const SettingsDrawerItem& item)
{
    if (!item.settingsID || item.settingsID->isEmpty()) {
        showSettingsActionAlert(cannotOpenTitle(item.title), QuaymarkL10n::string(QStringLiteral("settingsDrawer.error.noDestination"),
                                                                                  QStringLiteral("This button isn’t linked to a setting.")));
        return;
    }
    const platform::SettingsPanes* panes = m_deps.settingsPanes.get();
    // Without a settings program every page ends in the same alert.
    // A settings program that says why a page is missing is asked, so its reason shows.
    if (!panes || panes->supports(*item.settingsID) || panes->explainsFailures()) {
        openSettingsPane(*item.settingsID, item.title);
        return;
    }
    // The older page that shows the same settings, where it is installed.
    if (item.prefPaneName && !item.prefPaneName->isEmpty() && panes->hasLegacyPane(*item.prefPaneName)) {
        openPaneTask(QPointer(this), *item.prefPaneName, item.title);
        return;
    }
    showSettingsActionAlert(cannotOpenTitle(item.title), QuaymarkDesktopWords::text(QStringLiteral("settingsDrawer.error.destinationUnavailable"),
                                                                              QStringLiteral("This setting isn’t available on this Mac."),
                                                                              QStringLiteral("This setting isn’t available on this computer.")));
}

void SettingsDrawerActions::openSystemSettingsHome()
{
    openPaneTask(QPointer(this), std::nullopt, QuaymarkDesktopWords::text(QStringLiteral("settingsDrawer.systemSettings"), QStringLiteral("System Settings"), QStringLiteral("Desktop Settings")));
}

void SettingsDrawerActions::openSettingsPane(const QString& settingsID, const QString& title)
{
    // An id that would change what the settings program is asked for is refused (it reaches a
    // command line as one argument, but no page id holds these).
    if (settingsID.isEmpty() || settingsID.startsWith(QLatin1Char('-')) || settingsID.contains(QLatin1Char('\n'))
        || settingsID.contains(QLatin1Char('\0'))) {
        showSettingsActionAlert(cannotOpenTitle(title),
                                QuaymarkL10n::string(QStringLiteral("settingsDrawer.error.invalidURL"), QStringLiteral("This settings link is invalid.")));
        return;
    }
    openPaneTask(QPointer(this), settingsID, title);
}

QCoro::Task<void> SettingsDrawerActions::openPaneTask(QPointer<SettingsDrawerActions> self, std::optional<QString> settingsID, QString title)
{
    const std::shared_ptr<platform::SettingsPanes> panes = self ? self->m_deps.settingsPanes : nullptr;
    if (!panes) {
        if (self)
            self->showSettingsActionAlert(cannotOpenTitle(title), QuaymarkDesktopWords::text(QStringLiteral("settingsDrawer.error.systemSettingsMissing"),
                                                                                       QStringLiteral("System Settings is unavailable on this Mac."),
                                                                                       QStringLiteral("The desktop's settings program is unavailable on this computer.")));
        co_return;
    }
    // Not one conditional expression over two co_awaits: GCC destroys such a result twice.
    std::optional<QString> failure;
    if (settingsID)
        failure = co_await panes->open(*settingsID);
    else
        failure = co_await panes->openHome();
    if (!failure || !self)
        co_return;
    // The system's own text is not shown; the desktop tools' reasons are ours.
    if (panes->explainsFailures()) {
        self->showSettingsActionAlert(cannotOpenTitle(title), *failure);
        co_return;
    }
    self->showSettingsActionAlert(cannotOpenTitle(title),
                                  QuaymarkDesktopWords::text(QStringLiteral("settingsDrawer.error.openRejected"), QStringLiteral("macOS couldn’t open this setting."), QStringLiteral("This computer couldn’t open this setting.")));
}

void SettingsDrawerActions::openApplication(const QString& path)
{
    openApplicationTask(QPointer(this), path);
}

QCoro::Task<void> SettingsDrawerActions::openApplicationTask(QPointer<SettingsDrawerActions> self, QString path)
{
    const std::shared_ptr<platform::Workspace> workspace = self ? self->m_deps.workspace : nullptr;
    const auto missing = [&] {
        self->showSettingsActionAlert(
            QuaymarkL10n::string(QStringLiteral("settingsDrawer.error.appMissing.title"), QStringLiteral("App Not Found")),
            QuaymarkDesktopWords::format(QStringLiteral("settingsDrawer.error.appMissing.message"), QStringLiteral("This app is not available on this Mac: %@"), QStringLiteral("This app is not available on this computer: %@"), path));
    };
    if (!self)
        co_return;
    if (!workspace || path.isEmpty()) {
        missing();
        co_return;
    }
    const auto opened = co_await workspace->openApplication(path, platform::OpenConfiguration{});
    if (opened || !self)
        co_return;
    if (opened.error().kind == platform::WorkspaceErrorKind::ApplicationNotFound) {
        missing();
        co_return;
    }
    self->showSettingsActionAlert(QuaymarkL10n::string(QStringLiteral("settingsDrawer.error.appOpen.title"), QStringLiteral("Couldn’t Open App")),
                                  QuaymarkDesktopWords::text(QStringLiteral("settingsDrawer.error.appOpen.message"),
                                                       QStringLiteral("macOS did not accept the open request."),
                                                       QStringLiteral("This computer did not accept the open request.")));
}

void SettingsDrawerActions::rememberRecentUse(const SettingsDrawerItem& item)
{
    if (m_deps.recentUse && !item.id.isEmpty())
        m_deps.recentUse->remember(item.id);
}

void SettingsDrawerActions::openLockScreenSettings()
{
    closeDrawer();
    openSettingsPane(kLockScreenSettingsID,
                     QuaymarkL10n::string(QStringLiteral("settingsDrawer.item.lock-screen-action"), QStringLiteral("Lock Screen")));
}

void SettingsDrawerActions::openBackgroundSoundsSettings()
{
    closeDrawer();
    if (m_deps.openBackgroundSoundsPicker)
        m_deps.openBackgroundSoundsPicker(panelFontSize());
}

void SettingsDrawerActions::openMotionSettings()
{
    closeDrawer();
    if (m_deps.openMotionSettings)
        m_deps.openMotionSettings(panelFontSize());
}

std::optional<VeroVavoroItem> SettingsDrawerActions::veroVavoroItem(VeroVavoroKind kind)
{
    for (const VeroVavoroItem& item : VeroVavoroItem::catalog()) {
        if (item.kind == kind)
            return item;
    }
    return std::nullopt;
}

std::optional<SettingsDrawerTileSwitchState> SettingsDrawerActions::tileSwitchState(const SettingsDrawerItem& item, bool isActionActive) const
{
    if (!item.action)
        return std::nullopt;
    if (item.action->isImmediateSystemAction())
        return SettingsDrawerTileSwitchState{isActionActive, false, false, true};
    if (item.action->kind != SettingsDrawerAction::Kind::toggleVeroVavoro || !item.action->veroVavoro)
        return std::nullopt;
    const auto* states = m_deps.veroVavoroes ? &m_deps.veroVavoroes->states() : nullptr;
    const auto found = states ? states->constFind(*item.action->veroVavoro) : QHash<VeroVavoroKind, VeroVavoroState>::const_iterator();
    if (!states || found == states->constEnd())
        return SettingsDrawerTileSwitchState{false, true, false, true};
    return SettingsDrawerTileSwitchState{found->isOn, found->isLoading, found->isBusy, found->isAvailable};
}

QString SettingsDrawerActions::contextMenuPrimaryTitle(const SettingsDrawerItem& item)
{
    if (item.action && item.action->kind == SettingsDrawerAction::Kind::toggleVeroVavoro)
        return QuaymarkL10n::string(QStringLiteral("common.toggle"), QStringLiteral("Toggle"));
    return QuaymarkL10n::string(QStringLiteral("common.open"), QStringLiteral("Open"));
}

QAbstractButton* SettingsDrawerActions::settingsButton(const SettingsDrawerItem& item, QWidget* parent)
{
    if (!item.action)
        return nullptr;
    const SettingsDrawerAction& action = *item.action;
    QString label;
    void (SettingsDrawerActions::*destination)() = nullptr;
    // A gear is offered only where something opens behind it.
    const bool lockScreenPage = m_deps.settingsPanes && m_deps.settingsPanes->supports(kLockScreenSettingsID);
    if (action.kind == SettingsDrawerAction::Kind::toggleVeroVavoro && action.veroVavoro == VeroVavoroKind::backNoises) {
        if (!m_deps.openBackgroundSoundsPicker)
            return nullptr;
        label = QuaymarkL10n::string(QStringLiteral("settingsDrawer.openBackgroundSounds"), QStringLiteral("Open Background Sounds Settings"));
        destination = &SettingsDrawerActions::openBackgroundSoundsSettings;
    } else if (action.kind == SettingsDrawerAction::Kind::toggleVeroVavoro && action.veroVavoro == VeroVavoroKind::reduceSystemMotion) {
        if (!m_deps.openMotionSettings)
            return nullptr;
        label = QuaymarkL10n::string(QStringLiteral("settingsDrawer.openMotion"), QStringLiteral("Configure Reduce System Motion"));
        destination = &SettingsDrawerActions::openMotionSettings;
    } else if (action.kind == SettingsDrawerAction::Kind::lockScreen) {
        if (!lockScreenPage)
            return nullptr;
        label = QuaymarkL10n::string(QStringLiteral("settingsDrawer.openLockScreen"), QStringLiteral("Open Lock Screen Settings"));
        destination = &SettingsDrawerActions::openLockScreenSettings;
    } else {
        return nullptr;
    }
    auto* button = new SettingsDrawerGearButton(label, parent);
    // Neither marks the search as used nor starts the tile's own action.
    connect(button, &QAbstractButton::clicked, this, [this, item, destination] {
        rememberRecentUse(item);
        (this->*destination)();
    });
    return button;
}

void SettingsDrawerActions::setActiveImmediateActionID(std::optional<QString> id)
{
    if (m_activeImmediateActionID == id)
        return;
    m_activeImmediateActionID = std::move(id);
    const bool animated = m_deps.animationsAllowed ? m_deps.animationsAllowed() : QuaymarkMotion::smallAnimationsAllowed();
    Q_EMIT activeImmediateActionChanged(m_activeImmediateActionID, animated);
}

void SettingsDrawerActions::closeDrawer()
{
    if (m_closeDrawer)
        m_closeDrawer();
}

double SettingsDrawerActions::panelFontSize() const
{
    return m_deps.panelFontSize ? m_deps.panelFontSize() : kDefaultPanelFontSize;
}

} // namespace quaymark
