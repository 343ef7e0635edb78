#include "Simulated/Browsers/SimulatedBrowserBehavior.hpp"

#include "Simulated/SimulatedDesktop.hpp"

#include <QSet>
#include <QUrl>

namespace quaymark::platform {

namespace {

constexpr quint64 modifierMask = static_cast<quint64>(KeyModifier::Shift) | static_cast<quint64>(KeyModifier::Control)
    | static_cast<quint64>(KeyModifier::Option) | static_cast<quint64>(KeyModifier::Command);
constexpr quint64 commandShift = commandFlag | static_cast<quint64>(KeyModifier::Shift);

const QSet<QString>& newTabToRightTitles()
{
    static const QSet<QString> titles{QStringLiteral("在右侧新建标签页"), QStringLiteral("在右侧新增标签页"),
                                      QStringLiteral("New Tab to Right")};
    return titles;
}

const QSet<QString>& duplicateTitles()
{
    static const QSet<QString> titles{QStringLiteral("复制标签页"), QStringLiteral("复制标签"),
                                      QStringLiteral("复制选定标签页"), QStringLiteral("复制所选标签页"),
                                      QStringLiteral("Duplicate Tab"), QStringLiteral("Duplicate Selected Tab"),
                                      QStringLiteral("Duplicate Selected Tabs")};
    return titles;
}

// The address as the browser's address field completes it.
QString completedAddress(const QString& typed)
{
    const QUrl url = QUrl::fromUserInput(typed.trimmed());
    return url.isValid() ? url.toString(QUrl::FullyEncoded) : typed.trimmed();
}

} // namespace

SimulatedBrowserBehavior::SimulatedBrowserBehavior(SimulatedDesktop& desktop) : m_desktop(desktop)
{
    // Menu items are pressed on the thread of the accessibility call, with the desktop locked.
    connect(&desktop, &SimulatedDesktop::menuItemPressed, this, &SimulatedBrowserBehavior::menuItemPressed,
            Qt::DirectConnection);
}

void SimulatedBrowserBehavior::setTraits(qint32 pid, SimulatedBrowserTraits traits)
{
    const auto guard = m_desktop.lock();
    m_traits.insert(pid, traits);
}

SimulatedBrowserTraits SimulatedBrowserBehavior::traits(qint32 pid) const
{
    const auto guard = m_desktop.lock();
    return m_traits.value(pid);
}

void SimulatedBrowserBehavior::reset()
{
    const auto guard = m_desktop.lock();
    m_traits.clear();
    m_addressFields.clear();
}

std::optional<SimulatedBrowserBehavior::AddressField> SimulatedBrowserBehavior::addressField(qint32 pid) const
{
    const auto guard = m_desktop.lock();
    const auto it = m_addressFields.constFind(pid);
    if (it == m_addressFields.cend() || !m_desktop.browserWindowFor(it->window))
        return std::nullopt;
    return *it;
}

bool SimulatedBrowserBehavior::handleKey(qint32 pid, const KeyEvent& event)
{
    const auto guard = m_desktop.lock();
    const auto* app = m_desktop.runningApplication(pid);
    if (!app || app->browserKind == SimulatedBrowserKind::None)
        return false;
    const auto* front = m_desktop.focusedWindow(pid);
    const auto* browserWindow = front ? m_desktop.browserWindowFor(front->number) : nullptr;
    const quint64 modifiers = event.flags & modifierMask;
    const bool opensPrivateWindow = modifiers == commandShift
        && event.virtualKey
            == (app->info.bundleIdentifier == firefoxBundleIdentifier ? VirtualKey::P : VirtualKey::N);
    // With no browser window in front only command-T and a new private window mean anything here.
    if (!browserWindow && !(modifiers == commandFlag && event.virtualKey == VirtualKey::T) && !opensPrivateWindow)
        return false;
    if (!event.isKeyDown)
        return true;

    if (opensPrivateWindow) {
        if (const auto number = openPrivateWindow(pid, front ? front->number : 0))
            m_addressFields.insert(pid, {*number, {}});
        return true;
    }
    if (!event.unicodeText.isEmpty() && modifiers == 0) {
        auto field = m_addressFields.find(pid);
        if (field != m_addressFields.end() && browserWindow && field->window == browserWindow->window)
            field->text = event.unicodeText; // the field's text was selected: typing replaces it
        return true;
    }
    if (modifiers == 0 && event.virtualKey == VirtualKey::Return) {
        const auto field = m_addressFields.constFind(pid);
        if (field != m_addressFields.cend() && browserWindow && field->window == browserWindow->window) {
            const AddressField typed = *field;
            m_addressFields.remove(pid);
            if (!typed.text.trimmed().isEmpty())
                loadAddress(pid, typed);
        }
        return true;
    }
    // Control-Shift-Page Down / Page Up (fn with an arrow key) moves the selected tab one place.
    constexpr quint64 moveTabFlags = static_cast<quint64>(KeyModifier::Control) | static_cast<quint64>(KeyModifier::Shift)
        | static_cast<quint64>(KeyModifier::Function);
    if ((event.flags & moveTabFlags) == moveTabFlags && (event.flags & commandFlag) == 0
        && (event.virtualKey == VirtualKey::DownArrow || event.virtualKey == VirtualKey::UpArrow)) {
        const int selected = browserWindow->activeTabIndex - 1;
        const int to = selected + (event.virtualKey == VirtualKey::DownArrow ? 1 : -1);
        if (selected >= 0 && selected < browserWindow->tabs.size() && to >= 0 && to < browserWindow->tabs.size())
            m_desktop.moveTab(pid, browserWindow->tabs.at(selected).id, browserWindow->window, to);
        return true;
    }
    if (modifiers == commandShift && event.virtualKey == VirtualKey::T) {
        m_desktop.reopenClosedTab(pid);
        return true;
    }
    if (modifiers != commandFlag)
        return true;
    switch (event.virtualKey) {
    case VirtualKey::LeftBracket:
        m_desktop.goBackInTab(pid, browserWindow->tabs.at(browserWindow->activeTabIndex - 1).id);
        return true;
    case VirtualKey::RightBracket:
        m_desktop.goForwardInTab(pid, browserWindow->tabs.at(browserWindow->activeTabIndex - 1).id);
        return true;
    case VirtualKey::T: {
        SimulatedTab tab;
        tab.title = newTabTitle;
        tab.url = newTabURL;
        if (browserWindow) {
            const quint32 number = browserWindow->window;
            if (m_desktop.addTab(number, tab, -1, true))
                m_addressFields.insert(pid, {number, {}});
        } else {
            SimulatedBrowserWindow window;
            window.tabs = {tab};
            if (const auto number = m_desktop.openBrowserWindow(pid, window, QRectF()))
                m_addressFields.insert(pid, {*number, {}});
        }
        return true;
    }
    case VirtualKey::W: {
        m_addressFields.remove(pid);
        const QString selected = browserWindow->tabs.at(browserWindow->activeTabIndex - 1).id;
        m_desktop.closeTab(pid, selected);
        return true;
    }
    case VirtualKey::L:
        m_addressFields.insert(pid, {browserWindow->window, {}});
        return true;
    case VirtualKey::R: // the front tab loads its page again
        m_desktop.setTabLoading(pid, browserWindow->tabs.at(browserWindow->activeTabIndex - 1).id, true);
        return true;
    default:
        return true; // the rest change nothing the desktop shows
    }
}

void SimulatedBrowserBehavior::loadAddress(qint32 pid, const AddressField& field)
{
    const auto* browserWindow = m_desktop.browserWindowFor(field.window);
    if (!browserWindow)
        return;
    const QString address = completedAddress(field.text);
    // The page loads with the title it has wherever else it is open; a new one shows its host.
    QString title = QUrl(address).host();
    if (title.isEmpty())
        title = address;
    if (const auto* app = m_desktop.runningApplication(pid)) {
        for (const auto& window : app->browserWindows) {
            for (const auto& tab : window.tabs) {
                if (tab.url == address)
                    title = tab.title;
            }
        }
    }
    const QString tabId = browserWindow->tabs.at(browserWindow->activeTabIndex - 1).id;
    m_desktop.navigateTab(pid, tabId, title, address);
}

std::optional<quint32> SimulatedBrowserBehavior::openPrivateWindow(qint32 pid, quint32 besideWindow)
{
    SimulatedBrowserWindow window;
    window.mode = QStringLiteral("incognito");
    SimulatedTab tab;
    tab.title = QStringLiteral("New Private Tab");
    tab.url = newTabURL;
    window.tabs = {tab};
    QRectF bounds;
    if (const auto* beside = m_desktop.window(besideWindow))
        bounds = beside->bounds.translated(30, 30);
    return m_desktop.openBrowserWindow(pid, window, bounds);
}

bool SimulatedBrowserBehavior::performMenuItem(qint32 pid, const QStringList& titlePath)
{
    if (titlePath.isEmpty())
        return false;
    const QString& title = titlePath.last();
    std::optional<KeyEvent> key;
    if (title == QLatin1String("Back"))
        key = KeyEvent{VirtualKey::LeftBracket, true, commandFlag, {}};
    else if (title == QLatin1String("Forward"))
        key = KeyEvent{VirtualKey::RightBracket, true, commandFlag, {}};
    else if (title == QLatin1String("Reopen Closed Tab"))
        key = KeyEvent{VirtualKey::T, true, commandShift, {}};
    else if (title == QLatin1String("Close Tab"))
        key = KeyEvent{VirtualKey::W, true, commandFlag, {}};
    return key && handleKey(pid, *key);
}

void SimulatedBrowserBehavior::menuItemPressed(qint32 pid, const QStringList& titlePath)
{
    if (titlePath.isEmpty())
        return;
    const QString& title = titlePath.last();
    const bool newTabToRight = newTabToRightTitles().contains(title);
    const bool duplicate = duplicateTitles().contains(title);
    if (!newTabToRight && !duplicate)
        return;
    const auto guard = m_desktop.lock();
    const auto* front = m_desktop.focusedWindow(pid);
    const auto* browserWindow = front ? m_desktop.browserWindowFor(front->number) : nullptr;
    if (!browserWindow)
        return;
    const int selected = browserWindow->activeTabIndex - 1;
    SimulatedTab tab;
    if (duplicate) {
        tab = browserWindow->tabs.at(selected);
        tab.id.clear();
    } else {
        tab.title = newTabTitle;
        tab.url = newTabURL;
    }
    const quint32 number = browserWindow->window;
    if (m_desktop.addTab(number, tab, selected + 1, true) && newTabToRight)
        m_addressFields.insert(pid, {number, {}});
}

} // namespace quaymark::platform
