#include "Views/Settings/Dock/DockSettingsPage.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Trash/TrashIconProvider.hpp"
#include "Views/Settings/Dock/DefaultPlayerBinding.hpp"
#include "Views/Settings/Dock/DefaultPlayerChooser.hpp"
#include "Views/Settings/Dock/SettingsDetailLabel.hpp"
#include "Views/Settings/Dock/TrackpadSettingsLink.hpp"
#include "Views/Settings/SettingsRows.hpp"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace quaymark {

namespace {

std::optional<QIcon> iconOf(const std::optional<QImage>& image)
{
    if (!image || image->isNull())
        return std::nullopt;
    return QIcon(QPixmap::fromImage(*image));
}

// A widget icon drawn from the line icons, for the widgets that have no picture of their own.
std::optional<QIcon> lineIcon(const QString& name)
{
    return iconOf(QuaymarkIcons::image(name, 64));
}

QLabel* dockDetail(const QString& text)
{
    return new SettingsDetailLabel(text);
}

QString densityID(ApplicationDrawerGridDensity density)
{
    switch (density) {
    case ApplicationDrawerGridDensity::compact:
        return QStringLiteral("compact");
    case ApplicationDrawerGridDensity::spacious:
        return QStringLiteral("spacious");
    case ApplicationDrawerGridDensity::comfortable:
        break;
    }
    return QStringLiteral("comfortable");
}

QString dockAppPathOf(const LaunchpadAppInfo& app)
{
    return app.appURL.isLocalFile() ? app.appURL.toLocalFile() : app.appURL.path();
}

} // namespace

