#pragma once

#include "Platform/Workspace/KeyEvents.hpp"
#include "Platform/Workspace/MouseEvents.hpp"
#include "Simulated/SimulatedDesktopState.hpp"

#include <QHash>
#include <QRectF>

#include <optional>

namespace quaymark::platform {

class SimulatedDesktop;

// How one browser's tab strip answers, where browsers differ. The defaults behave like Chromium.
struct SimulatedTabStripTraits {
    // The tab context menu's item whose submenu lists the other windows.
    QString moveTabMenuTitle = QStringLiteral("Move tab to another window");
    QString newWindowMenuTitle = QStringLiteral("New window");
    // "AXShowMenu" on a tab button opens its context menu; otherwise only a right click does.
    bool tabsShowMenuOnRequest = true;
    // Tab buttons stacked in a side bar instead of a strip along the top.
    bool showsTabsInSidebar = false;
    // A torn-off tab dropped onto another window's strip stays in a window of its own.
    bool tearOffOpensNewWindow = false;
    // Command-T or Command-W posted to the browser go unanswered.
    bool ignoresNewTabCommand = false;
    bool ignoresCloseTabCommand = false;
};

// A tab's context menu while it is open. Item identifiers say what an item does.
struct SimulatedTabContextMenu {
    qint32 pid = 0;
    QString tabId;
    QList<SimulatedMenuItem> items;
};

// What a simulated browser's own user interface does with the pointer and the keyboard: a click on
// a tab button selects it; a drag along the strip reorders the tab; a drag that leaves the strip
// tears the tab off, and the drop attaches it to the strip under the pointer or opens a window of
// its own; a right click (or "AXShowMenu") opens the tab's context menu, whose "move to another
// window" submenu lists the process's other windows; Escape closes the menu. Used under the
// desktop's lock.
class SimulatedTabStripActions {
public:
    // Tab buttons: a strip along the top of the window, or a side bar.
    static constexpr double stripInset = 80;
    static constexpr double tabWidth = 180;
    static constexpr double tabHeight = 28;
    static constexpr double sidebarTop = 80;
    static constexpr double sidebarWidth = 220;
    static constexpr double sidebarRowHeight = 32;
    // A drag this far outside the strip tears the tab off.
    static constexpr double tearOffDistance = 24;

    explicit SimulatedTabStripActions(SimulatedDesktop& desktop);

    void setTraits(qint32 pid, SimulatedTabStripTraits traits);
    SimulatedTabStripTraits traits(qint32 pid) const;

    // In global top-left points.
    QRectF tabFrame(const SimulatedWindow& window, int index) const;
    QRectF stripArea(const SimulatedWindow& window) const;
    // Where a browser window shows its page (below the tab strip and toolbar, or beside the side
    // bar), in global top-left points; the window's web area has this frame.
    QRectF pageArea(const SimulatedWindow& window) const;
    static constexpr double toolbarHeight = 36;

    void mouse(const MouseEvent& event);
    // True when the strip took a key event posted to the process: Escape while a tab menu is open,
    // or a command the browser leaves unanswered.
    bool key(const KeyEvent& event, qint32 pid);

    // Opens the tab's context menu as "AXShowMenu" asks; false when the tab does not offer it.
    bool showTabMenu(qint32 pid, const QString& tabId);
    // The open context menu of a process, none while none is open.
    const SimulatedTabContextMenu* contextMenu(qint32 pid) const;
    const SimulatedMenuItem* contextMenuItem(qint32 pid, const QList<int>& path) const;
    bool pressContextMenuItem(qint32 pid, const QList<int>& path);
    void closeContextMenu();

    void reset();

private:
    struct Drag {
        qint32 pid = 0;
        QString tabId;
        quint32 sourceWindow = 0;
        bool moved = false;
        bool tornOff = false;
    };
    struct TabHit {
        const SimulatedApplication* application = nullptr;
        const SimulatedWindow* window = nullptr;
        const SimulatedBrowserWindow* browserWindow = nullptr;
        int index = -1;
    };

    const SimulatedWindow* windowAt(const QPointF& point) const;
    std::optional<TabHit> tabAt(const QPointF& point) const;
    bool openMenu(qint32 pid, const QString& tabId);
    void drop(const Drag& drag, const QPointF& point);
    void moveToNewWindow(qint32 pid, const QString& tabId, const QPointF& topLeft);
    const SimulatedBrowserWindow* browserWindowOfTab(qint32 pid, const QString& tabId, int* index = nullptr) const;

    SimulatedDesktop& m_desktop;
    std::optional<SimulatedTabContextMenu> m_menu;
    std::optional<Drag> m_drag;
    QHash<qint32, SimulatedTabStripTraits> m_traits;
};

} // namespace quaymark::platform
