#include "Simulated/Accessibility/SimulatedTabStripActions.hpp"

#include <algorithm>

#include "Simulated/Browsers/SimulatedBrowserBehavior.hpp"
#include "Simulated/SimulatedDesktop.hpp"

namespace quaymark::platform {

namespace {

constexpr quint16 keyEscape = 53;
const QString kMoveToPrefix = QStringLiteral("move-to:");
const QString kMoveToNewWindow = QStringLiteral("move-to-new-window");
const QString kMoveTab = QStringLiteral("move-tab");
// Long window titles are shortened in the menu, as browsers elide them.
constexpr int longestMenuTitle = 40;
constexpr int elidedMenuTitle = 30;

SimulatedMenuItem menuItem(const QString& title, const QString& identifier, QList<SimulatedMenuItem> items = {})
{
    SimulatedMenuItem item;
    item.title = title;
    item.identifier = identifier;
    item.items = std::move(items);
    return item;
}

// A window as the move submenu names it: its active tab, and how many tabs it holds besides.
QString windowEntryTitle(const SimulatedBrowserWindow& browserWindow)
{
    QString title = browserWindow.tabs.value(browserWindow.activeTabIndex - 1).title;
    if (title.size() > longestMenuTitle)
        title = title.left(elidedMenuTitle) + QChar(0x2026);
    const qsizetype others = browserWindow.tabs.size() - 1;
    if (others == 1)
        return title + QStringLiteral(" and 1 more tab");
    if (others > 1)
        return title + QStringLiteral(" and %1 more tabs").arg(others);
    return title;
}

QPointF centre(const QRectF& frame) { return frame.center(); }

} // namespace

SimulatedTabStripActions::SimulatedTabStripActions(SimulatedDesktop& desktop) : m_desktop(desktop) {}

void SimulatedTabStripActions::setTraits(qint32 pid, SimulatedTabStripTraits traits)
{
    const auto guard = m_desktop.lock();
    m_traits.insert(pid, std::move(traits));
}

SimulatedTabStripTraits SimulatedTabStripActions::traits(qint32 pid) const
{
    const auto guard = m_desktop.lock();
    return m_traits.value(pid);
}

void SimulatedTabStripActions::reset()
{
    m_menu.reset();
    m_drag.reset();
    m_traits.clear();
}

QRectF SimulatedTabStripActions::tabFrame(const SimulatedWindow& window, int index) const
{
    const QRectF& bounds = window.bounds;
    if (m_traits.value(window.ownerPid).showsTabsInSidebar)
        return QRectF(bounds.x() + 8, bounds.y() + sidebarTop + index * sidebarRowHeight, sidebarWidth, tabHeight);
    return QRectF(bounds.x() + stripInset + index * tabWidth, bounds.y() + 8, tabWidth, tabHeight);
}

QRectF SimulatedTabStripActions::stripArea(const SimulatedWindow& window) const
{
    const QRectF& bounds = window.bounds;
    if (m_traits.value(window.ownerPid).showsTabsInSidebar)
        return QRectF(bounds.x(), bounds.y() + sidebarTop - 8, sidebarWidth + 16, bounds.height() - sidebarTop + 8);
    return QRectF(bounds.x(), bounds.y(), bounds.width(), tabHeight + 16);
}

QRectF SimulatedTabStripActions::pageArea(const SimulatedWindow& window) const
{
    const QRectF& bounds = window.bounds;
    const double top = tabHeight + 16 + toolbarHeight;
    const double left = m_traits.value(window.ownerPid).showsTabsInSidebar ? sidebarWidth + 16 : 0;
    return QRectF(bounds.x() + left, bounds.y() + top, std::max(0.0, bounds.width() - left),
                  std::max(0.0, bounds.height() - top));
}

const SimulatedWindow* SimulatedTabStripActions::windowAt(const QPointF& point) const
{
    for (const auto& window : m_desktop.state().windows) {
        if (window.layer == 0 && m_desktop.isWindowOnScreen(window) && window.bounds.contains(point))
            return &window;
    }
    return nullptr;
}

std::optional<SimulatedTabStripActions::TabHit> SimulatedTabStripActions::tabAt(const QPointF& point) const
{
    const auto* window = windowAt(point);
    const auto* browserWindow = window ? m_desktop.browserWindowFor(window->number) : nullptr;
    if (!browserWindow)
        return std::nullopt;
    const auto* application = m_desktop.runningApplication(window->ownerPid);
    for (int i = 0; i < browserWindow->tabs.size(); ++i) {
        if (tabFrame(*window, i).contains(point))
            return TabHit{application, window, browserWindow, i};
    }
    return std::nullopt;
}

const SimulatedBrowserWindow* SimulatedTabStripActions::browserWindowOfTab(qint32 pid, const QString& tabId, int* index) const
{
    const auto* application = m_desktop.runningApplication(pid);
    if (!application)
        return nullptr;
    for (const auto& browserWindow : application->browserWindows) {
        for (int i = 0; i < browserWindow.tabs.size(); ++i) {
            if (browserWindow.tabs[i].id == tabId) {
                if (index)
                    *index = i;
                return &browserWindow;
            }
        }
    }
    return nullptr;
}

// --- pointer -----------------------------------------------------------------------------------

void SimulatedTabStripActions::mouse(const MouseEvent& event)
{
    switch (event.type) {
    case MouseEventType::Moved:
    case MouseEventType::RightUp:
        return;
    case MouseEventType::RightDown:
        m_drag.reset();
        if (const auto hit = tabAt(event.location))
            openMenu(hit->window->ownerPid, hit->browserWindow->tabs[hit->index].id);
        else
            closeContextMenu();
        return;
    case MouseEventType::LeftDown: {
        m_drag.reset();
        if (m_menu) { // the click that dismisses a menu does nothing else
            closeContextMenu();
            return;
        }
        const auto* window = windowAt(event.location);
        if (!window)
            return;
        m_desktop.raiseWindow(window->number);
        m_desktop.activate(window->ownerPid, ActivationOption::None);
        if (const auto hit = tabAt(event.location))
            m_drag = Drag{hit->window->ownerPid, hit->browserWindow->tabs[hit->index].id, hit->window->number, false, false};
        return;
    }
    case MouseEventType::LeftDragged: {
        if (!m_drag)
            return;
        m_drag->moved = true;
        const auto* window = m_desktop.window(m_drag->sourceWindow);
        if (window) {
            const QRectF reach = stripArea(*window)
                                     .adjusted(-tearOffDistance, -tearOffDistance, tearOffDistance, tearOffDistance);
            if (!reach.contains(event.location))
                m_drag->tornOff = true;
        }
        return;
    }
    case MouseEventType::LeftUp: {
        const auto drag = std::exchange(m_drag, std::nullopt);
        if (!drag || !browserWindowOfTab(drag->pid, drag->tabId))
            return;
        if (drag->moved)
            drop(*drag, event.location);
        else
            m_desktop.selectTab(drag->pid, drag->tabId);
        return;
    }
    }
}

void SimulatedTabStripActions::drop(const Drag& drag, const QPointF& point)
{
    int sourceIndex = -1;
    const auto* source = browserWindowOfTab(drag.pid, drag.tabId, &sourceIndex);
    const auto traits = this->traits(drag.pid);
    // Without a tear-off the tab stays in its own strip; after one, it joins the strip it is dropped on.
    const SimulatedWindow* target = drag.tornOff ? nullptr : m_desktop.window(source->window);
    if (drag.tornOff) {
        const auto* under = windowAt(point);
        const auto* underBrowser = under ? m_desktop.browserWindowFor(under->number) : nullptr;
        if (underBrowser && under->ownerPid == drag.pid && underBrowser->mode == source->mode
            && stripArea(*under).contains(point))
            target = under;
        if (target && target->number != source->window && traits.tearOffOpensNewWindow)
            target = nullptr;
    }
    if (!target) {
        if (drag.tornOff)
            moveToNewWindow(drag.pid, drag.tabId, point - QPointF(tabWidth / 2, tabHeight / 2));
        return;
    }
    const auto* targetTabs = m_desktop.browserWindowFor(target->number);
    const bool vertical = traits.showsTabsInSidebar;
    int position = 0;
    for (int i = 0; i < targetTabs->tabs.size(); ++i) {
        if (targetTabs->tabs[i].id == drag.tabId)
            continue;
        const QPointF middle = centre(tabFrame(*target, i));
        if (vertical ? middle.y() < point.y() : middle.x() < point.x())
            ++position;
    }
    const quint32 number = target->number;
    m_desktop.moveTab(drag.pid, drag.tabId, number, position);
    m_desktop.raiseWindow(number);
}

void SimulatedTabStripActions::moveToNewWindow(qint32 pid, const QString& tabId, const QPointF& topLeft)
{
    int index = -1;
    const auto* source = browserWindowOfTab(pid, tabId, &index);
    const auto* sourceWindow = source ? m_desktop.window(source->window) : nullptr;
    if (!sourceWindow)
        return;
    const QRectF bounds(topLeft, sourceWindow->bounds.size());
    if (source->tabs.size() == 1) { // the only tab takes its window along
        m_desktop.moveWindow(sourceWindow->number, bounds);
        return;
    }
    SimulatedBrowserWindow window;
    window.mode = source->mode;
    window.tabs = {source->tabs[index]};
    m_desktop.closeTab(pid, tabId);
    m_desktop.openBrowserWindow(pid, window, bounds);
}

// --- context menu ------------------------------------------------------------------------------

bool SimulatedTabStripActions::showTabMenu(qint32 pid, const QString& tabId)
{
    if (!m_desktop.runningApplication(pid) || !traits(pid).tabsShowMenuOnRequest)
        return false;
    return openMenu(pid, tabId);
}

bool SimulatedTabStripActions::openMenu(qint32 pid, const QString& tabId)
{
    const auto* source = browserWindowOfTab(pid, tabId);
    if (!source)
        return false;
    const auto behaviour = traits(pid);
    QList<SimulatedMenuItem> windows{menuItem(behaviour.newWindowMenuTitle, kMoveToNewWindow)};
    for (const auto* window : m_desktop.windowsOf(pid)) {
        const auto* other = m_desktop.browserWindowFor(window->number);
        if (other && other != source && other->mode == source->mode)
            windows.append(menuItem(windowEntryTitle(*other), kMoveToPrefix + QString::number(window->number)));
    }
    SimulatedTabContextMenu menu;
    menu.pid = pid;
    menu.tabId = tabId;
    menu.items = {menuItem(QStringLiteral("New tab to the right"), QStringLiteral("new-tab-right")),
                  menuItem(QStringLiteral("Reload"), QStringLiteral("reload")),
                  menuItem(QStringLiteral("Duplicate"), QStringLiteral("duplicate")),
                  menuItem(behaviour.moveTabMenuTitle, kMoveTab, windows),
                  menuItem(QStringLiteral("Close tab"), QStringLiteral("close-tab"))};
    m_menu = std::move(menu);
    return true;
}

const SimulatedTabContextMenu* SimulatedTabStripActions::contextMenu(qint32 pid) const
{
    if (!m_menu || m_menu->pid != pid || !browserWindowOfTab(pid, m_menu->tabId))
        return nullptr;
    return &*m_menu;
}

const SimulatedMenuItem* SimulatedTabStripActions::contextMenuItem(qint32 pid, const QList<int>& path) const
{
    const auto* menu = contextMenu(pid);
    if (!menu || path.isEmpty())
        return nullptr;
    const QList<SimulatedMenuItem>* items = &menu->items;
    const SimulatedMenuItem* item = nullptr;
    for (int index : path) {
        if (index < 0 || index >= items->size())
            return nullptr;
        item = &(*items)[index];
        items = &item->items;
    }
    return item;
}

void SimulatedTabStripActions::closeContextMenu()
{
    m_menu.reset();
}

bool SimulatedTabStripActions::pressContextMenuItem(qint32 pid, const QList<int>& path)
{
    const auto* item = contextMenuItem(pid, path);
    if (!item)
        return false;
    if (!item->items.isEmpty()) // a submenu merely opens
        return true;
    const QString action = item->identifier;
    const QString tabId = m_menu->tabId;
    closeContextMenu();
    int index = -1;
    const auto* source = browserWindowOfTab(pid, tabId, &index);
    const quint32 sourceNumber = source->window;
    if (action.startsWith(kMoveToPrefix)) {
        const quint32 number = action.mid(kMoveToPrefix.size()).toUInt();
        if (m_desktop.moveTab(pid, tabId, number, -1))
            m_desktop.raiseWindow(number);
    } else if (action == kMoveToNewWindow) {
        moveToNewWindow(pid, tabId, m_desktop.window(sourceNumber)->bounds.topLeft() + QPointF(40, 40));
    } else if (action == QLatin1String("new-tab-right")) {
        m_desktop.addTab(sourceNumber, SimulatedTab{{}, SimulatedBrowserBehavior::newTabTitle, SimulatedBrowserBehavior::newTabURL, false},
                         index + 1, true);
    } else if (action == QLatin1String("duplicate")) {
        SimulatedTab copy = source->tabs[index];
        copy.id.clear();
        m_desktop.addTab(sourceNumber, copy, index + 1, true);
    } else if (action == QLatin1String("close-tab")) {
        m_desktop.closeTab(pid, tabId);
    }
    return true;
}

// --- keyboard ----------------------------------------------------------------------------------

bool SimulatedTabStripActions::key(const KeyEvent& event, qint32 pid)
{
    const auto* application = m_desktop.runningApplication(pid);
    if (!application || application->browserKind == SimulatedBrowserKind::None)
        return false;
    const quint64 modifiers = event.flags & (commandFlag | static_cast<quint64>(KeyModifier::Shift)
                                             | static_cast<quint64>(KeyModifier::Option) | static_cast<quint64>(KeyModifier::Control));
    if (event.virtualKey == keyEscape && modifiers == 0 && contextMenu(pid)) {
        if (event.isKeyDown)
            closeContextMenu();
        return true;
    }
    const auto traits = this->traits(pid);
    if (modifiers == commandFlag && event.virtualKey == VirtualKey::T)
        return traits.ignoresNewTabCommand;
    if (modifiers == commandFlag && event.virtualKey == VirtualKey::W)
        return traits.ignoresCloseTabCommand;
    return false;
}

} // namespace quaymark::platform
