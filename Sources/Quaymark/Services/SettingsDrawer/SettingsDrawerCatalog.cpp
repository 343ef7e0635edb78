#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Panel/PointingDeviceService.hpp"
#include "Services/QuickSwitches/VeroVavoroItem.hpp"


#include <mutex>

namespace quaymark {

namespace {

using Kind = SettingsDrawerAction::Kind;

SettingsDrawerItem actionTile(QString id, QString title, Kind kind, QString symbol)
{
    return {std::move(id), std::move(title), std::nullopt, std::nullopt, SettingsDrawerAction::of(kind),
            std::move(symbol), false};
}

SettingsDrawerItem paneTile(QString id, QString title, QString settingsID, std::optional<QString> paneName,
                            QString symbol, bool requiresLocalSupport = false)
{
    return {std::move(id), std::move(title), std::move(settingsID), std::move(paneName), std::nullopt,
            std::move(symbol), requiresLocalSupport};
}

QString paneFile(const char* name)
{
    return QString::fromLatin1(name);
}

QList<SettingsDrawerItem> fixedItems()
{
    const std::nullopt_t none = std::nullopt;
    return {
        actionTile(QStringLiteral("sleep"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.sleep"), QStringLiteral("Sleep")), Kind::sleep, QStringLiteral("moon.fill")),
        actionTile(QStringLiteral("restart"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.restart"), QStringLiteral("Restart")), Kind::restart,
                   QStringLiteral("arrow.clockwise.circle.fill")),
        actionTile(QStringLiteral("shut-down"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.shut-down"), QStringLiteral("Shut Down")), Kind::shutDown,
                   QStringLiteral("power.circle.fill")),
        actionTile(QStringLiteral("lock-screen-action"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.lock-screen-action"), QStringLiteral("Lock Screen")),
                   Kind::lockScreen, QStringLiteral("lock.fill")),
        actionTile(QStringLiteral("default-file-apps"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.default-file-apps"), QStringLiteral("Set Default App")),
                   Kind::openDefaultAppEditor, QStringLiteral("doc.text.fill")),
        paneTile(QStringLiteral("wifi"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.wifi"), QStringLiteral("Wi-Fi")), QStringLiteral("com.apple.wifi-settings-extension"),
                 paneFile("Network.prefPane"), QStringLiteral("wifi")),
        paneTile(QStringLiteral("bluetooth"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.bluetooth"), QStringLiteral("Bluetooth")),
                 QStringLiteral("com.apple.BluetoothSettings"), paneFile("Bluetooth.prefPane"), QStringLiteral("dot.radiowaves.left.and.right")),
        paneTile(QStringLiteral("network"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.network"), QStringLiteral("Network")),
                 QStringLiteral("com.apple.Network-Settings.extension"), paneFile("Network.prefPane"), QStringLiteral("network")),
        paneTile(QStringLiteral("vpn"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.vpn"), QStringLiteral("VPN")),
                 QStringLiteral("com.apple.NetworkExtensionSettingsUI.NESettingsUIExtension"), paneFile("Network.prefPane"), QStringLiteral("shield-lock")),
        paneTile(QStringLiteral("notifications"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.notifications"), QStringLiteral("Notifications")),
                 QStringLiteral("com.apple.Notifications-Settings.extension"), paneFile("Notifications.prefPane"), QStringLiteral("bell.badge")),
        paneTile(QStringLiteral("sound"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.sound"), QStringLiteral("Sound")),
                 QStringLiteral("com.apple.Sound-Settings.extension"), paneFile("Sound.prefPane"), QStringLiteral("speaker.wave.2.fill")),
        paneTile(QStringLiteral("focus"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.focus"), QStringLiteral("Focus")),
                 QStringLiteral("com.apple.Focus-Settings.extension"), none, QStringLiteral("moon.fill")),
        paneTile(QStringLiteral("screen-time"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.screen-time"), QStringLiteral("Screen Time")),
                 QStringLiteral("com.apple.Screen-Time-Settings.extension"), paneFile("ScreenTime.prefPane"), QStringLiteral("hourglass")),
        paneTile(QStringLiteral("general"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.general"), QStringLiteral("General")),
                 QStringLiteral("com.apple.systempreferences.GeneralSettings"), paneFile("Appearance.prefPane"), QStringLiteral("gearshape.fill")),
        paneTile(QStringLiteral("about"), QuaymarkDesktopWords::text(QStringLiteral("settingsDrawer.item.about"), QStringLiteral("About This Mac"), QStringLiteral("About This Computer")),
                 QStringLiteral("com.apple.SystemProfiler.AboutExtension"), none, QStringLiteral("info.circle.fill")),
        paneTile(QStringLiteral("storage"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.storage"), QStringLiteral("Storage")),
                 QStringLiteral("com.apple.settings.Storage"), none, QStringLiteral("internaldrive")),
        paneTile(QStringLiteral("airdrop-handoff"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.airdrop-handoff"), QStringLiteral("AirDrop & Handoff")),
                 QStringLiteral("com.apple.AirDrop-Handoff-Settings.extension"), none, QStringLiteral("antenna.radiowaves.left.and.right")),
        paneTile(QStringLiteral("login-items"), QuaymarkDesktopWords::text(QStringLiteral("settingsDrawer.item.login-items"), QStringLiteral("Login Items & Extensions"), QStringLiteral("Startup Applications")),
                 QStringLiteral("com.apple.LoginItems-Settings.extension"), paneFile("Extensions.prefPane"), QStringLiteral("puzzlepiece.extension.fill")),
        paneTile(QStringLiteral("language-region"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.language-region"), QStringLiteral("Language & Region")),
                 QStringLiteral("com.apple.Localization-Settings.extension"), paneFile("Localization.prefPane"), QStringLiteral("globe.asia.australia.fill")),
        paneTile(QStringLiteral("date-time"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.date-time"), QStringLiteral("Date & Time")),
                 QStringLiteral("com.apple.Date-Time-Settings.extension"), paneFile("DateAndTime.prefPane"), QStringLiteral("calendar.badge.clock")),
        paneTile(QStringLiteral("sharing"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.sharing"), QStringLiteral("Sharing")),
                 QStringLiteral("com.apple.Sharing-Settings.extension"), paneFile("SharingPref.prefPane"), QStringLiteral("folder.badge.person.crop")),
        paneTile(QStringLiteral("appearance"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.appearance"), QStringLiteral("Appearance")),
                 QStringLiteral("com.apple.Appearance-Settings.extension"), paneFile("Appearance.prefPane"), QStringLiteral("circle.lefthalf.filled")),
        paneTile(QStringLiteral("accessibility"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.accessibility"), QStringLiteral("Accessibility")),
                 QStringLiteral("com.apple.Accessibility-Settings.extension"), paneFile("UniversalAccessPref.prefPane"), QStringLiteral("accessibility.fill")),
        paneTile(QStringLiteral("accessibility-permission"),
                 QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.accessibility-permission"), QStringLiteral("Accessibility Permission")),
                 QStringLiteral("com.apple.preference.security?Privacy_Accessibility"), none, QStringLiteral("hand.raised.fill")),
        paneTile(QStringLiteral("screen-recording-permission"),
                 QuaymarkDesktopWords::text(QStringLiteral("settingsDrawer.item.screen-recording-permission"), QStringLiteral("Screen & System Audio Recording"), QStringLiteral("Screen Recording")),
                 QStringLiteral("com.apple.preference.security?Privacy_ScreenCapture"), none, QStringLiteral("record.circle.fill")),
        paneTile(QStringLiteral("full-disk-access-permission"),
                 QuaymarkDesktopWords::text(QStringLiteral("settingsDrawer.item.full-disk-access-permission"), QStringLiteral("Full Disk Access"), QStringLiteral("File Access")),
                 QStringLiteral("com.apple.preference.security?Privacy_AllFiles"), none, QStringLiteral("internaldrive")),
        paneTile(QStringLiteral("control-center"), QuaymarkDesktopWords::text(QStringLiteral("settingsDrawer.item.control-center"), QStringLiteral("Menu Bar"), QStringLiteral("Panel")),
                 QStringLiteral("com.apple.ControlCenter-Settings.extension"), none, QStringLiteral("switch.2")),
        paneTile(QStringLiteral("siri"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.siri"), QStringLiteral("Apple Intelligence & Siri")),
                 QStringLiteral("com.apple.Siri-Settings.extension"), none, QStringLiteral("apple.intelligence")),
        paneTile(QStringLiteral("spotlight"), QuaymarkDesktopWords::text(QStringLiteral("settingsDrawer.item.spotlight"), QStringLiteral("Spotlight"), QStringLiteral("Search")),
                 QStringLiteral("com.apple.Spotlight-Settings.extension"), paneFile("Spotlight.prefPane"), QStringLiteral("magnifyingglass")),
        paneTile(QStringLiteral("privacy-security"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.privacy-security"), QStringLiteral("Privacy & Security")),
                 QStringLiteral("com.apple.settings.PrivacySecurity.extension"), paneFile("Security.prefPane"), QStringLiteral("shield-check")),
        paneTile(QStringLiteral("desktop-dock"), QuaymarkDesktopWords::text(QStringLiteral("settingsDrawer.item.desktop-dock"), QStringLiteral("Desktop & Dock"), QStringLiteral("Desktop & Panel")),
                 QStringLiteral("com.apple.Desktop-Settings.extension"), paneFile("Dock.prefPane"), QStringLiteral("dock.rectangle")),
        paneTile(QStringLiteral("wallpaper"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.wallpaper"), QStringLiteral("Wallpaper")),
                 QStringLiteral("com.apple.Wallpaper-Settings.extension"), paneFile("DesktopScreenEffectsPref.prefPane"), QStringLiteral("photo.on.rectangle")),
        paneTile(QStringLiteral("displays"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.displays"), QStringLiteral("Displays")),
                 QStringLiteral("com.apple.Displays-Settings.extension"), paneFile("Displays.prefPane"), QStringLiteral("display")),
        paneTile(QStringLiteral("battery"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.battery"), QStringLiteral("Battery")),
                 QStringLiteral("com.apple.Battery-Settings.extension"), paneFile("Battery.prefPane"), QStringLiteral("battery.100")),
        paneTile(QStringLiteral("touch-id"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.touch-id"), QStringLiteral("Touch ID & Password")),
                 QStringLiteral("com.apple.Touch-ID-Settings.extension"), paneFile("TouchID.prefPane"), QStringLiteral("touchid")),
        paneTile(QStringLiteral("users-groups"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.users-groups"), QStringLiteral("Users & Groups")),
                 QStringLiteral("com.apple.Users-Groups-Settings.extension"), paneFile("Accounts.prefPane"), QStringLiteral("person.2.fill")),
        paneTile(QStringLiteral("passwords"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.passwords"), QStringLiteral("Passwords")),
                 QStringLiteral("com.apple.Passwords-Settings.extension"), paneFile("Passwords.prefPane"), QStringLiteral("key.fill")),
        paneTile(QStringLiteral("internet-accounts"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.internet-accounts"), QStringLiteral("Internet Accounts")),
                 QStringLiteral("com.apple.Internet-Accounts-Settings.extension"), paneFile("InternetAccounts.prefPane"), QStringLiteral("at")),
        paneTile(QStringLiteral("icloud"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.icloud"), QStringLiteral("iCloud")),
                 QStringLiteral("com.apple.systempreferences.AppleIDSettings:icloud"), none, QStringLiteral("icloud.fill")),
        paneTile(QStringLiteral("game-center"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.game-center"), QStringLiteral("Game Center")),
                 QStringLiteral("com.apple.Game-Center-Settings.extension"), none, QStringLiteral("gamecontroller.fill")),
        paneTile(QStringLiteral("wallet"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.wallet"), QStringLiteral("Wallet & Apple Pay")),
                 QStringLiteral("com.apple.WalletSettingsExtension"), paneFile("Wallet.prefPane"), QStringLiteral("wallet.pass.fill")),
        paneTile(QStringLiteral("keyboard"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.keyboard"), QStringLiteral("Keyboard")),
                 QStringLiteral("com.apple.Keyboard-Settings.extension"), paneFile("Keyboard.prefPane"), QStringLiteral("keyboard")),
        paneTile(QStringLiteral("mouse"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.mouse"), QStringLiteral("Mouse")), QStringLiteral("com.apple.preference.mouse"),
                 paneFile("Mouse.prefPane"), QStringLiteral("magicmouse"), true),
        paneTile(QStringLiteral("trackpad"), QuaymarkDesktopWords::text(QStringLiteral("settingsDrawer.item.trackpad"), QStringLiteral("Trackpad"), QStringLiteral("Touchpad")),
                 QStringLiteral("com.apple.Trackpad-Settings.extension"), paneFile("Trackpad.prefPane"), QStringLiteral("rectangle.and.hand.point.up.left.fill")),
        paneTile(QStringLiteral("game-controller"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.game-controller"), QStringLiteral("Game Controllers")),
                 QStringLiteral("com.apple.Game-Controller-Settings.extension"), none, QStringLiteral("gamecontroller.fill"), true),
        paneTile(QStringLiteral("printers"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.item.printers"), QStringLiteral("Printers & Scanners")),
                 QStringLiteral("com.apple.preference.printfax"), paneFile("PrintAndScan.prefPane"), QStringLiteral("printer.fill")),
    };
}

struct CategoryRow {
    const char* id;
    QList<const char*> itemIDs;
};

// The default arrangement: each category with its tiles, in default order.
const QList<CategoryRow>& defaultArrangement()
{
    static const QList<CategoryRow> rows{
        {"common-actions",
         {"lock-screen-action", "sleep", "only-switch-keepScreenAwake", "only-switch-backNoises", "only-switch-mute",
          "only-switch-muteMicrophone", "only-switch-keyboardScreenCleanMode", "restart", "shut-down"}},
        {"appearance-display",
         {"appearance", "displays", "wallpaper", "desktop-dock", "control-center", "only-switch-darkMode",
          "only-switch-nightShift", "only-switch-reduceSystemMotion", "only-switch-autohideDock",
          "only-switch-autohideMenuBar", "only-switch-hideDesktop", "only-switch-hiddenFiles"}},
        {"privacy-permissions",
         {"privacy-security", "accessibility-permission", "login-items", "screen-recording-permission",
          "full-disk-access-permission", "default-file-apps"}},
        {"hardware-devices", {"battery", "sound", "storage", "keyboard", "trackpad", "mouse", "game-controller", "printers"}},
        {"system-software",
         {"about", "general", "notifications", "accessibility", "language-region", "date-time", "siri", "spotlight",
          "focus", "screen-time"}},
        {"network-connections", {"network", "wifi", "bluetooth", "vpn", "airdrop-handoff", "sharing"}},
        {"accounts-passwords",
         {"icloud", "passwords", "touch-id", "wallet", "internet-accounts", "users-groups", "game-center"}},
    };
    return rows;
}

QList<SettingsDrawerCategory> buildCategories()
{
    return {
        {QStringLiteral("common-actions"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.category.common-actions"), QStringLiteral("Common Actions"))},
        {QStringLiteral("appearance-display"),
         QuaymarkL10n::text(QStringLiteral("settingsDrawer.category.appearance-display"), QStringLiteral("Appearance & Display"))},
        {QStringLiteral("privacy-permissions"),
         QuaymarkL10n::text(QStringLiteral("settingsDrawer.category.privacy-permissions"), QStringLiteral("Privacy & Permissions"))},
        {QStringLiteral("hardware-devices"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.category.hardware-devices"), QStringLiteral("Hardware & Devices"))},
        {QStringLiteral("system-software"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.category.system-software"), QStringLiteral("System & Software"))},
        {QStringLiteral("network-connections"), QuaymarkL10n::text(QStringLiteral("settingsDrawer.category.network-connections"), QStringLiteral("Network"))},
        {QStringLiteral("accounts-passwords"),
         QuaymarkL10n::text(QStringLiteral("settingsDrawer.category.accounts-passwords"), QStringLiteral("Accounts & Passwords"))},
    };
}

// The process values. Each is built under the mutex on first use and never changed after, until a
// test resets them.
struct ProcessValues {
    std::mutex mutex;
    std::optional<SettingsDrawerCatalog::Environment> environment;
    std::optional<QList<SettingsDrawerItem>> items;
    std::optional<QList<SettingsDrawerItem>> availableItems;
    QList<SettingsDrawerItem> provisionalItems; // while the index is not read yet
    std::optional<QHash<QString, int>> defaultIndexByID;
    std::optional<QHash<QString, QString>> categoryByItemID;
    std::optional<QList<SettingsDrawerCategory>> categories;
    std::optional<bool> hasMouse;
};

ProcessValues& catalogValues()
{
    static ProcessValues shared;
    return shared;
}


const SettingsDrawerCatalog::Environment& environmentLocked(ProcessValues& v)
{
    if (!v.environment)
        v.environment = SettingsDrawerCatalog::machineEnvironment();
    return *v.environment;
}

bool hasMouseLocked(ProcessValues& v)
{
    if (!v.hasMouse) {
        const auto& environment = environmentLocked(v);
        v.hasMouse = environment.hasMouse && environment.hasMouse();
    }
    return *v.hasMouse;
}

QList<SettingsDrawerItem> buildItems()
{
    QList<SettingsDrawerItem> all;
    all.reserve(VeroVavoroItem::catalog().size() + SettingsDrawerCatalog::kFixedItemCount);
    for (const VeroVavoroItem& entry : VeroVavoroItem::catalog())
        all.append({QStringLiteral("only-switch-") + toRaw(entry.kind), entry.title, std::nullopt, std::nullopt,
                    SettingsDrawerAction::toggleVeroVavoro(entry.kind), entry.symbolName, false});
    all.append(fixedItems());
    return all;
}

} // namespace

namespace SettingsDrawerCatalog {

const QList<SettingsDrawerItem>& items()
{
    auto& v = catalogValues();
    std::lock_guard lock(v.mutex);
    if (!v.items)
        v.items = buildItems();
    return *v.items;
}

const QList<SettingsDrawerItem>& availableItems()
{
    const QList<SettingsDrawerItem>& all = items();
    auto& v = catalogValues();
    std::lock_guard lock(v.mutex);
    if (!v.availableItems) {
        Environment environment = environmentLocked(v);
        // The mouse is asked once per process, whoever asks first.
        const bool mouse = hasMouseLocked(v);
        environment.hasMouse = [mouse] { return mouse; };
        if (environment.isReady && !environment.isReady()) {
            // Not kept: a tile whose pane is only read later must not stay away all run.
            v.provisionalItems = availableItems(all, environment);
            return v.provisionalItems;
        }
        v.availableItems = availableItems(all, environment);
    }
    return *v.availableItems;
}

const QHash<QString, int>& defaultIndexByID()
{
    auto& v = catalogValues();
    std::lock_guard lock(v.mutex);
    if (!v.defaultIndexByID) {
        QHash<QString, int> positions;
        int position = 0;
        for (const CategoryRow& row : defaultArrangement())
            for (const char* id : row.itemIDs)
                positions.insert(QString::fromLatin1(id), position++);
        v.defaultIndexByID = std::move(positions);
    }
    return *v.defaultIndexByID;
}

bool hasMouseDevice()
{
    auto& v = catalogValues();
    std::lock_guard lock(v.mutex);
    return hasMouseLocked(v);
}

Environment machineEnvironment()
{
    Environment environment;
    environment.hasMouse = [] { return PointingDeviceService::hasMouse(); };
    return environment;
}

void installEnvironment(Environment environment)
{
    auto& v = catalogValues();
    std::lock_guard lock(v.mutex);
    v.environment = std::move(environment);
    // Everything is the new environment's: the tiles offered, the mouse answer, and the tiles'
    // and categories' words, which follow the desktop's words as they are now.
    v.items.reset();
    v.availableItems.reset();
    v.provisionalItems.clear();
    v.categoryByItemID.reset();
    v.categories.reset();
    v.hasMouse.reset();
}

bool isAvailable(const SettingsDrawerItem& item, const Environment& environment)
{
    if (item.action) {
        const Kind kind = item.action->kind;
        if (kind == Kind::lockScreen)
            return !environment.offersLockScreen || environment.offersLockScreen();
        const std::optional<platform::SessionCommand> machine = kind == Kind::sleep ? std::optional(platform::SessionCommand::sleep)
            : kind == Kind::restart                                                  ? std::optional(platform::SessionCommand::restart)
            : kind == Kind::shutDown ? std::optional(platform::SessionCommand::shutDown)
                                     : std::nullopt;
        return !machine || !environment.offersMachineCommand || environment.offersMachineCommand(*machine);
    }
    if (item.requiresLocalSupport) {
        if (item.id == u"mouse" && !(environment.hasMouse && environment.hasMouse()))
            return false;
        if (item.id == u"game-controller" && !(environment.showsGameControllerPane && environment.showsGameControllerPane()))
            return false;
    }
    if (item.prefPaneName && !item.prefPaneName->isEmpty() && environment.hasLegacyPane
        && environment.hasLegacyPane(*item.prefPaneName))
        return true;
    if (item.settingsID)
        return supportsSettingsID(*item.settingsID, environment);
    return false;
}

QList<SettingsDrawerItem> availableItems(const QList<SettingsDrawerItem>& all, const Environment& environment)
{
    QList<SettingsDrawerItem> offered;
    offered.reserve(all.size());
    for (const SettingsDrawerItem& item : all)
        if (isAvailable(item, environment))
            offered.append(item);
    return offered;
}

QString baseSettingsID(const QString& settingsID)
{
    const QStringList parts = settingsID.split(u':', Qt::SkipEmptyParts);
    return parts.isEmpty() ? settingsID : parts.front();
}

bool supportsSettingsID(const QString& settingsID, const Environment& environment)
{
    if (settingsID.contains(u'?'))
        return !environment.supportsAnchored || environment.supportsAnchored(settingsID);
    const QString base = baseSettingsID(settingsID);
    if (environment.supports && environment.supports(base))
        return true;
    // General is offered wherever a settings program is there to open.
    return base == QLatin1String(kGeneralSettingsID) && (!environment.hasSettingsProgram || environment.hasSettingsProgram());
}

bool supportsSettingsID(const QString& settingsID)
{
    Environment environment;
    {
        auto& v = catalogValues();
        std::lock_guard lock(v.mutex);
        environment = environmentLocked(v);
    }
    return supportsSettingsID(settingsID, environment);
}

std::optional<SettingsDrawerItem> item(const QString& itemID)
{
    for (const SettingsDrawerItem& candidate : items())
        if (candidate.id == itemID)
            return candidate;
    return std::nullopt;
}

} // namespace SettingsDrawerCatalog

namespace SettingsDrawerCategoryCatalog {

const QList<SettingsDrawerCategory>& categories()
{
    auto& v = catalogValues();
    std::lock_guard lock(v.mutex);
    if (!v.categories)
        v.categories = buildCategories();
    return *v.categories;
}

bool contains(const QString& categoryID)
{
    return position(categoryID).has_value();
}

std::optional<qsizetype> position(const QString& categoryID)
{
    const auto& rows = defaultArrangement();
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (categoryID == QLatin1String(rows[i].id))
            return i;
    return std::nullopt;
}

QString defaultCategoryID(const QString& itemID)
{
    auto& v = catalogValues();
    std::lock_guard lock(v.mutex);
    if (!v.categoryByItemID) {
        QHash<QString, QString> byItem;
        for (const CategoryRow& row : defaultArrangement())
            for (const char* id : row.itemIDs)
                byItem.insert(QString::fromLatin1(id), QString::fromLatin1(row.id));
        v.categoryByItemID = std::move(byItem);
    }
    return v.categoryByItemID->value(itemID, QString::fromLatin1(kFallbackCategoryID));
}

QString defaultCategoryID(const SettingsDrawerItem& item)
{
    return defaultCategoryID(item.id);
}

} // namespace SettingsDrawerCategoryCatalog

} // namespace quaymark
