#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

class QMenu;

namespace quaymark {

// One quick action of a hovered item: its look, what it is for and what it does.
struct HorizontalAppHoverAction {
    struct Symbol {
        QString systemName;
        double rotationDegrees = 0;
        bool isDestructive = false;
        bool operator==(const Symbol&) const = default;
    };
    struct Clear {
        bool isDestructive = false;
        bool isDisabled = false;
        bool operator==(const Clear&) const = default;
    };
    struct VpnToggle {
        bool isOn = false;
        double width = 30;
        double height = 16;
        bool operator==(const VpnToggle&) const = default;
    };
    using Kind = std::variant<Symbol, Clear, VpnToggle>;
    enum class Role { newWindow, quit, forceQuit, vpnToggle };

    QString id;   // unique within one card
    QString help; // a sentence for callers that show it; the card never does
    Role role = Role::quit;
    Kind kind = Symbol{};
    std::function<void()> action;
};

inline size_t qHash(HorizontalAppHoverAction::Role role, size_t seed = 0)
{
    return ::qHash(int(role), seed);
}

// What a hovered tile hands to the panel so that its title and actions can be shown elsewhere.
struct HorizontalAppHoverPresentation {
    std::function<std::optional<QString>()> titleProvider;
    std::function<QList<HorizontalAppHoverAction>()> actionsProvider;
    // A menu for the item, made by the caller and owned by it; empty: none.
    std::function<QMenu*()> menuProvider;
};

} // namespace quaymark
