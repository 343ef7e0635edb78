#include "Views/Settings/SettingsView.hpp"

#include "Foundation/ResourceLocator.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Services/Shortcuts/DrawerShortcuts.hpp"
#include "Services/Shortcuts/ShortcutIconStore.hpp"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <algorithm>

namespace quaymark {

namespace {

const QuaymarkSetting<bool>& drawerShortcutSetting(const SettingsViewSettings& settings, DrawerShortcutKind kind)
{
    switch (kind) {
    case DrawerShortcutKind::settings:
        return settings.settingsDrawerShortcutEnabled;
    case DrawerShortcutKind::finder:
        return settings.finderDrawerShortcutEnabled;
    case DrawerShortcutKind::application:
        break;
    }
    return settings.applicationDrawerShortcutEnabled;
}

// The image of a drawer shortcut's icon file among the resources (.icns, else .png); null
// without a readable one.
QImage drawerIconFile(DrawerShortcutKind kind)
{
    const QString name = drawerShortcutIconResourceName(kind);
    const std::optional<QString> path = DrawerShortcuts::iconResourcePath(name);
    if (!path)
        return {};
    QImage image(*path);
    if (image.isNull())
        image = QIcon(*path).pixmap(QSize(512, 512)).toImage();
    return image;
}

} // namespace

void SettingsView::updateSetting(const std::function<void(AppSettings&)>& change)
{
    AppSettings copy = m_state.settings();
    change(copy);
    m_state.setSettings(std::move(copy));
}

SettingsBinding<double> SettingsView::panelWidthBinding()
{
    return {[this] {
                const AppSettings& s = m_state.settings();
                if (isCentered(s.displayPosition))
                    return s.centeredPanelWidth.value_or(AppSettings::defaultCenteredPanelWidth);
                return s.panelWidth;
            },
            [this](const double& width) {
                const double clamped = std::clamp(width, 240.0, 620.0);
                updateSetting([clamped](AppSettings& s) {
                    if (isCentered(s.displayPosition))
                        s.centeredPanelWidth = clamped;
                    else
                        s.panelWidth = clamped;
                });
            }};
}

SettingsBinding<AutoQuitChoice> SettingsView::defaultAutoQuitChoiceBinding()
{
    return {[this] { return AutoQuitChoices::fromRaw(m_settings.defaultAutoQuitChoice.value()).value_or(AutoQuitChoice::off); },
            [this](const AutoQuitChoice& choice) {
                m_settings.defaultAutoQuitChoice.setValue(AutoQuitChoices::toRaw(choice));
                m_state.setDefaultAutoQuitChoice(choice);
                mirrorStore().updateConfiguration(
                    [choice](QuaymarkConfiguration& c) { c.playback.defaultAutoQuitChoice = choice; });
                Q_EMIT changed();
            }};
}

SettingsBinding<bool> SettingsView::launchAtLoginBinding()
{
    return {[this] { return m_local.launchAtLoginEnabled; },
            [this](const bool& on) {
                const auto mirror = [this](bool value) {
                    mirrorStore().updateConfiguration([value](QuaymarkConfiguration& c) { c.launchAtLoginEnabled = value; });
                };
                // Waiting for approval already: no second registration, the user is asked again.
                if (on && m_services.loginItemRequiresApproval && m_services.loginItemRequiresApproval()) {
                    mirror(true);
                    showLoginItemsApproval();
                    refreshLaunchAtLoginState();
                    return;
                }
                if (!m_services.setLoginItemEnabled)
                    return;
                if (const std::optional<QString> error = m_services.setLoginItemEnabled(on)) {
                    updateLocal([&](SettingsViewLocalState& local) {
                        local.launchAtLoginEnabled = m_services.loginItemEnabled && m_services.loginItemEnabled();
                        local.launchAtLoginMessage =
                            QuaymarkL10n::format("settings.launchAtLogin.failure", "Couldn't update: %@", *error);
                    });
                    return;
                }
                mirror(on);
                refreshLaunchAtLoginState();
                if (on && m_local.launchAtLoginNeedsApproval)
                    showLoginItemsApproval();
            }};
}

void SettingsView::refreshLaunchAtLoginState()
{
    const bool enabled = m_services.loginItemEnabled && m_services.loginItemEnabled();
    const bool needsApproval = m_services.loginItemRequiresApproval && m_services.loginItemRequiresApproval();
    const bool registered = enabled || needsApproval;
    QuaymarkConfigurationStore& store = mirrorStore();
    if (store.withConfiguration([](const QuaymarkConfiguration& c) { return c.launchAtLoginEnabled; }) != registered)
        store.updateConfiguration([registered](QuaymarkConfiguration& c) { c.launchAtLoginEnabled = registered; });
    updateLocal([&](SettingsViewLocalState& local) {
        local.launchAtLoginEnabled = enabled;
        local.launchAtLoginNeedsApproval = needsApproval;
        local.launchAtLoginMessage.reset();
    });
}

void SettingsView::showLoginItemsApproval()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto found = std::find_if(windows.begin(), windows.end(), [](const QWidget* w) {
        return w->objectName() == SettingsWindowService::windowIdentifier;
    });
    if (found != windows.end() && m_services.showLoginItemsApprovalSheet) {
        m_services.showLoginItemsApprovalSheet(*found);
        return;
    }
    if (m_services.openLoginItemsSettings)
        m_services.openLoginItemsSettings();
}

SettingsBinding<bool> SettingsView::drawerShortcutBinding(DrawerShortcutKind kind)
{
    return {[this, kind] { return drawerShortcutSetting(m_settings, kind).value(); },
            [this, kind](const bool& on) {
                drawerShortcutSetting(m_settings, kind).setValue(on);
                updateDrawerShortcut(kind, on);
            }};
}

void SettingsView::updateDrawerShortcut(DrawerShortcutKind kind, bool isEnabled)
{
    AppSettings copy = m_state.settings();
    const bool changedList = isEnabled ? DrawerShortcuts::restore(kind, copy) : DrawerShortcuts::remove(kind, copy);
    const bool sorted = DrawerShortcuts::sort(copy);
    if (!changedList && !sorted)
        return;
    m_state.setSettings(std::move(copy));
    QSet<QUuid> uncommon = m_state.uncommonShortcutIDs();
    uncommon.remove(drawerShortcutID(kind));
    m_state.setUncommonShortcutIDs(std::move(uncommon));
}

void SettingsView::syncDrawerShortcutsWithCheckboxes()
{
    for (const DrawerShortcutKind kind : allDrawerShortcutKinds)
        updateDrawerShortcut(kind, drawerShortcutSetting(m_settings, kind).value());
}

const QHash<QString, QImage>& SettingsView::drawerIcons()
{
    static const QHash<QString, QImage> icons = [] {
        QHash<QString, QImage> made;
        for (const DrawerShortcutKind kind : allDrawerShortcutKinds) {
            const QImage file = drawerIconFile(kind);
            if (file.isNull())
                continue;
            const QImage drawn = ShortcutIconStore::dragAppearance(file, 512, 230).image;
            if (!drawn.isNull())
                made.insert(toRaw(kind), drawn);
        }
        return made;
    }();
    return icons;
}

} // namespace quaymark
