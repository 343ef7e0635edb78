#pragma once

#include "Models/QuickSwitches/VeroVavoroKind.hpp"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace quaymark {

// What a settings-drawer tile does in place of opening a settings pane.
struct SettingsDrawerAction {
    enum class Kind {
        openApplication,
        toggleVeroVavoro,
        openSystemSettingsHome,
        openDefaultAppEditor,
        sleep,
        restart,
        shutDown,
        lockScreen,
    };

    Kind kind = Kind::openSystemSettingsHome;
    QString applicationPath;                    // openApplication only
    std::optional<VeroVavoroKind> veroVavoro;   // toggleVeroVavoro only

    static SettingsDrawerAction openApplication(QString path) { return {Kind::openApplication, std::move(path), std::nullopt}; }
    static SettingsDrawerAction toggleVeroVavoro(VeroVavoroKind kind) { return {Kind::toggleVeroVavoro, {}, kind}; }
    static SettingsDrawerAction of(Kind kind) { return {kind, {}, std::nullopt}; }

    // Sleep, restart, shut down and lock screen: run at once, the drawer stays open.
    bool isImmediateSystemAction() const
    {
        return kind == Kind::sleep || kind == Kind::restart || kind == Kind::shutDown || kind == Kind::lockScreen;
    }

    bool operator==(const SettingsDrawerAction&) const = default;
};

// One tile of the settings drawer.
struct SettingsDrawerItem {
    QString id;
    QString title;
    std::optional<QString> settingsID;   // the settings pane it opens
    std::optional<QString> prefPaneName; // the older pane file that shows the same settings
    std::optional<SettingsDrawerAction> action;
    QString symbolName;
    bool requiresLocalSupport = false;   // offered only when this machine passes a test

    bool operator==(const SettingsDrawerItem&) const = default;
};

struct SettingsDrawerCategory {
    QString id;
    QString title;

    bool operator==(const SettingsDrawerCategory&) const = default;
};

inline size_t qHash(const SettingsDrawerCategory& category, size_t seed = 0) noexcept
{
    return qHashMulti(seed, category.id, category.title);
}

// The switch a tile shows; a tile without one has none.
struct SettingsDrawerTileSwitchState {
    bool isOn = false;
    bool isLoading = false;
    bool isBusy = false;
    bool isEnabled = true;

    bool operator==(const SettingsDrawerTileSwitchState&) const = default;
};

} // namespace quaymark
