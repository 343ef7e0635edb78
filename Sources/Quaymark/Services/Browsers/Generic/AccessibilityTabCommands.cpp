// The commands on a tab or window of a browser read through accessibility: close, duplicate, new
// tab, private window, address, restore and close of a window.

#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Workspace/KeyEvents.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Accessibility/AccessibilityWindowMatchingPolicy.hpp"
#include "Services/Browsers/Chromium/ScriptableChromiumTabIdentityService.hpp"
#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"

#include <QUrl>

#include <algorithm>

namespace quaymark {

using platform::AccessibilityElement;
using platform::AccessibilityValue;

namespace {
using quaymark::platform::ax::kWindows;
using quaymark::platform::ax::kChildren;
using quaymark::platform::ax::kRole;
using quaymark::platform::ax::kSubrole;
using quaymark::platform::ax::kTitle;
using quaymark::platform::ax::kPress;
using quaymark::platform::ax::kRaise;
using quaymark::platform::ax::kCloseButton;
using quaymark::platform::ax::kButton;
using quaymark::platform::ax::kValue;
const QString kFirefox = QStringLiteral("org.mozilla.firefox");
} // namespace

const QSet<QString>& AccessibilityTabsService::newTabToRightMenuTitles()
{
    static const QSet<QString> titles{QStringLiteral("在右侧新建标签页"), QStringLiteral("在右侧新增标签页"),
                                      QStringLiteral("New Tab to Right")};
    return titles;
}

const QSet<QString>& AccessibilityTabsService::duplicateMenuTitles()
{
    static const QSet<QString> titles{QStringLiteral("复制标签页"), QStringLiteral("复制标签"),
                                      QStringLiteral("复制选定标签页"), QStringLiteral("复制所选标签页"),
                                      QStringLiteral("Duplicate Tab"), QStringLiteral("Duplicate Selected Tab"),
                                      QStringLiteral("Duplicate Selected Tabs")};
    return titles;
}

// --- helpers ---------------------------------------------------------------------------------------

std::optional<AccessibilityTabsService::IndexedTab> AccessibilityTabsService::matchingCloseTab(const GenericTabInfo& tab,
                                                                                               const QList<IndexedTab>& tabs)
{
    return matchingCommandTab(tab, tabs);
}

std::optional<AccessibilityTabsService::CloseTarget>
AccessibilityTabsService::matchingCloseTarget(const GenericTabInfo& tab, const QList<Element>& windows) const
{
    if (const auto window = matchingBrowserWindow(tab.ownerPID, tab.windowID, windows)) {
        const auto tabs = indexedTabs(*window, 1);
        if (tabs && matchingCloseTab(tab, *tabs))
            return CloseTarget{*window, *tabs};
    }
    // The window as the tab remembers it (its number, frame and the tab's title as window title).
    std::vector<AccessibilityWindowMatchCandidate> candidates;
    for (qsizetype i = 0; i < windows.size(); ++i)
        candidates.push_back(matchCandidate(windows[i], static_cast<int>(i)));
    const auto matches = AccessibilityWindowMatchingPolicy::match(candidates, {{tab.windowID, tab.windowFrame, tab.title}});
    const auto it = matches.constFind(tab.windowID);
    if (it == matches.cend() || *it < 0 || *it >= windows.size())
        return std::nullopt;
    const auto tabs = indexedTabs(windows[*it], 1);
    if (tabs && matchingCloseTab(tab, *tabs))
        return CloseTarget{windows[*it], *tabs};
    return std::nullopt;
}

AccessibilityTabCloseResult AccessibilityTabsService::closeResult(const GenericTabInfo& tab, int previousCount,
                                                                  const Element& window) const
{
    if (waitForTabCountBelow(previousCount, window))
        return AccessibilityTabCloseResult::closedTab;
    const auto system = currentSystemWindows(tab.ownerPID);
    if (std::none_of(system.cbegin(), system.cend(), [&](const SystemWindowIdentity& w) { return w.id == tab.windowID; }))
        return AccessibilityTabCloseResult::closedTab;
    const auto tabs = indexedTabs(window, 1);
    if (!tabs)
        return AccessibilityTabCloseResult::unconfirmed;
    // The tab's own element tells whether it is still there, whatever took its place.
    if (const auto match = matchingElementTab(tab, *tabs).first; match != ElementMatch::unknown)
        return match == ElementMatch::found ? AccessibilityTabCloseResult::notClosed : AccessibilityTabCloseResult::unconfirmed;
    return matchingTab(tab.index, tab.title, *tabs) ? AccessibilityTabCloseResult::notClosed
                                                    : AccessibilityTabCloseResult::unconfirmed;
}

bool AccessibilityTabsService::isCloseButtonLabel(const QString& label)
{
    const QString text = label.trimmed().toLower();
    return text == QLatin1String("close") || text == QLatin1String("close tab") || text.contains(QStringLiteral("关闭"))
        || text.contains(QStringLiteral("關閉"));
}

std::optional<AccessibilityElement> AccessibilityTabsService::closeButton(const Element& tab) const
{
    auto& ax = *m_deps.accessibility;
    if (const auto value = ax.copyAttribute(tab, kCloseButton)) {
        if (const auto element = value->toElement())
            return element;
    }
    QList<Element> stack = elementsAttribute(kChildren, tab);
    for (int examined = 0; !stack.isEmpty() && examined < closeButtonSearchLimit; ++examined) {
        const Element element = stack.takeLast();
        ax.setMessagingTimeout(element, messagingTimeout);
        if (stringAttribute(kRole, element) == kButton) {
            for (const QString& name : {kTitle, QStringLiteral("AXDescription"), QStringLiteral("AXHelp")}) {
                if (const auto label = stringAttribute(name, element); label && isCloseButtonLabel(*label))
                    return element;
            }
        }
        stack.append(elementsAttribute(kChildren, element));
    }
    return std::nullopt;
}

std::optional<AccessibilityElement> AccessibilityTabsService::windowCloseButton(const Element& window) const
{
    auto& ax = *m_deps.accessibility;
    if (const auto value = ax.copyAttribute(window, kCloseButton)) {
        if (const auto element = value->toElement())
            return element;
    }
    std::vector<std::pair<Element, int>> stack;
    for (const Element& child : elementsAttribute(kChildren, window))
        stack.emplace_back(child, 1);
    QSet<Element> visited;
    while (!stack.empty()) {
        const auto [element, depth] = stack.back();
        stack.pop_back();
        if (visited.size() >= windowCloseButtonSearchLimit)
            return std::nullopt;
        if (visited.contains(element))
            continue;
        visited.insert(element);
        ax.setMessagingTimeout(element, messagingTimeout);
        if (stringAttribute(kRole, element) == kButton && stringAttribute(kSubrole, element) == kCloseButton)
            return element;
        if (depth <= windowCloseButtonSearchDepth) {
            for (const Element& child : elementsAttribute(kChildren, element))
                stack.emplace_back(child, depth + 1);
        }
    }
    return std::nullopt;
}

bool AccessibilityTabsService::hasAttachedSheet(const Element& window) const
{
    const auto children = elementsAttribute(kChildren, window);
    return std::any_of(children.cbegin(), children.cend(),
                       [&](const Element& child) { return stringAttribute(kRole, child) == QLatin1String("AXSheet"); });
}

bool AccessibilityTabsService::performBrowserMenuAction(qint32 ownerPID, const QSet<QString>& titles) const
{
    auto& ax = *m_deps.accessibility;
    const Element app = applicationElement(ownerPID);
    const auto menuBar = ax.copyAttribute(app, QStringLiteral("AXMenuBar"));
    const auto bar = menuBar ? menuBar->toElement() : std::nullopt;
    if (!bar)
        return false;
    QList<Element> stack = elementsAttribute(kChildren, *bar);
    for (int examined = 0; !stack.isEmpty() && examined < menuSearchLimit; ++examined) {
        const Element element = stack.takeLast();
        ax.setMessagingTimeout(element, messagingTimeout);
        if (const auto title = stringAttribute(kTitle, element); title && titles.contains(*title)) {
            if (ax.performAction(element, kPress))
                return true;
        }
        stack.append(elementsAttribute(kChildren, element));
    }
    return false;
}

bool AccessibilityTabsService::waitForWindowCountBelow(int count, const Element& appElement) const
{
    return waitUntil(windowCountTimeout, [&] { return elementsAttribute(kWindows, appElement).size() < count; });
}

bool AccessibilityTabsService::waitForWindowCountAbove(int count, const Element& appElement) const
{
    return waitUntil(windowCountTimeout, [&] { return elementsAttribute(kWindows, appElement).size() > count; });
}

bool AccessibilityTabsService::confirmKeyboardFocus(const SelectedTab& selected) const
{
    return waitForBrowserKeyboardFocus(selected.tab.index, selected.window, selected.application, keyboardFocusTimeout);
}

std::optional<int> AccessibilityTabsService::tabCountWithKeyboardFocus(const SelectedTab& selected) const
{
    const auto buttons = tabElements(selected.window, 1);
    if (!buttons || !confirmKeyboardFocus(selected))
        return std::nullopt;
    return static_cast<int>(buttons->size());
}

// --- closing a tab ---------------------------------------------------------------------------------

AccessibilityTabCloseResult AccessibilityTabsService::closeUsingAccessibility(const GenericTabInfo& tab) const
{
    auto& ax = *m_deps.accessibility;
    if (!ax.isProcessTrusted())
        return AccessibilityTabCloseResult::failed;
    const Element app = applicationElement(tab.ownerPID);
    // The tab and its strip as the browser answers them whole: a browser that stalls (busy,
    // swapping) is waited for, and a read it cut short is no strip.
    std::optional<CloseTarget> target;
    std::optional<IndexedTab> found;
    std::optional<QList<Element>> buttons;
    const bool answered = readAnswered(tab.ownerPID, [&] {
        target = matchingCloseTarget(tab, elementsAttribute(kWindows, app));
        found = target ? matchingCloseTab(tab, target->tabs) : std::nullopt;
        buttons = target ? tabElements(target->window, 1) : std::nullopt;
    });
    if (!target || !found)
        return answered ? AccessibilityTabCloseResult::notClosed : AccessibilityTabCloseResult::unanswered;

    const int count = buttons ? static_cast<int>(buttons->size()) : static_cast<int>(target->tabs.size());
    if (count <= 1) {
        const auto button = windowCloseButton(target->window);
        return button && ax.performAction(*button, kPress) ? AccessibilityTabCloseResult::closedWindow
                                                           : AccessibilityTabCloseResult::notClosed;
    }
    std::optional<Element> button;
    (void)readAnswered(tab.ownerPID, [&] { button = closeButton(found->element); });
    if (button) {
        // A press the browser did not answer in time may still come: its effect is waited for as
        // a press's is, and no key goes out unless the tab is seen to stay.
        const auto pressed = ax.performAction(*button, kPress);
        if (pressed || pressed.error() == platform::AccessibilityError::CannotComplete) {
            // A narrow tab's button may be in the tree and hidden: it takes the press and the tab
            // stays. The close key then, on the tab as it is read again below.
            const auto result = closeResult(tab, count, target->window);
            if (result != AccessibilityTabCloseResult::notClosed)
                return result;
        }
    }
    // Command-W closes the selected tab of the browser's key window, once that window has the
    // keyboard focus: a tab in the background (no close button of its own in the tree, as a
    // narrow tab has none) is selected first, and the selection given back after.
    const auto selected = std::find_if(target->tabs.cbegin(), target->tabs.cend(), [](const IndexedTab& t) { return t.isSelected; });
    const std::optional<IndexedTab> before = found->isSelected || selected == target->tabs.cend() ? std::nullopt : std::optional(*selected);
    const auto failed = [&](AccessibilityTabCloseResult result) {
        if (before)
            giveSelectionBack(*before, std::nullopt, target->window);
        return result;
    };
    focusAndRaise(target->window, app);
    if (!found->isSelected) {
        (void)ax.performAction(found->element, kPress);
        if (!waitForSelectedTab(found->index, target->window, selectionTimeout) && !selectByValue(*found, target->window))
            return failed(AccessibilityTabCloseResult::notSelected);
    }
    if (!waitForBrowserKeyboardFocus(found->index, target->window, app, keyboardFocusTimeout))
        return failed(AccessibilityTabCloseResult::noKeyboardFocus);
    // The key closes whatever tab is selected: only the one asked for, read again just before.
    bool alone = false;
    (void)readAnswered(tab.ownerPID, [&] { alone = isOnlySelected(tab, *found, target->tabs, target->window); });
    if (!alone)
        return failed(AccessibilityTabCloseResult::notSelected);
    const AccessibilityTabCloseResult result =
        postCommandW(tab.ownerPID) ? closeResult(tab, count, target->window) : AccessibilityTabCloseResult::notClosed;
    if (before)
        giveSelectionBack(*before, result == AccessibilityTabCloseResult::closedTab ? std::optional(found->index) : std::nullopt,
                          target->window);
    return result;
}

bool AccessibilityTabsService::isOnlySelected(const GenericTabInfo& tab, const IndexedTab& found, const QList<IndexedTab>& before,
                                              const Element& window) const
{
    const auto tabs = indexedTabs(window, 1);
    if (!tabs)
        return false;
    const auto again = matchingCommandTab(tab, *tabs);
    if (!again || !again->isSelected || again->index != found.index || again->identity != found.identity)
        return false;
    // A tree may keep another tab marked selected that is not (Firefox after pages opened at
    // once): no tab besides this one came to read selected, and where this one was not selected
    // before, a tab that was no longer reads so (the selection moved).
    const auto same = [](const IndexedTab& a, const IndexedTab& b) {
        return a.identity.isEmpty() || b.identity.isEmpty() ? a.index == b.index && a.title == b.title : a.identity == b.identity;
    };
    const auto wasSelected = [&](const IndexedTab& t) {
        return std::any_of(before.cbegin(), before.cend(), [&](const IndexedTab& b) { return b.isSelected && same(b, t); });
    };
    const auto isSelectedNow = [&](const IndexedTab& b) {
        return std::any_of(tabs->cbegin(), tabs->cend(), [&](const IndexedTab& t) { return t.isSelected && same(b, t); });
    };
    if (std::any_of(tabs->cbegin(), tabs->cend(), [&](const IndexedTab& t) { return t.isSelected && !same(t, *again) && !wasSelected(t); }))
        return false;
    return found.isSelected
        || std::any_of(before.cbegin(), before.cend(), [&](const IndexedTab& b) { return b.isSelected && !same(b, found) && !isSelectedNow(b); });
}

void AccessibilityTabsService::giveSelectionBack(const IndexedTab& before, std::optional<int> closedIndex, const Element& window) const
{
    std::optional<QList<IndexedTab>> tabs;
    (void)readAnswered(window.pid, [&] { tabs = indexedTabs(window, 1); });
    if (!tabs)
        return;
    // By its lasting name; else by its place (one less past a closed tab) and title.
    const auto named = before.identity.isEmpty() ? tabs->cend() : std::find_if(tabs->cbegin(), tabs->cend(), [&](const IndexedTab& t) {
        return t.identity == before.identity;
    });
    const int place = closedIndex && before.index > *closedIndex ? before.index - 1 : before.index;
    const auto again = named != tabs->cend() ? std::optional(*named) : matchingTab(place, before.title, *tabs);
    if (!again || again->isSelected)
        return;
    auto& ax = *m_deps.accessibility;
    (void)ax.performAction(again->element, kPress);
    if (!waitForSelectedTab(again->index, window, selectionTimeout))
        (void)selectByValue(*again, window);
}

std::optional<QString> AccessibilityTabsService::chromiumStableTabID(const GenericTabInfo& tab,
                                                                     const ScriptableChromiumTabIdentityService& scripts) const
{
    const QString bundleIdentifier = tab.bundleIdentifier.value_or(QString());
    const auto listing = scripts.windowListingRequest(bundleIdentifier);
    if (!listing)
        return std::nullopt;
    const auto output = scripts.runJavaScript(*listing);
    const auto windows = output ? ScriptableChromiumTabIdentityService::decodeWindows(*output) : std::nullopt;
    if (!windows)
        return std::nullopt;
    return ScriptableChromiumTabIdentityService::stableTabID(tab, *windows);
}

bool AccessibilityTabsService::runChromiumTabScript(const GenericTabInfo& tab, bool duplicates) const
{
    const QString bundleIdentifier = tab.bundleIdentifier.value_or(QString());
    if (bundleIdentifier.isEmpty() || !m_deps.scriptRunner)
        return false;
    const ScriptableChromiumTabIdentityService scripts(m_deps.scriptRunner, m_deps.scriptTimeout);
    const auto stableID = chromiumStableTabID(tab, scripts);
    if (!stableID)
        return false;
    const auto request = duplicates ? scripts.duplicateRequest(bundleIdentifier, *stableID)
                                    : scripts.closeRequest(bundleIdentifier, *stableID);
    if (!request)
        return false;
    const auto output = scripts.runJavaScript(*request);
    return output && output->trimmed() == QLatin1String("1");
}

bool AccessibilityTabsService::closeUsingAutomation(const GenericTabInfo& tab) const
{
    std::optional<QUrl> bundleURL;
    if (m_deps.workspace) {
        if (const auto app = m_deps.workspace->application(tab.ownerPID); app && !app->bundlePath.isEmpty())
            bundleURL = QUrl::fromLocalFile(app->bundlePath);
    }
    const auto capability = VerticalRunningAppPolicy::browserTabMoveCapability(tab.bundleIdentifier, bundleURL);
    if (!capability)
        return false;
    switch (*capability) {
    case BrowserTabMoveCapability::safari:
        return m_deps.safariTabCloser && m_deps.safariTabCloser->close(tab);
    case BrowserTabMoveCapability::chromium:
        return runChromiumTabScript(tab, false);
    }
    return false;
}

bool AccessibilityTabsService::duplicateUsingAutomation(const GenericTabInfo& tab) const
{
    return runChromiumTabScript(tab, true);
}

// --- opening tabs and windows ------------------------------------------------------------------------

bool AccessibilityTabsService::newTab(const GenericTabInfo& after) const
{
    const auto selected = selectForCommand(after);
    const auto count = selected ? tabCountWithKeyboardFocus(*selected) : std::nullopt;
    if (!count)
        return false;
    if (performBrowserMenuAction(after.ownerPID, newTabToRightMenuTitles()))
        return waitForTabCountAbove(*count, selected->window);
    return postCommand(platform::VirtualKey::T, after.ownerPID) && waitForTabCountAbove(*count, selected->window);
}

bool AccessibilityTabsService::duplicate(const GenericTabInfo& tab) const
{
    const auto selected = selectForCommand(tab);
    const auto count = selected ? tabCountWithKeyboardFocus(*selected) : std::nullopt;
    if (!count)
        return false;
    if (performBrowserMenuAction(tab.ownerPID, duplicateMenuTitles()))
        return waitForTabCountAbove(*count, selected->window);

    // No menu item: a new tab with the page's address typed into it.
    std::optional<QString> address;
    const Element app = applicationElement(tab.ownerPID);
    if (const auto window = matchingBrowserWindow(tab.ownerPID, tab.windowID, elementsAttribute(kWindows, app)))
        address = shownPageURL(selected->tab.title, *window);
    if (!address)
        address = tab.url;
    if (!address || address->isEmpty())
        return false;
    if (!postCommand(platform::VirtualKey::T, tab.ownerPID) || !waitForTabCountAbove(*count, selected->window))
        return false;
    return navigate(*address, tab.ownerPID);
}

bool AccessibilityTabsService::openInPrivateWindow(const GenericTabInfo& tab) const
{
    const auto selected = selectForCommand(tab);
    if (!selected)
        return false;
    std::optional<QString> address = shownPageURL(selected->tab.title, selected->window);
    if (!address)
        address = tab.url;
    if (!address || address->isEmpty())
        return false;
    const Element app = applicationElement(tab.ownerPID);
    const int count = static_cast<int>(elementsAttribute(kWindows, app).size());
    if (!confirmKeyboardFocus(*selected))
        return false;
    const quint16 key = tab.bundleIdentifier == kFirefox ? platform::VirtualKey::P : platform::VirtualKey::N;
    if (!postShortcut(key, commandShiftFlags, tab.ownerPID) || !waitForWindowCountAbove(count, app))
        return false;
    return navigate(*address, tab.ownerPID);
}

std::optional<QString> AccessibilityTabsService::webURL(const GenericTabInfo& tab) const
{
    // The page shown before the selection: right after it the window may still show that one, of
    // the same title where tabs share one.
    std::optional<QString> before;
    bool wasSelected = false;
    if (m_deps.accessibility && m_deps.accessibility->isProcessTrusted()) {
        const Element app = applicationElement(tab.ownerPID);
        if (const auto window = matchingBrowserWindow(tab.ownerPID, tab.windowID, elementsAttribute(kWindows, app))) {
            if (const auto tabs = indexedTabs(*window, 1)) {
                const auto shown = std::find_if(tabs->cbegin(), tabs->cend(), [](const IndexedTab& t) { return t.isSelected; });
                const auto target = matchingCommandTab(tab, *tabs);
                wasSelected = target && target->isSelected;
                if (shown != tabs->cend() && !wasSelected)
                    before = shownPageURL(shown->title, *window);
            }
        }
    }
    const auto selected = selectForCommand(tab);
    if (!selected)
        return std::nullopt;
    if (wasSelected || !before)
        return shownPageURL(selected->tab.title, selected->window);
    // The selected tab's own page: another address than the one shown before, once it is shown.
    std::optional<QString> page;
    if (waitUntil(selectedPageTimeout, [&] {
            page = shownPageURL(selected->tab.title, selected->window);
            return page && page != before;
        }))
        return page;
    // The page did not come in time (or two tabs share one address): no answer rather than the
    // page of the tab shown before.
    return std::nullopt;
}

// --- windows ---------------------------------------------------------------------------------------

AccessibilityWindowRestoreResult AccessibilityTabsService::restore(const WindowInfo& window) const
{
    auto& ax = *m_deps.accessibility;
    if (!ax.isProcessTrusted())
        return AccessibilityWindowRestoreResult::failed;
    const auto system = currentSystemWindows(window.ownerPID);
    if (std::none_of(system.cbegin(), system.cend(), [&](const SystemWindowIdentity& w) { return w.id == window.id; }))
        return AccessibilityWindowRestoreResult::windowGone;
    const Element app = applicationElement(window.ownerPID);
    auto element = matchingBrowserWindow(window.ownerPID, window.id, elementsAttribute(kWindows, app));
    // A window on a Space that is not shown is missing from the application's list.
    if (!element)
        element = ax.remoteWindowElement(window.ownerPID, window.id, remoteWindowBudget);
    if (!element)
        return AccessibilityWindowRestoreResult::failed;
    (void)ax.setAttribute(*element, QStringLiteral("AXMinimized"), AccessibilityValue(false));
    (void)ax.setAttribute(app, QStringLiteral("AXFrontmost"), AccessibilityValue(true));
    (void)ax.setAttribute(*element, QStringLiteral("AXMain"), AccessibilityValue(true));
    (void)ax.setAttribute(*element, QStringLiteral("AXFocused"), AccessibilityValue(true));
    const bool raised = ax.performAction(*element, kRaise).has_value();
    (void)ax.setAttribute(app, QStringLiteral("AXFocusedWindow"), AccessibilityValue(*element));
    return raised ? AccessibilityWindowRestoreResult::restored : AccessibilityWindowRestoreResult::failed;
}

bool AccessibilityTabsService::close(const WindowInfo& window) const
{
    auto& ax = *m_deps.accessibility;
    if (!ax.isProcessTrusted())
        return false;
    const Element app = applicationElement(window.ownerPID);
    const auto windows = elementsAttribute(kWindows, app);
    const int count = static_cast<int>(windows.size());
    const auto element = matchingBrowserWindow(window.ownerPID, window.id, windows);
    if (!element)
        return false;
    if (const auto button = windowCloseButton(*element); button && ax.performAction(*button, kPress)) {
        if (waitForWindowCountBelow(count, app))
            return true;
    }
    // A window that asks before closing (a sheet is attached) is left to the user: Command-W
    // would not close it and could act on the sheet.
    if (hasAttachedSheet(*element))
        return false;
    focusAndRaise(*element, app);
    // Command-W to the browser process, once its window has the keyboard focus.
    if (!waitForBrowserKeyboardFocus(std::nullopt, *element, app, keyboardFocusTimeout))
        return false;
    return postCommandW(window.ownerPID) && waitForWindowCountBelow(count, app);
}

} // namespace quaymark
