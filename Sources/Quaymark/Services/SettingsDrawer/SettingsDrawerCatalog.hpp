#pragma once

#include "Platform/System/SessionCommands.hpp"

#include "Models/SettingsDrawer/SettingsDrawerItem.hpp"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark {

// The fixed table of the settings drawer's tiles and what decides which of them this machine
// offers. Process-wide values are computed on first use and then kept; the reset is for tests.
namespace SettingsDrawerCatalog {

// What the machine offers, asked once per process. An empty function answers false.
struct Environment {
    // Whether the desktop's settings application has a pane for this identifier (an anchor-free
    // settings id: "com.apple.Sound-Settings.extension").
    std::function<bool(const QString& settingsID)> supports;
    // Whether the older pane file of this name is installed ("Sound.prefPane").
    std::function<bool(const QString& prefPaneName)> hasLegacyPane;
    std::function<bool()> hasMouse;
    // The game-controller pane is switched on in the user's preferences.
    std::function<bool()> showsGameControllerPane;
    // Whether the settings program's index has been read; while it answers false the offered
    // tiles are computed afresh at each ask instead of kept. Empty: always ready.
    std::function<bool()> isReady;
    // Whether a settings id with a "?" anchor has its page; empty: every such id is offered.
    std::function<bool(const QString& settingsID)> supportsAnchored;
    // Whether the desktop has a settings program to open at all; empty: it has.
    std::function<bool()> hasSettingsProgram;
    // Whether anything here locks the screen; empty: Lock Screen is offered.
    std::function<bool()> offersLockScreen;
    // Whether anything here takes the machine's sleep, restart or shut down; empty: offered.
    std::function<bool(platform::SessionCommand)> offersMachineCommand;
};

inline constexpr qsizetype kFixedItemCount = 46;
inline constexpr const char* kGeneralSettingsID = "com.apple.systempreferences.GeneralSettings";

// Every tile: the quick-switch tiles, then the fixed tiles (58).
const QList<SettingsDrawerItem>& items();
// The tiles this machine offers, order kept.
const QList<SettingsDrawerItem>& availableItems();
// Each id of the default arrangement -> its default position (0 to 57).
const QHash<QString, int>& defaultIndexByID();
// Whether a mouse was attached when first asked.
bool hasMouseDevice();

// The environment the process values are computed with; without one, only the mouse is asked
// (from the kernel's input device list) and no pane counts as installed. Forgets every value
// computed before: the tiles, their words and the mouse are asked again.
void installEnvironment(Environment environment);
// The environment without a settings program: only the mouse, from the kernel's input device list.
Environment machineEnvironment();

// The tiles of `all` that `environment` offers, order kept.
QList<SettingsDrawerItem> availableItems(const QList<SettingsDrawerItem>& all, const Environment& environment);
// Whether one tile is offered.
bool isAvailable(const SettingsDrawerItem& item, const Environment& environment);

// The settings id without its anchor: the part before the first ":" (empty parts dropped).
QString baseSettingsID(const QString& settingsID);
// Whether the settings application can open this id directly.
bool supportsSettingsID(const QString& settingsID, const Environment& environment);
// The same with the installed environment.
bool supportsSettingsID(const QString& settingsID);

// The tile with this id, none when the catalogue has none.
std::optional<SettingsDrawerItem> item(const QString& itemID);

} // namespace SettingsDrawerCatalog

// The seven categories of the settings drawer and each tile's default category.
namespace SettingsDrawerCategoryCatalog {

inline constexpr const char* kFallbackCategoryID = "system-software";

// The seven categories in default order.
const QList<SettingsDrawerCategory>& categories();
// Whether one of `categories()` has this id.
bool contains(const QString& categoryID);
// The category whose default arrangement lists the tile; "system-software" for any other id.
QString defaultCategoryID(const SettingsDrawerItem& item);
QString defaultCategoryID(const QString& itemID);
// The position of a category in `categories()`, none when it is not one of them.
std::optional<qsizetype> position(const QString& categoryID);

} // namespace SettingsDrawerCategoryCatalog

} // namespace quaymark
