#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"
#include "Services/TabMoves/ChromeTabMoveTypes.hpp"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quaymark {

class ChromeTabMoveScriptAdapter;

namespace platform {
class Accessibility;
class KeyEvents;
} // namespace platform

// Moves Chrome's selected tab into another window by its tab context menu: "AXShowMenu" on the
// selected tab button of the focused window, then "AXPress" on the one item of the "Move tab to
// another window" submenu that names the destination window; the script adapter then waits for
// the tab to show up there. A failure after the menu may have opened posts Escape to Chrome.
// Tree walks are bounded by element count, depth and deadline, never enter web content, and give
// every element a short messaging time-out.
class ChromeTabMoveMenuAdapter {
public:
    using Element = platform::AccessibilityElement;

    static constexpr Duration messagingTimeout = Duration(80);
    static constexpr Duration menuBudget = Duration(650);

    struct Dependencies {
        std::shared_ptr<platform::Accessibility> accessibility;
        std::shared_ptr<platform::KeyEvents> keyEvents;
        const Clock* clock = &SystemClock::shared();
    };

    explicit ChromeTabMoveMenuAdapter(Dependencies dependencies);

    ChromeCrossWindowMoveResult move(const ChromeResolvedTabMove& move, const ChromeTabMoveScriptAdapter& script) const;

    // The submenu titles recognised, matched exactly.
    static const QStringList& moveToWindowMenuTitles();
    // Whether a menu item names the destination window (whole, followed by a space, or cut short
    // with an ellipsis after at least 8 characters).
    static bool menuTitle(const QString& itemTitle, const QString& destinationTitle);

    QList<Element> elements(const QString& attribute, const Element& element) const;
    // Root first, depth first in document order.
    QList<Element> descendants(const Element& root, int limit, int depthLimit, Duration deadline) const;
    QList<Element> tabElements(const Element& window, Duration deadline) const;
    std::optional<Element> selectedTab(const Element& window, Duration deadline) const;
    std::optional<Element> uniqueDestinationMenuItem(const Element& application, const QString& destinationTitle,
                                                     Duration deadline) const;

private:
    std::optional<QString> text(const QString& attribute, const Element& element) const;
    std::optional<int> steps(const ChromeResolvedTabMove& move, const ChromeTabMoveScriptAdapter& script) const;
    QList<std::pair<QString, Element>> titledMenuItems(const Element& root, int limit, int depthLimit, Duration deadline) const;

    Dependencies m_deps;
};

} // namespace quaymark
