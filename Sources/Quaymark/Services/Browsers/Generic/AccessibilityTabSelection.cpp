// Finding a tab again, selecting it, focusing its window and posting key commands to the browser.

#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"

#include "Foundation/Deadline.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Workspace/KeyEvents.hpp"
#include "Services/Browsers/BrowserTabShortcutIdentityPolicy.hpp"

#include <algorithm>

namespace quaymark {

using platform::AccessibilityElement;
using platform::AccessibilityValue;

namespace {
using quaymark::platform::ax::kWindows;
using quaymark::platform::ax::kFrontmost;
using quaymark::platform::ax::kMain;
using quaymark::platform::ax::kFocused;
using quaymark::platform::ax::kFocusedWindow;
using quaymark::platform::ax::kRaise;
using quaymark::platform::ax::kPress;
using quaymark::platform::ax::kValue;
using quaymark::platform::ax::kSelected;
} // namespace

const Clock& AccessibilityTabsService::clock() const
{
    return m_deps.clock ? *m_deps.clock : SystemClock::shared();
}

Sleeper& AccessibilityTabsService::sleeper() const
{
    return m_deps.sleeper ? *m_deps.sleeper : ThreadSleeper::shared();
}

bool AccessibilityTabsService::waitUntil(Duration timeout, const std::function<bool()>& condition) const
{
    return quaymark::waitUntil(clock(), sleeper(), timeout, condition, pollInterval);
}

bool AccessibilityTabsService::waitUntilAnswered(qint32 pid, Duration timeout, const std::function<bool()>& condition) const
{
    const auto& ax = *m_deps.accessibility;
    const Clock& time = clock();
    const Duration start = time.monotonic();
    const Duration limit = timeout + stalledAnswerTimeout;
    Duration unanswered(0);
    while (true) {
        const Duration polled = time.monotonic();
        // Not asked while the browser is held as not answering: its calls would be refused.
        const auto silences = ax.applicationSilences(pid);
        const bool holds = silences && condition();
        const bool answered = silences && ax.applicationSilences(pid) == silences;
        if (holds && answered)
            return true;
        const Duration elapsed = time.monotonic() - start;
        const Duration left = answered ? std::min(timeout - (elapsed - unanswered), limit - elapsed) : limit - elapsed;
        if (left.count() <= 0)
            return false;
        sleeper().sleep(std::min(left, pollInterval));
        if (!answered)
            unanswered += time.monotonic() - polled;
    }
}

bool AccessibilityTabsService::readAnswered(qint32 pid, const std::function<void()>& read) const
{
    return waitUntilAnswered(pid, Duration(0), [&] {
        read();
        return true;
    });
}

AccessibilityElement AccessibilityTabsService::applicationElement(qint32 pid) const
{
    auto& ax = *m_deps.accessibility;
    const Element app = ax.applicationElement(pid);
    ax.setMessagingTimeout(app, messagingTimeout);
    return app;
}

// --- finding a tab again ---------------------------------------------------------------------------

std::optional<AccessibilityTabsService::IndexedTab> AccessibilityTabsService::matchingTab(int index, const QString& title,
                                                                                          const QList<IndexedTab>& tabs)
{
    const auto exact = std::find_if(tabs.cbegin(), tabs.cend(), [&](const IndexedTab& t) {
        return t.index == index && t.title == title;
    });
    if (exact != tabs.cend())
        return *exact;
    std::optional<IndexedTab> byTitle;
    for (const auto& tab : tabs) {
        if (tab.title != title)
            continue;
        if (byTitle)
            return std::nullopt;
        byTitle = tab;
    }
    return byTitle;
}

std::optional<AccessibilityTabsService::IndexedTab>
AccessibilityTabsService::matchingSelectionTab(int index, const QString& title, const QList<IndexedTab>& tabs)
{
    const auto atIndex = std::find_if(tabs.cbegin(), tabs.cend(), [&](const IndexedTab& t) { return t.index == index; });
    if (atIndex != tabs.cend())
        return *atIndex;
    return matchingTab(index, title, tabs);
}

std::optional<AccessibilityTabsService::IndexedTab> AccessibilityTabsService::matchingShortcutTab(const GenericTabInfo& tab,
                                                                                                  const QList<IndexedTab>& tabs)
{
    QList<BrowserTabShortcutIdentityCandidate> candidates;
    candidates.reserve(tabs.size());
    for (const auto& t : tabs)
        candidates.append({t.index, t.title, t.url, t.isSelected});
    const auto index = BrowserTabShortcutIdentityPolicy::matchingIndex(tab.index, tab.title, tab.url, candidates);
    if (!index)
        return std::nullopt;
    const auto found = std::find_if(tabs.cbegin(), tabs.cend(), [&](const IndexedTab& t) { return t.index == *index; });
    return found != tabs.cend() ? std::optional<IndexedTab>(*found) : std::nullopt;
}

std::pair<AccessibilityTabsService::ElementMatch, std::optional<AccessibilityTabsService::IndexedTab>>
AccessibilityTabsService::matchingElementTab(const GenericTabInfo& tab, const QList<IndexedTab>& tabs)
{
    if (tab.element.isEmpty())
        return {ElementMatch::unknown, std::nullopt};
    bool named = false;
    for (const auto& t : tabs) {
        if (t.identity == tab.element)
            return {ElementMatch::found, t};
        named = named || !t.identity.isEmpty();
    }
    return {named ? ElementMatch::gone : ElementMatch::unknown, std::nullopt};
}

std::optional<AccessibilityTabsService::IndexedTab> AccessibilityTabsService::matchingUniqueTab(const GenericTabInfo& tab,
                                                                                                const QList<IndexedTab>& tabs)
{
    if (!tab.url || tab.url->isEmpty())
        return std::nullopt;
    std::optional<IndexedTab> found;
    for (const auto& t : tabs) {
        if (!t.url || *t.url != *tab.url)
            continue;
        if (found)
            return std::nullopt;
        found = t;
    }
    return found;
}

std::optional<AccessibilityTabsService::IndexedTab> AccessibilityTabsService::matchingCommandTab(const GenericTabInfo& tab,
                                                                                                 const QList<IndexedTab>& tabs)
{
    // The tab itself first: its place and title may be another's now.
    if (const auto [match, found] = matchingElementTab(tab, tabs); match != ElementMatch::unknown)
        return match == ElementMatch::found ? found : matchingUniqueTab(tab, tabs);
    if (tab.url && !tab.url->isEmpty()) {
        std::optional<IndexedTab> byURL;
        int count = 0;
        for (const auto& t : tabs) {
            if (t.url && *t.url == *tab.url) {
                ++count;
                byURL = t;
            }
        }
        if (count == 1)
            return byURL;
    }
    return matchingTab(tab.index, tab.title, tabs);
}

// --- selection and focus ---------------------------------------------------------------------------

void AccessibilityTabsService::focusAndRaise(const Element& window, const Element& appElement) const
{
    auto& ax = *m_deps.accessibility;
    (void)ax.setAttribute(appElement, kFrontmost, AccessibilityValue(true));
    (void)ax.setAttribute(window, kMain, AccessibilityValue(true));
    (void)ax.setAttribute(window, kFocused, AccessibilityValue(true));
    (void)ax.performAction(window, kRaise);
    (void)ax.setAttribute(appElement, kFocusedWindow, AccessibilityValue(window));
}

bool AccessibilityTabsService::waitForBrowserKeyboardFocus(std::optional<int> selectedTabIndex, const Element& window,
                                                           const Element& appElement, Duration timeout) const
{
    return waitUntilAnswered(window.pid, timeout, [&] {
        if (numberAttribute(kFrontmost, appElement).value_or(0) == 0)
            return false;
        if (numberAttribute(kMain, window).value_or(0) == 0 && numberAttribute(kFocused, window).value_or(0) == 0)
            return false;
        if (!selectedTabIndex)
            return true;
        const auto tabs = indexedTabs(window, 1);
        return tabs && std::any_of(tabs->cbegin(), tabs->cend(), [&](const IndexedTab& t) {
                   return t.index == *selectedTabIndex && t.isSelected;
               });
    });
}

bool AccessibilityTabsService::waitForSelectedTab(int index, const Element& window, Duration timeout) const
{
    return waitUntilAnswered(window.pid, timeout, [&] {
        const auto tabs = indexedTabs(window, 1);
        if (!tabs)
            return false;
        const auto found = std::find_if(tabs->cbegin(), tabs->cend(), [&](const IndexedTab& t) { return t.index == index; });
        if (found == tabs->cend())
            return false;
        if (numberAttribute(kSelected, found->element).value_or(0) != 0)
            return true;
        return numberAttribute(kValue, found->element).value_or(0) != 0;
    });
}

std::optional<AccessibilityTabsService::SelectedTab>
AccessibilityTabsService::select(const GenericTabInfo& tab,
                                 const std::function<std::optional<IndexedTab>(const QList<IndexedTab>&)>& rule,
                                 bool requiresKeyboardFocus) const
{
    auto& ax = *m_deps.accessibility;
    if (!ax.isProcessTrusted())
        return std::nullopt;
    const Element app = applicationElement(tab.ownerPID);
    // The strip as the browser answers it whole: a read cut short by a stall lists too few tabs.
    std::optional<Element> window;
    std::optional<QList<IndexedTab>> tabs;
    std::optional<IndexedTab> target;
    (void)readAnswered(tab.ownerPID, [&] {
        window = matchingBrowserWindow(tab.ownerPID, tab.windowID, elementsAttribute(kWindows, app));
        tabs = window ? indexedTabs(*window, 1) : std::nullopt;
        target.reset();
        if (!tabs || tabs->isEmpty())
            return;
        const auto [match, byElement] = matchingElementTab(tab, *tabs);
        target = match == ElementMatch::found ? byElement : match == ElementMatch::gone ? matchingUniqueTab(tab, *tabs) : rule(*tabs);
    });
    if (!window || !tabs || tabs->isEmpty())
        return std::nullopt;
    if (!target)
        return std::nullopt;

    focusAndRaise(*window, app);
    (void)ax.performAction(target->element, kPress);
    // Some browsers ignore the press on a tab button but take its value.
    if (!waitForSelectedTab(target->index, *window, selectionTimeout) && !selectByValue(*target, *window))
        return std::nullopt;
    if (requiresKeyboardFocus && !waitForBrowserKeyboardFocus(target->index, *window, app, keyboardFocusTimeout))
        return std::nullopt;
    return SelectedTab{app, *window, *target};
}

bool AccessibilityTabsService::selectByValue(const IndexedTab& tab, const Element& window) const
{
    const auto set = m_deps.accessibility->setAttribute(tab.element, kValue, AccessibilityValue(true));
    if (!set && set.error() != platform::AccessibilityError::CannotComplete)
        return false;
    return waitForSelectedTab(tab.index, window, forcedSelectionTimeout);
}

bool AccessibilityTabsService::activate(const GenericTabInfo& tab, bool requiresStableIdentity,
                                        bool requiresKeyboardFocus) const
{
    const auto rule = [&](const QList<IndexedTab>& tabs) {
        return requiresStableIdentity ? matchingShortcutTab(tab, tabs) : matchingSelectionTab(tab.index, tab.title, tabs);
    };
    return select(tab, rule, requiresKeyboardFocus).has_value();
}

std::optional<AccessibilityTabsService::SelectedTab> AccessibilityTabsService::selectForCommand(const GenericTabInfo& tab) const
{
    return select(tab, [&](const QList<IndexedTab>& tabs) { return matchingCommandTab(tab, tabs); }, false);
}

bool AccessibilityTabsService::selectMatchingTab(const GenericTabInfo& tab) const
{
    return select(tab, [&](const QList<IndexedTab>& tabs) { return matchingTab(tab.index, tab.title, tabs); }, false)
        .has_value();
}

bool AccessibilityTabsService::focusWindowForBrowserInteraction(const GenericWindowTabsInfo& window) const
{
    auto& ax = *m_deps.accessibility;
    if (!ax.isProcessTrusted())
        return false;
    const Element app = applicationElement(window.ownerPID);
    const auto element = matchingBrowserWindow(window.ownerPID, window.id, elementsAttribute(kWindows, app));
    if (!element)
        return false;
    focusAndRaise(*element, app);
    return waitForBrowserKeyboardFocus(std::nullopt, *element, app, keyboardFocusTimeout);
}

BrowserTabShortcutInventoryObservation
AccessibilityTabsService::observeShortcutInventory(const GenericTabInfo& tab,
                                                   BrowserTabShortcutTabCountExpectation expectation) const
{
    BrowserTabShortcutInventoryObservation observation;
    auto& ax = *m_deps.accessibility;
    if (!ax.isProcessTrusted())
        return observation;
    const Element app = applicationElement(tab.ownerPID);
    observation.didMeetExpectation = waitUntil(shortcutObservationTimeout, [&] {
        observation.activeTab.reset();
        const auto window = matchingBrowserWindow(tab.ownerPID, tab.windowID, elementsAttribute(kWindows, app));
        if (!window) {
            const auto system = currentSystemWindows(tab.ownerPID);
            const bool stillThere = std::any_of(system.cbegin(), system.cend(),
                                                [&](const SystemWindowIdentity& w) { return w.id == tab.windowID; });
            // A window that went away has no tabs left.
            return !stillThere && expectation.isMet(0);
        }
        const auto tabs = indexedTabs(*window, 1);
        if (!tabs || tabs->isEmpty() || !expectation.isMet(static_cast<int>(tabs->size())))
            return false;
        auto active = std::find_if(tabs->cbegin(), tabs->cend(), [](const IndexedTab& t) { return t.isSelected; });
        if (active == tabs->cend()) {
            if (tabs->size() != 1)
                return false;
            active = tabs->cbegin();
        }
        GenericTabInfo observed;
        observed.id = GenericTabInfo::makeID(tab.ownerPID, tab.windowID, active->index, active->title);
        observed.ownerPID = tab.ownerPID;
        observed.windowID = tab.windowID;
        observed.bundleIdentifier = tab.bundleIdentifier;
        observed.isPrivate = tab.isPrivate;
        const auto position = pointAttribute(QStringLiteral("AXPosition"), *window);
        const auto size = sizeAttribute(QStringLiteral("AXSize"), *window);
        observed.windowFrame = position && size ? QRectF(*position, *size) : tab.windowFrame;
        observed.index = active->index;
        observed.title = active->title;
        observed.url = active->url;
        observed.isSelected = true;
        observation.activeTab = std::move(observed);
        return true;
    });
    if (!observation.didMeetExpectation)
        observation.activeTab.reset();
    return observation;
}

bool AccessibilityTabsService::waitForTabCountAbove(int count, const Element& window) const
{
    return waitUntilAnswered(window.pid, tabCountAboveTimeout, [&] {
        const auto tabs = tabElements(window, 1);
        return tabs && tabs->size() > count;
    });
}

bool AccessibilityTabsService::waitForTabCountBelow(int count, const Element& window) const
{
    // A strip that cannot be read (the window went away, or did not answer) is not fewer: the
    // callers tell a closed window apart by the window server's list.
    return waitUntilAnswered(window.pid, tabCountBelowTimeout, [&] {
        const auto tabs = tabElements(window, 1);
        return tabs && tabs->size() < count;
    });
}

// --- key commands ----------------------------------------------------------------------------------

bool AccessibilityTabsService::postShortcut(quint16 keyCode, quint64 flags, qint32 pid) const
{
    if (!m_deps.keyEvents || pid <= 0)
        return false;
    auto& keys = *m_deps.keyEvents;
    if (!keys.post({keyCode, true, flags, {}}, pid))
        return false;
    return keys.post({keyCode, false, flags, {}}, pid);
}

bool AccessibilityTabsService::postCommand(quint16 keyCode, qint32 pid) const
{
    return postShortcut(keyCode, commandFlag, pid);
}

bool AccessibilityTabsService::postCommandW(qint32 pid) const
{
    return postCommand(platform::VirtualKey::W, pid);
}

bool AccessibilityTabsService::navigate(const QString& address, qint32 ownerPID) const
{
    if (!postCommand(platform::VirtualKey::L, ownerPID))
        return false;
    sleeper().sleep(typingDelay);
    auto& keys = *m_deps.keyEvents;
    // The whole address rides on one key event as its Unicode string, then Return confirms it.
    if (!keys.post({platform::VirtualKey::A, true, 0, address}, ownerPID))
        return false;
    if (!keys.post({platform::VirtualKey::A, false, 0, address}, ownerPID))
        return false;
    return postShortcut(platform::VirtualKey::Return, 0, ownerPID);
}

} // namespace quaymark