DockSettingsPage::DockSettingsPage(SettingsView& view, DockPageEnvironment environment, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_env(std::move(environment))
{
    setObjectName(QStringLiteral("settings.page.dock"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(32);

    auto* card = new SettingsChromeCard;
    m_shortcutRows = {
        drawerToggleRow(DrawerShortcutKind::application, QuaymarkL10n::string(QStringLiteral("settings.tools.apps"), QStringLiteral("Apps")),
                        QuaymarkDesktopWords::text(QStringLiteral("settings.shortcuts.apps.description"),
                                                   QStringLiteral("Find apps faster with richer categories and sorting than Launchpad"),
                                                   QStringLiteral("Find apps faster with richer categories and sorting than the desktop's menu")),
                        true),
        shortcutToggleRow(lineIcon(QStringLiteral("music.note")),
                          QuaymarkL10n::string(QStringLiteral("settings.shortcuts.player"), QStringLiteral("Quick Player")),
                          QuaymarkL10n::string(QStringLiteral("settings.category.player.description"),
                                               QStringLiteral("Control all media players in one place")),
                          view.settingsBinding(&AppSettings::showPlayer), true),
        drawerToggleRow(DrawerShortcutKind::settings,
                        QuaymarkL10n::string(QStringLiteral("settings.shortcuts.settings"), QStringLiteral("Quick Settings")),
                        QuaymarkDesktopWords::text(QStringLiteral("settings.shortcuts.settings.description"),
                                                   QStringLiteral("Reach settings and productivity controls faster than in System Settings"),
                                                   QStringLiteral("Reach settings and productivity controls faster than in the desktop's settings")),
                        true),
        drawerToggleRow(DrawerShortcutKind::finder,
                        QuaymarkL10n::string(QStringLiteral("settings.shortcuts.finder"), QStringLiteral("Dizad Ezozer")),
                        QuaymarkL10n::string(QStringLiteral("settings.shortcuts.finder.description"),
                                             QStringLiteral("Find files faster with better context menus and file actions")),
                        true),
        shortcutToggleRow(iconOf(TrashIconProvider::emptyShortcutIcon()),
                          QuaymarkL10n::string(QStringLiteral("settings.showTrash"), QStringLiteral("Quick Trash")),
                          QuaymarkL10n::string(QStringLiteral("settings.shortcuts.trash.description"),
                                               QStringLiteral("Preview deleted files, put them back, or empty the Trash")),
                          view.settingsBinding(&AppSettings::showTrash), true),
        shortcutToggleRow(lineIcon(QStringLiteral("externaldrive")),
                          QuaymarkL10n::string(QStringLiteral("settings.shortcuts.volumes"), QStringLiteral("Quick Drives")),
                          QuaymarkL10n::string(QStringLiteral("settings.shortcuts.volumes.description"),
                                               QStringLiteral("Show connected drives at the bottom of the panel and eject them in one click")),
                          view.settingsBinding(&AppSettings::showVolumes), false),
    };
    for (SettingsChromeRow* row : m_shortcutRows)
        card->addRow(row);
    m_layout->addWidget(new SettingsChromeSection(
        QuaymarkL10n::string(QStringLiteral("settings.shortcuts.builtIn"), QStringLiteral("Built-in Shortcuts")),
        std::nullopt, std::nullopt, card));

    m_look = currentLook();
    connect(&view, &SettingsView::changed, this, &DockSettingsPage::refresh);
    view.settings().launchpadAppIconSize.observe(this, [this] { settingsStoreChanged(); });
    connect(&view, &SettingsView::hidden, this, &DockSettingsPage::endPreview);
    // Leaving the page puts the preview away at once: the page itself goes a turn later.
    connect(&view, &SettingsView::selectedCategoryChanged, this, [this](SettingsCategory from, SettingsCategory to) {
        if (from == SettingsCategory::dock && to != SettingsCategory::dock)
            endPreview();
    });
    refresh();
}

DockSettingsPage::~DockSettingsPage()
{
    // Leaving the page puts the preview away.
    endPreview();
}

SettingsChromeRow* DockSettingsPage::drawerToggleRow(DrawerShortcutKind kind, const QString& title,
                                                     const QString& description, bool showsDivider)
{
    const QHash<QString, QImage>& icons = SettingsView::drawerIcons();
    const auto found = icons.constFind(toRaw(kind));
    const std::optional<QImage> image = found == icons.constEnd() ? std::nullopt : std::optional<QImage>(*found);
    return shortcutToggleRow(iconOf(image), title, description, m_view.drawerShortcutBinding(kind), showsDivider);
}

SettingsChromeRow* DockSettingsPage::shortcutToggleRow(const std::optional<QIcon>& icon, const QString& title,
                                                       const QString& description, SettingsBinding<bool> isOn,
                                                       bool showsDivider)
{
    auto* toggle = new SettingsDesignToggle(title);
    toggle->setOn(isOn.get());
    auto* row = new SettingsChromeRow(SettingsChromeIcon::plainImage(icon), title, showsDivider,
                                      SettingsChromeRowAlignment::center, dockDetail(description), toggle);
    connect(toggle, &SettingsDesignToggle::toggled, row, [isOn](bool on) { isOn.set(on); });
    connect(&m_view, &SettingsView::changed, toggle, [toggle, isOn] { toggle->setOn(isOn.get()); });
    return row;
}

SettingsChromeSection* DockSettingsPage::makeApplicationsSection()
{
    const SettingsViewSettings& s = m_view.settings();
    auto* card = new SettingsChromeCard;
    card->addRow(chromeSliderRow(
        m_view, QStringLiteral("arrow.up.left.and.arrow.down.right.square"),
        QuaymarkL10n::string(QStringLiteral("settings.iconSize"), QStringLiteral("Icon Size")), std::nullopt,
        SettingsBinding<double>{[&s] { return s.launchpadAppIconSize.value(); },
                                [&s](const double& v) { s.launchpadAppIconSize.setValue(v); }},
        48, 72, 2, 60, true));
    card->addRow(chromeToggleRow(
        m_view, QStringLiteral("character.textbox"),
        QuaymarkL10n::string(QStringLiteral("settings.showNames"), QStringLiteral("Show Names")), std::nullopt,
        SettingsBinding<bool>{[&s] { return s.launchpadAppShowsTitle.value(); },
                              [&s](const bool& v) { s.launchpadAppShowsTitle.setValue(v); }},
        true));
    card->addRow(chromePickerRow<ApplicationDrawerGridDensity>(
        m_view, QStringLiteral("square.grid.3x3"),
        QuaymarkL10n::string(QStringLiteral("settings.contentSpacing"), QStringLiteral("Content Spacing")), std::nullopt,
        SettingsBinding<ApplicationDrawerGridDensity>{
            [&s] { return s.launchpadAppGridDensity.value(); },
            [&s](const ApplicationDrawerGridDensity& v) { s.launchpadAppGridDensity.setValue(v); }},
        {ApplicationDrawerGridDensity::compact, ApplicationDrawerGridDensity::comfortable,
         ApplicationDrawerGridDensity::spacious},
        densityID, [](const ApplicationDrawerGridDensity& d) { return title(d); }, {}, true));

    auto* detail = new QWidget;
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    m_gestureHelp = dockDetail(TrackpadSettingsLink::helpText());
    m_gestureHelp->setTextFormat(Qt::RichText);
    m_gestureHelp->setOpenExternalLinks(false);
    m_gestureHelp->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(m_gestureHelp, &QLabel::linkActivated, this, [this](const QString& link) { openGestureHelpLink(QUrl(link)); });
    detailLayout->addWidget(m_gestureHelp);
    auto* toggle = new SettingsDesignToggle(QuaymarkL10n::string(QStringLiteral("settings.shortcuts.apps.gesture.accessibility"),
                                                                 QStringLiteral("Open Quick Apps with a pinch gesture")));
    toggle->setOn(s.launchpadGestureOpensApplicationDrawer.value());
    connect(toggle, &SettingsDesignToggle::toggled, this,
            [&s](bool on) { s.launchpadGestureOpensApplicationDrawer.setValue(on); });
    connect(&m_view, &SettingsView::changed, toggle,
            [toggle, &s] { toggle->setOn(s.launchpadGestureOpensApplicationDrawer.value()); });
    auto* gesture = new SettingsChromeRow(
        SettingsChromeIcon::system(QStringLiteral("hand.pinch")),
        QuaymarkDesktopWords::text(QStringLiteral("settings.shortcuts.apps.gesture"), QStringLiteral("Open with the Launchpad pinch gesture"),
                                   QStringLiteral("Open with the touchpad pinch gesture")),
        false, SettingsChromeRowAlignment::center, detail, toggle);
    gesture->setObjectName(gestureRowID);
    card->addRow(gesture);

    auto* section = new SettingsChromeSection(
        QuaymarkL10n::string(QStringLiteral("settings.shortcuts.apps.settings"), QStringLiteral("Quick Apps Settings")),
        std::nullopt, std::nullopt, card);
    section->setObjectName(applicationsSectionID);
    return section;
}

void DockSettingsPage::refresh()
{
    const SettingsViewSettings& s = m_view.settings();
    const bool drawerOn = s.applicationDrawerShortcutEnabled.value();
    if (drawerOn && !m_applications) {
        m_applications = makeApplicationsSection();
        m_layout->insertWidget(1, m_applications);
    } else if (!drawerOn && m_applications) {
        delete m_applications;
        m_applications = nullptr;
        m_gestureHelp = nullptr;
    }
    if (m_gestureHelp)
        m_gestureHelp->setVisible(s.launchpadGestureOpensApplicationDrawer.value());

    const bool playerOn = m_view.state().settings().showPlayer;
    if (playerOn && !m_player) {
        m_player = new PlayerSettingsSection(
            m_view.state(), playerBindingStatusText(), [this] { chooseDefaultPlayerApp(); },
            [this](const QString& bundleID) { return blockedApplication(bundleID); });
        m_layout->addWidget(m_player);
    } else if (!playerOn && m_player) {
        delete m_player;
        m_player = nullptr;
    }
    if (m_player)
        m_player->setDefaultPlayerName(playerBindingStatusText());
}

DockSettingsPage::Look DockSettingsPage::currentLook() const
{
    const SettingsViewSettings& s = m_view.settings();
    return {s.launchpadAppIconSize.value(), s.launchpadAppShowsTitle.value(), densityID(s.launchpadAppGridDensity.value()),
            s.applicationDrawerShortcutEnabled.value()};
}

void DockSettingsPage::settingsStoreChanged()
{
    const Look before = m_look;
    m_look = currentLook();
    if (before.drawerEnabled && !m_look.drawerEnabled) {
        endPreview();
        return;
    }
    if (before.iconSize != m_look.iconSize || before.showsTitle != m_look.showsTitle || before.density != m_look.density)
        showApplicationDrawerSettingsPreview();
}

void DockSettingsPage::showApplicationDrawerSettingsPreview()
{
    if (!m_view.settings().applicationDrawerShortcutEnabled.value() || !m_env.showApplicationDrawerPreview)
        return;
    m_previewShown = true;
    m_env.showApplicationDrawerPreview();
}

void DockSettingsPage::endPreview()
{
    // A drawer this page never previewed is left as it is.
    if (!m_previewShown)
        return;
    m_previewShown = false;
    if (m_env.endApplicationDrawerPreview)
        m_env.endApplicationDrawerPreview();
}

QString DockSettingsPage::playerBindingStatusText() const
{
    // Checking the application reads its entry: once per stored path while the page shows.
    const QString path = m_view.settings().defaultPlayerAppPath.value();
    if (!m_status || m_status->first != path)
        m_status = std::pair(path, DefaultPlayerBinding::statusText(path, m_env.home, m_env.bundles.get()));
    return m_status->second;
}

void DockSettingsPage::chooseDefaultPlayerApp()
{
    if (m_chooser)
        return;
    const QList<LaunchpadAppInfo> apps = m_env.applications ? m_env.applications() : QList<LaunchpadAppInfo>();
    m_chooser = new DefaultPlayerChooser(
        apps, DefaultPlayerBinding::expandedPath(m_view.settings().defaultPlayerAppPath.value(), m_env.home), window());
    m_chooser->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_chooser, &DefaultPlayerChooser::chosen, &m_view,
            [view = &m_view](const QString& path) { view->settings().defaultPlayerAppPath.setValue(path); });
    m_chooser->open();
}

void DockSettingsPage::openTrackpadSettings()
{
    TrackpadSettingsLink::openTrackpadSettings(m_env.settingsPanes);
}

void DockSettingsPage::openGestureHelpLink(const QUrl& link)
{
    TrackpadSettingsLink::handle(link, [this] { openTrackpadSettings(); }, m_env.openExternalLink);
}

std::optional<PlayerBlockedApplication> DockSettingsPage::blockedApplication(const QString& bundleID) const
{
    const QList<LaunchpadAppInfo> apps = m_env.applications ? m_env.applications() : QList<LaunchpadAppInfo>();
    const std::optional<QString> path = m_env.workspace ? m_env.workspace->applicationPath(bundleID) : std::nullopt;
    for (const LaunchpadAppInfo& app : apps)
        if ((path && QDir::cleanPath(dockAppPathOf(app)) == QDir::cleanPath(*path)) || app.bundleIdentifier == bundleID)
            return PlayerBlockedApplication{dockAppPathOf(app), app.name, app.icon};
    if (!path || path->isEmpty())
        return std::nullopt;
    return PlayerBlockedApplication{*path, QFileInfo(*path).fileName(), QImage()};
}

} // namespace quaymark
