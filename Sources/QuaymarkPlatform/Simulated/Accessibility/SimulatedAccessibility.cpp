#include "Simulated/Accessibility/SimulatedAccessibility.hpp"

#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Accessibility/AccessibilityRemoteToken.hpp"
#include "Simulated/Browsers/SimulatedBrowserBehavior.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Accessibility/SimulatedTabStripActions.hpp"

namespace quaymark::platform {

namespace {

using quaymark::platform::ax::kRole;
using quaymark::platform::ax::kSubrole;
using quaymark::platform::ax::kTitle;
using quaymark::platform::ax::kChildren;
using quaymark::platform::ax::kParent;
using quaymark::platform::ax::kEnabled;
using quaymark::platform::ax::kPosition;
using quaymark::platform::ax::kSize;
using quaymark::platform::ax::kValue;
using quaymark::platform::ax::kPress;
using quaymark::platform::ax::kPick;
using quaymark::platform::ax::kRaise;

// Every menu bar starts with the system menu.
SimulatedMenuItem systemMenu()
{
    SimulatedMenuItem apple;
    apple.title = QStringLiteral("Apple");
    SimulatedMenuItem about;
    about.title = QStringLiteral("About This Mac");
    SimulatedMenuItem separator;
    separator.isEnabled = false;
    SimulatedMenuItem settings;
    settings.title = QStringLiteral("System Settings…");
    apple.items = {about, separator, settings};
    return apple;
}

} // namespace

// --- elements ---------------------------------------------------------------------------------

SimulatedAccessibility::SimulatedAccessibility(SimulatedDesktop& desktop) : m_desktop(desktop) {}

void SimulatedAccessibility::reset()
{
    const auto guard = m_desktop.lock();
    m_tokens.clear();
    m_keys.clear();
    m_timeouts.clear();
}

AccessibilityElement SimulatedAccessibility::element(const Key& key) const
{
    auto it = m_tokens.constFind(key);
    quint64 token = 0;
    if (it != m_tokens.cend()) {
        token = *it;
    } else {
        token = m_nextToken++;
        m_tokens.insert(key, token);
        m_keys.insert(token, key);
    }
    return AccessibilityElement{token, key.pid};
}

bool SimulatedAccessibility::isProcessTrusted() const
{
    const auto guard = m_desktop.lock();
    return m_desktop.state().permissions.accessibility == PermissionStatus::Allowed;
}

std::optional<quint64> SimulatedAccessibility::answerGeneration() const
{
    return m_desktop.changeGeneration();
}

bool SimulatedAccessibility::promptForTrust()
{
    const auto guard = m_desktop.lock();
    ++m_promptCount;
    return isProcessTrusted();
}

AccessibilityElement SimulatedAccessibility::applicationElement(qint32 pid) const
{
    const auto guard = m_desktop.lock();
    return element(Key{Kind::Application, pid, 0, {}, {}});
}

AccessibilityElement SimulatedAccessibility::windowElement(quint32 number) const
{
    const auto guard = m_desktop.lock();
    const auto* window = m_desktop.window(number);
    return element(Key{Kind::Window, window ? window->ownerPid : 0, number, {}, {}});
}

AccessibilityElement SimulatedAccessibility::tabElement(qint32 pid, const QString& tabId) const
{
    const auto guard = m_desktop.lock();
    return element(Key{Kind::Tab, pid, 0, tabId, {}});
}

AccessibilityElement SimulatedAccessibility::tabGroupElement(quint32 windowNumber) const
{
    const auto guard = m_desktop.lock();
    const auto* window = m_desktop.window(windowNumber);
    return element(Key{Kind::TabGroup, window ? window->ownerPid : 0, windowNumber, {}, {}});
}

const SimulatedMenuItem* SimulatedAccessibility::menuItem(const SimulatedApplication& app, const QList<int>& path) const
{
    static const SimulatedMenuItem apple = systemMenu();
    if (path.isEmpty() || path.first() < 0 || path.first() > app.menuBar.size())
        return nullptr;
    const SimulatedMenuItem* item = path.first() == 0 ? &apple : &app.menuBar[path.first() - 1];
    for (qsizetype i = 1; i < path.size(); ++i) {
        if (path[i] < 0 || path[i] >= item->items.size())
            return nullptr;
        item = &item->items[path[i]];
    }
    return item;
}

QStringList SimulatedAccessibility::menuTitlePath(const SimulatedApplication& app, const QList<int>& path) const
{
    QStringList titles;
    for (qsizetype length = 1; length <= path.size(); ++length) {
        if (const auto* item = menuItem(app, path.mid(0, length)))
            titles << item->title;
    }
    return titles;
}

const SimulatedElement* SimulatedAccessibility::customElement(quint32 windowNumber, const QList<int>& path) const
{
    const auto* window = m_desktop.window(windowNumber);
    if (!window || !exposesElements(window->ownerPid) || path.isEmpty() || path.first() < 0
        || path.first() >= window->elements.size())
        return nullptr;
    const SimulatedElement* element = &window->elements[path.first()];
    for (qsizetype i = 1; i < path.size(); ++i) {
        if (element->isHidden || path[i] < 0 || path[i] >= element->children.size())
            return nullptr;
        element = &element->children[path[i]];
    }
    return element->isHidden ? nullptr : element;
}

bool SimulatedAccessibility::exposesElements(qint32 pid) const
{
    const auto* app = m_desktop.runningApplication(pid);
    return app && (!app->requiresManualAccessibility || app->manualAccessibility);
}

AccessibilityElement SimulatedAccessibility::customElementAt(quint32 windowNumber, const QList<int>& path) const
{
    const auto guard = m_desktop.lock();
    const auto* window = m_desktop.window(windowNumber);
    return element(Key{Kind::Custom, window ? window->ownerPid : 0, windowNumber, {}, path});
}

bool SimulatedAccessibility::exists(const Key& key) const
{
    if (key.kind == Kind::SystemWide)
        return true;
    const auto* app = m_desktop.runningApplication(key.pid);
    if (!app)
        return false;
    const auto windowOfApp = [&] {
        const auto* window = m_desktop.window(key.window);
        return window && window->ownerPid == key.pid;
    };
    switch (key.kind) {
    case Kind::SystemWide:
    case Kind::Application:
    case Kind::MenuBar:
        return true;
    case Kind::Window:
        return windowOfApp();
    case Kind::CloseButton:
        return windowOfApp() && m_desktop.window(key.window)->hasCloseButton;
    case Kind::TabGroup:
    case Kind::WebArea:
        return windowOfApp() && m_desktop.browserWindowFor(key.window);
    case Kind::Tab:
    case Kind::TabCloseButton:
        if (key.kind == Kind::TabCloseButton && !m_desktop.browserBehavior().traits(key.pid).tabButtonsHaveCloseButtons)
            return false;
        for (const auto& browserWindow : app->browserWindows) {
            for (const auto& tab : browserWindow.tabs) {
                if (tab.id == key.tab)
                    return true;
            }
        }
        return false;
    case Kind::MenuBarItem:
    case Kind::MenuItem:
        return menuItem(*app, key.path) != nullptr;
    case Kind::Menu: {
        const auto* item = menuItem(*app, key.path);
        return item && !item->items.isEmpty();
    }
    case Kind::Custom:
        return windowOfApp() && customElement(key.window, key.path);
    case Kind::ContextMenu:
    case Kind::ContextMenuItem:
        return contextMenuExists(key);
    }
    return false;
}

std::optional<QString> SimulatedAccessibility::elementIdentity(const AccessibilityElement& element) const
{
    // Other workers' reads add elements to the table meanwhile.
    const auto guard = m_desktop.lock();
    const auto it = m_keys.constFind(element.token);
    if (element.isNull() || it == m_keys.cend() || !exists(*it))
        return std::nullopt;
    if (it->kind == Kind::Tab)
        return QStringLiteral("sim:%1:tab:%2").arg(it->pid).arg(it->tab);
    QStringList path;
    for (const int step : it->path)
        path << QString::number(step);
    return QStringLiteral("sim:%1:%2:%3:%4:%5").arg(it->pid).arg(int(it->kind)).arg(it->window).arg(it->tab, path.join(u'.'));
}

std::expected<SimulatedAccessibility::Key, AccessibilityError> SimulatedAccessibility::resolve(const AccessibilityElement& element) const
{
    if (!isProcessTrusted())
        return std::unexpected(AccessibilityError::ApiDisabled);
    const auto it = m_keys.constFind(element.token);
    if (element.isNull() || it == m_keys.cend())
        return std::unexpected(AccessibilityError::IllegalArgument);
    if (!exists(*it))
        return std::unexpected(AccessibilityError::InvalidElement);
    if (it->kind != Kind::SystemWide && !answersInTime(*m_desktop.runningApplication(it->pid), element))
        return std::unexpected(AccessibilityError::CannotComplete);
    return *it;
}

Duration SimulatedAccessibility::effectiveTimeout(const AccessibilityElement& element) const
{
    // A time-out of 0 means the global one, as on the system-wide element.
    if (const auto own = m_timeouts.constFind(element.token); own != m_timeouts.cend() && own->count() > 0)
        return *own;
    const AccessibilityElement systemWide = this->element(Key{Kind::SystemWide, 0, 0, {}, {}});
    if (const auto global = m_timeouts.constFind(systemWide.token); global != m_timeouts.cend() && global->count() > 0)
        return *global;
    return systemMessagingTimeout;
}

bool SimulatedAccessibility::answersInTime(const SimulatedApplication& app, const AccessibilityElement& element) const
{
    if (app.accessibilityResponds && !app.accessibilityAnswerDelay)
        return true;
    const Duration budget = effectiveTimeout(element);
    const bool answers = app.accessibilityResponds && *app.accessibilityAnswerDelay <= budget;
    noteWait(answers ? *app.accessibilityAnswerDelay : budget);
    return answers;
}

void SimulatedAccessibility::noteWait(Duration waited) const
{
    ++m_waits.calls;
    m_waits.total += waited;
    m_waits.longest = std::max(m_waits.longest, waited);
}

SimulatedAccessibility::Waits SimulatedAccessibility::waits() const
{
    const auto guard = m_desktop.lock();
    return m_waits;
}

void SimulatedAccessibility::resetWaits()
{
    const auto guard = m_desktop.lock();
    m_waits = {};
}

QList<AccessibilityElement> SimulatedAccessibility::windowChildren(quint32 number) const
{
    const auto* window = m_desktop.window(number);
    QList<AccessibilityElement> children;
    if (window->hasCloseButton)
        children << element(Key{Kind::CloseButton, window->ownerPid, number, {}, {}});
    const auto* browserWindow = m_desktop.browserWindowFor(number);
    if (browserWindow)
        children << element(Key{Kind::TabGroup, window->ownerPid, number, {}, {}});
    for (int i = 0; exposesElements(window->ownerPid) && i < window->elements.size(); ++i) {
        if (!window->elements[i].isHidden)
            children << element(Key{Kind::Custom, window->ownerPid, number, {}, {i}});
    }
    if (browserWindow)
        children << element(Key{Kind::WebArea, window->ownerPid, number, {}, {}});
    return children;
}

std::expected<AccessibilityValue, AccessibilityError> SimulatedAccessibility::copyAttribute(const AccessibilityElement& element,
                                                                                           const QString& attribute) const
{
    const auto guard = m_desktop.lock();
    const auto key = resolve(element);
    if (!key)
        return std::unexpected(key.error());
    // The reads of every window-list refresh, answered without building the window's whole table.
    if (key->kind == Kind::Window) {
        const auto* window = m_desktop.window(key->window);
        if (attribute == kRole)
            return AccessibilityValue(window->role);
        if (attribute == kSubrole)
            return AccessibilityValue(window->subrole);
        if (attribute == kTitle)
            return AccessibilityValue(window->title);
        if (attribute == kPosition)
            return AccessibilityValue(window->bounds.topLeft());
        if (attribute == kSize)
            return AccessibilityValue(window->bounds.size());
        if (attribute == QLatin1String("AXMinimized"))
            return AccessibilityValue(window->isMinimized);
        if (attribute == QLatin1String("AXFullScreen"))
            return AccessibilityValue(window->isFullscreen);
        if (attribute == QLatin1String("AXWindowNumber")) {
            if (window->exposesWindowNumber)
                return AccessibilityValue(qint64(window->number));
            return std::unexpected(AccessibilityError::AttributeUnsupported);
        }
    }
    const Attributes all = attributes(*key);
    for (const auto& [name, value] : all) {
        if (name == attribute)
            return value;
    }
    // Attributes an element of that kind has while it has no value now.
    if (key->kind == Kind::Application && (attribute == QLatin1String("AXFocusedWindow") || attribute == QLatin1String("AXMainWindow")))
        return std::unexpected(AccessibilityError::NoValue);
    return std::unexpected(AccessibilityError::AttributeUnsupported);
}

std::expected<void, AccessibilityError> SimulatedAccessibility::setAttribute(const AccessibilityElement& element,
                                                                            const QString& attribute,
                                                                            const AccessibilityValue& value)
{
    const auto guard = m_desktop.lock();
    const auto key = resolve(element);
    if (!key)
        return std::unexpected(key.error());
    if (!settableAttributes(*key).contains(attribute))
        return std::unexpected(AccessibilityError::AttributeUnsupported);
    const auto illegal = std::unexpected(AccessibilityError::IllegalArgument);
    if (key->kind == Kind::Application) {
        if (attribute == QLatin1String("AXFocusedWindow")) {
            const auto target = value.toElement();
            if (!target)
                return illegal;
            const auto targetKey = resolve(*target);
            if (!targetKey || targetKey->kind != Kind::Window || targetKey->pid != key->pid)
                return illegal;
            m_desktop.raiseWindow(targetKey->window);
            return {};
        }
        const auto flag = value.toBool();
        if (!flag)
            return illegal;
        if (attribute == QLatin1String("AXManualAccessibility")) {
            m_desktop.mutableRunning(key->pid)->manualAccessibility = *flag;
            return {};
        }
        if (attribute == QLatin1String("AXFrontmost")) {
            if (*flag)
                m_desktop.activate(key->pid, ActivationOption::None);
            return {};
        }
        m_desktop.setHidden(key->pid, *flag);
        return {};
    }
    if (key->kind == Kind::Window) {
        const auto* window = m_desktop.window(key->window);
        if (attribute == kPosition) {
            const auto point = value.toPoint();
            if (!point)
                return illegal;
            m_desktop.moveWindow(key->window, QRectF(*point, window->bounds.size()));
            return {};
        }
        if (attribute == kSize) {
            const auto size = value.toSize();
            if (!size || size->width() < 0 || size->height() < 0)
                return illegal;
            m_desktop.moveWindow(key->window, QRectF(window->bounds.topLeft(), *size));
            return {};
        }
        const auto flag = value.toBool();
        if (!flag)
            return illegal;
        if (attribute == QLatin1String("AXMinimized")) {
            m_desktop.setWindowMinimized(key->window, *flag);
        } else if (attribute == QLatin1String("AXFullScreen")) {
            m_desktop.mutableWindow(key->window)->isFullscreen = *flag;
            m_desktop.windowListChanged();
        } else if (*flag) { // AXMain, AXFocused
            m_desktop.raiseWindow(key->window);
        }
        return {};
    }
    // A tab button: setting its value true selects it.
    const auto flag = value.toBool();
    if (!flag)
        return illegal;
    if (*flag && !m_desktop.browserBehavior().traits(key->pid).ignoresTabValue)
        m_desktop.selectTab(key->pid, key->tab);
    return {};
}

std::expected<QStringList, AccessibilityError> SimulatedAccessibility::actionNames(const AccessibilityElement& element) const
{
    const auto guard = m_desktop.lock();
    const auto key = resolve(element);
    if (!key)
        return std::unexpected(key.error());
    return actions(*key);
}

std::expected<void, AccessibilityError> SimulatedAccessibility::performAction(const AccessibilityElement& element,
                                                                             const QString& action)
{
    const auto guard = m_desktop.lock();
    const auto key = resolve(element);
    if (!key)
        return std::unexpected(key.error());
    if (!actions(*key).contains(action))
        return std::unexpected(AccessibilityError::ActionUnsupported);
    switch (key->kind) {
    case Kind::Window:
        // Raising a window on a Space that is not shown switches its display to that Space.
        if (const auto* window = m_desktop.window(key->window); window && !m_desktop.isOnCurrentSpace(*window)) {
            const quint64 space = window->space;
            for (const auto& display : m_desktop.state().displays)
                if (std::any_of(display.spaces.cbegin(), display.spaces.cend(), [&](const Space& s) { return s.id == space; }))
                    m_desktop.switchSpace(display.display.id, space);
        }
        m_desktop.raiseWindow(key->window);
        return {};
    case Kind::CloseButton:
        if (m_desktop.window(key->window)->closeButtonCloses)
            m_desktop.closeWindow(key->window);
        return {};
    case Kind::Tab:
        if (action == QLatin1String("AXShowMenu")) {
            m_desktop.tabStrip().showTabMenu(key->pid, key->tab);
            return {};
        }
        if (!m_desktop.browserBehavior().traits(key->pid).ignoresTabPress)
            m_desktop.selectTab(key->pid, key->tab);
        return {};
    case Kind::TabCloseButton:
        if (!m_desktop.browserBehavior().traits(key->pid).ignoresTabCloseButtons)
            m_desktop.closeTab(key->pid, key->tab);
        return {};
    case Kind::ContextMenuItem:
        return performContextMenuAction(*key, action);
    case Kind::MenuBarItem:
    case Kind::MenuItem: {
        const auto* app = m_desktop.runningApplication(key->pid);
        const auto* item = menuItem(*app, key->path);
        if (action == QLatin1String("AXCancel"))
            return {};
        if (!item->isEnabled)
            return std::unexpected(AccessibilityError::CannotComplete);
        if (item->items.isEmpty()) { // a command; a submenu merely opens
            const QStringList titles = menuTitlePath(*app, key->path);
            const QString command = item->identifier; // the menu may change while its effect runs
            m_desktop.performPressEffect(key->pid, SimulatedPressEffect(item->pressEffect));
            Q_EMIT m_desktop.menuItemPressed(key->pid, titles);
            // An item the desktop has no command for may still be one of a browser's tab commands.
            if (!m_desktop.performMenuCommand(key->pid, command))
                m_desktop.browserBehavior().performMenuItem(key->pid, titles);
        }
        return {};
    }
    case Kind::Custom: {
        const auto* custom = customElement(key->window, key->path);
        if (!custom->isEnabled)
            return std::unexpected(AccessibilityError::CannotComplete);
        const QString name = custom->identifier.isEmpty() ? custom->title : custom->identifier;
        if (action == kPress)
            m_desktop.pressElement(key->window, key->path); // may change the tree: custom is stale after it
        Q_EMIT m_desktop.elementActionPerformed(key->pid, name, action);
        return {};
    }
    default:
        return std::unexpected(AccessibilityError::ActionUnsupported);
    }
}

std::expected<void, AccessibilityError> SimulatedAccessibility::setMessagingTimeout(const AccessibilityElement& element,
                                                                                   Duration timeout)
{
    const auto guard = m_desktop.lock();
    if (timeout.count() < 0)
        return std::unexpected(AccessibilityError::IllegalArgument);
    if (!m_keys.contains(element.token))
        return std::unexpected(AccessibilityError::IllegalArgument);
    m_timeouts.insert(element.token, timeout);
    return {};
}

std::optional<Duration> SimulatedAccessibility::messagingTimeout(const AccessibilityElement& element) const
{
    const auto guard = m_desktop.lock();
    if (const auto it = m_timeouts.constFind(element.token); it != m_timeouts.cend())
        return *it;
    return std::nullopt;
}

std::optional<std::expected<quint32, AccessibilityError>> SimulatedAccessibility::windowNumber(const AccessibilityElement& window) const
{
    const auto guard = m_desktop.lock();
    if (!m_desktop.state().windowNumberLookupAvailable)
        return std::nullopt;
    const auto key = resolve(window);
    if (!key)
        return std::unexpected(key.error());
    if (key->kind != Kind::Window)
        return std::unexpected(AccessibilityError::IllegalArgument);
    return key->window;
}

std::optional<AccessibilityElement> SimulatedAccessibility::remoteWindowElement(qint32 pid, quint32 windowNumber,
                                                                                Duration budget) const
{
    const auto guard = m_desktop.lock();
    const auto* window = m_desktop.window(windowNumber);
    if (!isProcessTrusted() || !window || window->ownerPid != pid || budget.count() <= 0)
        return std::nullopt;
    const auto* app = m_desktop.runningApplication(pid);
    if (!app)
        return std::nullopt;
    // The search asks the application within the budget it is given.
    if (!app->accessibilityResponds || app->accessibilityAnswerDelay) {
        const bool answers = app->accessibilityResponds && *app->accessibilityAnswerDelay <= budget;
        noteWait(answers ? *app->accessibilityAnswerDelay : budget);
        if (!answers)
            return std::nullopt;
    }
    return windowElement(windowNumber);
}

quint64 SimulatedAccessibility::remoteElementID(quint32 windowNumber)
{
    // 37 is odd, so numbers below 8192 map to distinct identifiers.
    return (quint64(windowNumber) * 37U) % 8192U;
}

std::optional<AccessibilityElement> SimulatedAccessibility::elementForRemoteToken(const QByteArray& token) const
{
    const auto parts = AccessibilityRemoteToken::parse(token);
    if (!parts)
        return std::nullopt;
    const auto guard = m_desktop.lock();
    if (!isProcessTrusted() || !m_desktop.runningApplication(parts->pid))
        return std::nullopt;
    for (const auto& window : m_desktop.state().windows) {
        if (window.ownerPid == parts->pid && remoteElementID(window.number) == parts->elementID)
            return element(Key{Kind::Window, window.ownerPid, window.number, {}, {}});
    }
    return std::nullopt;
}

std::expected<std::unique_ptr<AccessibilityObserver>, AccessibilityError> SimulatedAccessibility::createObserver(qint32 pid)
{
    const auto guard = m_desktop.lock();
    if (!isProcessTrusted())
        return std::unexpected(AccessibilityError::ApiDisabled);
    if (!m_desktop.runningApplication(pid))
        return std::unexpected(AccessibilityError::IllegalArgument);
    ++m_createdObservers[pid];
    return std::make_unique<SimulatedAccessibilityObserver>(*this, pid);
}

void SimulatedAccessibility::post(const AccessibilityElement& element, const QString& notification)
{
    const auto guard = m_desktop.lock();
    const auto application = applicationElement(element.pid);
    const auto observers = m_observers; // an observer may go away while notified
    for (const auto& observer : observers) {
        if (observer && observer->pid() == element.pid)
            observer->deliver(element, application, notification);
    }
}

} // namespace quaymark::platform

namespace quaymark::platform {

std::expected<AccessibilityElement, AccessibilityError> SimulatedAccessibility::elementAtPosition(
    const AccessibilityElement& application, QPointF point) const
{
    const auto guard = m_desktop.lock();
    const auto key = resolve(application);
    if (!key)
        return std::unexpected(key.error());
    if (key->kind != Kind::Application)
        return std::unexpected(AccessibilityError::IllegalArgument);
    // The windows are kept front to back.
    for (const auto& window : m_desktop.state().windows) {
        if (window.ownerPid != key->pid || !m_desktop.isWindowOnScreen(window) || !m_desktop.isOnCurrentSpace(window)
            || !window.bounds.contains(point))
            continue;
        if (const auto* browserWindow = m_desktop.browserWindowFor(window.number)) {
            SimulatedTabStripActions& strip = m_desktop.tabStrip();
            if (strip.pageArea(window).contains(point))
                return element(Key{Kind::WebArea, window.ownerPid, window.number, {}, {}});
            for (int i = 0; i < browserWindow->tabs.size(); ++i) {
                if (strip.tabFrame(window, i).contains(point))
                    return tabElement(window.ownerPid, browserWindow->tabs[i].id);
            }
        }
        return windowElement(window.number);
    }
    return std::unexpected(AccessibilityError::NoValue);
}

} // namespace quaymark::platform
