#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/System/Permissions.hpp"
#include "Platform/Workspace/WindowServer.hpp"
#include "Services/Accessibility/AccessibilityWindowIDResolver.hpp"
#include "Services/Accessibility/AccessibilityWindowMatchingPolicy.hpp"
#include "Services/Browsers/Generic/GenericBrowserWindowPrivacyPolicy.hpp"
#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"
#include "Services/Browsers/Sessions/BrowserSessionTabJoin.hpp"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>

#include <cerrno>
#include <csignal>

namespace quaymark {

using platform::AccessibilityElement;

namespace {
using quaymark::platform::ax::kRole;
using quaymark::platform::ax::kSubrole;
using quaymark::platform::ax::kChildren;
using quaymark::platform::ax::kTitle;
using quaymark::platform::ax::kURL;
const QString kTabButtonSubrole = QStringLiteral("AXTabButton");
using quaymark::platform::ax::kWebArea;
} // namespace

AccessibilityTabsService::AccessibilityTabsService(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

QString AccessibilityTabsService::TabNames::lasting(const QString& name) const
{
    const QMutexLocker lock(&m_mutex);
    return m_lasting.value(name, name);
}

std::optional<QString> AccessibilityTabsService::TabNames::page(const QString& element, const QString& title) const
{
    const QMutexLocker lock(&m_mutex);
    const auto found = m_pages.constFind(element);
    if (found == m_pages.cend() || found->first != title)
        return std::nullopt;
    return found->second;
}

void AccessibilityTabsService::TabNames::keepPage(const QString& element, const QString& title, const QString& url)
{
    const QMutexLocker lock(&m_mutex);
    if (m_pages.size() >= maximumNames && !m_pages.contains(element))
        m_pages.clear();
    m_pages.insert(element, {title, url});
}

void AccessibilityTabsService::TabNames::carry(quint32 window, QList<GenericTabInfo>& tabs)
{
    const QMutexLocker lock(&m_mutex);
    const QList<Seen> previous = m_windows.value(window);
    QSet<QString> before;
    for (const Seen& seen : previous)
        before.insert(seen.name);
    // The tabs whose (lasting) names the last read had stay; the rest are new elements.
    QSet<QString> used;
    QList<qsizetype> fresh;
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        GenericTabInfo& tab = tabs[i];
        if (tab.element.isEmpty())
            continue;
        const QString name = m_lasting.value(tab.element, tab.element);
        if (before.contains(name) && !used.contains(name)) {
            tab.element = name;
            used.insert(name);
        } else {
            fresh.append(i);
        }
    }
    QList<qsizetype> gone;
    for (qsizetype j = 0; j < previous.size(); ++j)
        if (!used.contains(previous[j].name))
            gone.append(j);
    QSet<qsizetype> paired;
    QSet<qsizetype> taken;
    const auto pair = [&](qsizetype i, qsizetype j) {
        m_lasting.insert(tabs[i].element, previous[j].name);
        tabs[i].element = previous[j].name;
        used.insert(previous[j].name);
        paired.insert(i);
        taken.insert(j);
    };
    // By an address only the new tab and one gone show.
    if (!fresh.isEmpty() && !gone.isEmpty()) {
        QHash<QString, int> freshAddresses;
        QHash<QString, QList<qsizetype>> goneAddresses;
        for (const qsizetype i : std::as_const(fresh))
            if (tabs[i].url && !tabs[i].url->isEmpty())
                ++freshAddresses[*tabs[i].url];
        for (const qsizetype j : std::as_const(gone))
            if (previous[j].url && !previous[j].url->isEmpty())
                goneAddresses[*previous[j].url].append(j);
        for (const qsizetype i : std::as_const(fresh)) {
            if (!tabs[i].url || freshAddresses.value(*tabs[i].url) != 1)
                continue;
            const QList<qsizetype> matching = goneAddresses.value(*tabs[i].url);
            if (matching.size() == 1)
                pair(i, matching.front());
        }
        // By title, in order, where as many of it came as went.
        QHash<QString, QList<qsizetype>> freshTitles;
        QHash<QString, QList<qsizetype>> goneTitles;
        for (const qsizetype i : std::as_const(fresh))
            if (!paired.contains(i))
                freshTitles[tabs[i].title].append(i);
        for (const qsizetype j : std::as_const(gone))
            if (!taken.contains(j))
                goneTitles[previous[j].title].append(j);
        for (auto it = freshTitles.cbegin(); it != freshTitles.cend(); ++it) {
            const QList<qsizetype> went = goneTitles.value(it.key());
            if (went.size() != it->size())
                continue;
            for (qsizetype k = 0; k < went.size(); ++k)
                pair(it->at(k), went.at(k));
        }
    }
    // A new tab keeps a name carried before (from another window) where no tab here has it.
    for (const qsizetype i : std::as_const(fresh)) {
        if (paired.contains(i))
            continue;
        const QString name = m_lasting.value(tabs[i].element, tabs[i].element);
        if (!used.contains(name))
            tabs[i].element = name;
        used.insert(tabs[i].element);
    }
    QList<Seen> seen;
    seen.reserve(tabs.size());
    for (const GenericTabInfo& tab : std::as_const(tabs))
        if (!tab.element.isEmpty())
            seen.append({tab.element, tab.title, tab.url});
    if (m_windows.size() >= maximumWindows && !m_windows.contains(window))
        m_windows.clear();
    m_windows.insert(window, std::move(seen));
    if (m_lasting.size() > maximumNames) {
        // Past the bound only the names of this read are kept.
        QHash<QString, QString> kept;
        for (auto it = m_lasting.cbegin(); it != m_lasting.cend(); ++it)
            if (used.contains(it.value()))
                kept.insert(it.key(), it.value());
        m_lasting = std::move(kept);
    }
}

QList<AccessibilityElement> AccessibilityTabsService::elementsAttribute(const QString& name, const Element& element) const
{
    const auto value = m_deps.accessibility->copyAttribute(element, name);
    if (!value)
        return {};
    return value->toElements().value_or(QList<AccessibilityElement>{});
}

std::optional<QPointF> AccessibilityTabsService::pointAttribute(const QString& name, const Element& element) const
{
    const auto value = m_deps.accessibility->copyAttribute(element, name);
    return value ? value->toPoint() : std::nullopt;
}

std::optional<QSizeF> AccessibilityTabsService::sizeAttribute(const QString& name, const Element& element) const
{
    const auto value = m_deps.accessibility->copyAttribute(element, name);
    return value ? value->toSize() : std::nullopt;
}

std::optional<QString> AccessibilityTabsService::stringAttribute(const QString& name, const Element& element) const
{
    const auto value = m_deps.accessibility->copyAttribute(element, name);
    return value ? value->toString() : std::nullopt;
}

std::optional<double> AccessibilityTabsService::numberAttribute(const QString& name, const Element& element) const
{
    const auto value = m_deps.accessibility->copyAttribute(element, name);
    return value ? value->toNumber() : std::nullopt;
}

std::optional<QString> AccessibilityTabsService::urlStringAttribute(const QString& name, const Element& element) const
{
    const auto value = m_deps.accessibility->copyAttribute(element, name);
    if (!value)
        return std::nullopt;
    if (const auto url = value->toUrl())
        return url->toString(QUrl::FullyEncoded);
    return value->toString();
}

std::optional<QString> AccessibilityTabsService::tabTitle(const Element& tab) const
{
    for (const QString& name : {kTitle, QStringLiteral("AXDescription"), QStringLiteral("AXValue")}) {
        if (const auto text = stringAttribute(name, tab)) {
            const QString trimmed = text->trimmed();
            if (!trimmed.isEmpty())
                return trimmed;
        }
    }
    return std::nullopt;
}

bool AccessibilityTabsService::isSelected(const Element& tab) const
{
    if (numberAttribute(QStringLiteral("AXSelected"), tab).value_or(0) != 0)
        return true;
    return numberAttribute(QStringLiteral("AXValue"), tab).value_or(0) != 0;
}

std::optional<AccessibilityElement> AccessibilityTabsService::tabPage(const Element& tab) const
{
    for (const Element& linked : elementsAttribute(platform::ax::kLinkedUIElements, tab))
        if (stringAttribute(kRole, linked) == kWebArea)
            return linked;
    return std::nullopt;
}

std::optional<QString> AccessibilityTabsService::tabPageURL(const Element& tab, const QString& identity, const QString& title,
                                                            bool selected, bool* isLoading) const
{
    if (!identity.isEmpty() && !selected)
        if (auto kept = m_names->page(identity, title))
            return kept;
    const auto page = tabPage(tab);
    if (!page)
        return std::nullopt;
    const auto url = urlStringAttribute(kURL, *page);
    if (!url || url->isEmpty())
        return std::nullopt;
    const auto busy = m_deps.accessibility->copyAttribute(*page, platform::ax::kElementBusy);
    const bool loading = busy && busy->toBool().value_or(false);
    if (isLoading)
        *isLoading = loading;
    if (!loading && !identity.isEmpty())
        m_names->keepPage(identity, title, *url);
    return url;
}

void AccessibilityTabsService::keepShownSelection(QList<bool>& selected, const QList<Element>& tabs) const
{
    if (std::count(selected.cbegin(), selected.cend(), true) < 2)
        return;
    QList<qsizetype> shown;
    for (qsizetype i = 0; i < selected.size() && i < tabs.size(); ++i) {
        if (!selected[i])
            continue;
        const auto page = tabPage(tabs[i]);
        const auto hidden = page ? m_deps.accessibility->copyAttribute(*page, platform::ax::kHidden)
                                 : std::expected<platform::AccessibilityValue, platform::AccessibilityError>(
                                       std::unexpected(platform::AccessibilityError::NoValue));
        if (hidden && hidden->toBool() == false)
            shown.append(i);
    }
    if (shown.size() != 1)
        return;
    for (qsizetype i = 0; i < selected.size(); ++i)
        selected[i] = i == shown.front();
}

std::optional<QList<AccessibilityElement>> AccessibilityTabsService::tabElements(const Element& window, int minimumCount) const
{
    auto& ax = *m_deps.accessibility;
    // A walk the browser did not answer whole (it stalled) lists too few tabs: no strip then.
    const std::optional<quint64> silences = ax.applicationSilences(window.pid);
    if (!silences)
        return std::nullopt;
    std::vector<std::pair<Element, int>> stack{{window, 0}};
    QSet<Element> visited;
    QList<Element> result;
    while (!stack.empty()) {
        const auto [element, depth] = stack.back();
        stack.pop_back();
        if (depth > maxTraversalDepth || visited.size() >= maxVisitedNodes || visited.contains(element))
            continue;
        visited.insert(element);
        ax.setMessagingTimeout(element, messagingTimeout);
        const auto role = stringAttribute(kRole, element);
        if (role == QLatin1String("AXRadioButton") && stringAttribute(kSubrole, element) == kTabButtonSubrole) {
            result.append(element);
            continue;
        }
        if (depth >= maxTraversalDepth || role == kWebArea)
            continue;
        const auto children = elementsAttribute(kChildren, element);
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            stack.emplace_back(*it, depth + 1);
        if (role == QLatin1String("AXTabGroup")) {
            const auto tabs = elementsAttribute(QStringLiteral("AXTabs"), element);
            for (auto it = tabs.crbegin(); it != tabs.crend(); ++it)
                stack.emplace_back(*it, depth + 1);
        }
    }
    if (result.size() < minimumCount || ax.applicationSilences(window.pid) != silences)
        return std::nullopt;
    return result;
}

std::optional<QList<AccessibilityTabsService::IndexedTab>> AccessibilityTabsService::indexedTabs(const Element& window,
                                                                                                 int minimumCount) const
{
    const std::optional<quint64> silences = m_deps.accessibility->applicationSilences(window.pid);
    const auto elements = silences ? tabElements(window, minimumCount) : std::nullopt;
    if (!elements)
        return std::nullopt;
    QList<IndexedTab> tabs;
    QList<QString> identities;
    for (qsizetype i = 0; i < elements->size(); ++i) {
        const Element& element = (*elements)[i];
        const auto title = tabTitle(element);
        if (!title)
            continue;
        const QString identity = m_deps.accessibility->elementIdentity(element).value_or(QString());
        identities.append(identity);
        tabs.append({static_cast<int>(i), *title, urlStringAttribute(kURL, element), isSelected(element), element,
                     identity.isEmpty() ? identity : m_names->lasting(identity)});
    }
    QList<bool> selected;
    QList<Element> buttons;
    for (const IndexedTab& tab : std::as_const(tabs)) {
        selected.append(tab.isSelected);
        buttons.append(tab.element);
    }
    keepShownSelection(selected, buttons);
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        tabs[i].isSelected = selected[i];
        if (!tabs[i].url)
            tabs[i].url = tabPageURL(tabs[i].element, identities[i], tabs[i].title, tabs[i].isSelected);
    }
    // Titles or selections the browser did not answer are no strip either.
    if (m_deps.accessibility->applicationSilences(window.pid) != silences)
        return std::nullopt;
    return tabs;
}

std::optional<QList<AccessibilityTabsService::IndexedTab>>
AccessibilityTabsService::waitForStableIndexedTabs(const Element& window, int expectedCount, Duration timeout) const
{
    std::optional<QList<QRectF>> previousFrames;
    std::optional<QList<IndexedTab>> stable;
    waitUntil(timeout, [&] {
        const auto tabs = indexedTabs(window, 1);
        std::optional<QList<QRectF>> frames;
        if (tabs && tabs->size() == expectedCount) {
            QList<QRectF> list;
            for (const auto& tab : *tabs) {
                const auto position = pointAttribute(QStringLiteral("AXPosition"), tab.element);
                const auto size = sizeAttribute(QStringLiteral("AXSize"), tab.element);
                if (position && size)
                    list.append(QRectF(*position, *size));
            }
            if (list.size() == expectedCount && previousFrames == list) {
                stable = tabs;
                return true;
            }
            frames = list;
        }
        previousFrames = frames;
        return false;
    });
    return stable;
}

QList<GenericTabHistoryRecord> AccessibilityTabsService::webpageRecords(const Element& window) const
{
    QList<GenericTabHistoryRecord> records;
    for (const GenericTabPageJoin::Page& page : webpages(window))
        records.append({page.title, page.url});
    return records;
}

QList<GenericTabPageJoin::Page> AccessibilityTabsService::webpages(const Element& window) const
{
    auto& ax = *m_deps.accessibility;
    QList<GenericTabPageJoin::Page> records;
    std::vector<std::pair<Element, int>> stack{{window, 0}};
    QSet<Element> visited;
    while (!stack.empty()) {
        const auto [element, depth] = stack.back();
        stack.pop_back();
        if (depth > maxTraversalDepth || visited.size() >= maxVisitedNodes || visited.contains(element))
            continue;
        visited.insert(element);
        ax.setMessagingTimeout(element, messagingTimeout);
        if (stringAttribute(kRole, element) == kWebArea) {
            const auto title = tabTitle(element);
            const auto url = urlStringAttribute(kURL, element);
            if (title && url) {
                const auto hidden = m_deps.accessibility->copyAttribute(element, platform::ax::kHidden);
                const std::optional<bool> isHidden = hidden ? hidden->toBool() : std::nullopt;
                const auto busy = m_deps.accessibility->copyAttribute(element, platform::ax::kElementBusy);
                const bool isLoading = busy && busy->toBool().value_or(false);
                records.append({*title, *url, isHidden ? std::optional<bool>(!*isHidden) : std::nullopt, isLoading});
            }
            continue;
        }
        if (depth >= maxTraversalDepth)
            continue;
        const auto children = elementsAttribute(kChildren, element);
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            stack.emplace_back(*it, depth + 1);
    }
    return records;
}

std::optional<QString> AccessibilityTabsService::shownPageURL(const QString& selectedTitle, const Element& window) const
{
    GenericTabInfo selected;
    selected.title = selectedTitle;
    selected.isSelected = true;
    const QHash<int, QString> joined = GenericTabPageJoin::addresses({selected}, webpages(window));
    const auto found = joined.constFind(selected.index);
    return found != joined.cend() ? std::optional<QString>(*found) : std::nullopt;
}

QList<AccessibilityTabsService::SystemWindowIdentity> AccessibilityTabsService::currentSystemWindows(qint32 ownerPID) const
{
    QList<SystemWindowIdentity> result;
    if (!m_deps.windowServer)
        return result;
    const auto list = m_deps.windowServer->windowList(platform::WindowListOption::ExcludeDesktopElements);
    if (!list)
        return result;
    for (const auto& window : *list) {
        if (window.layer == 0 && window.ownerPid == ownerPID)
            result.append({window.number, window.bounds, window.title.value_or(QString()).trimmed()});
    }
    return result;
}

AccessibilityWindowMatchCandidate AccessibilityTabsService::matchCandidate(const Element& window, int index) const
{
    AccessibilityWindowMatchCandidate candidate;
    candidate.index = index;
    candidate.systemWindowID = AccessibilityWindowIDResolver::id(*m_deps.accessibility, window);
    const auto position = pointAttribute(QStringLiteral("AXPosition"), window);
    const auto size = position ? sizeAttribute(QStringLiteral("AXSize"), window) : std::nullopt;
    if (position && size)
        candidate.frame = QRectF(*position, *size);
    candidate.title = stringAttribute(QStringLiteral("AXTitle"), window).value_or(QString());
    return candidate;
}

std::optional<AccessibilityElement> AccessibilityTabsService::matchingBrowserWindow(qint32 ownerPID, quint32 windowID,
                                                                                   const QList<Element>& windows) const
{
    const auto system = currentSystemWindows(ownerPID);
    if (std::none_of(system.cbegin(), system.cend(), [&](const auto& w) { return w.id == windowID; }))
        return std::nullopt;
    std::vector<AccessibilityWindowMatchCandidate> candidates;
    for (qsizetype i = 0; i < windows.size(); ++i)
        candidates.push_back(matchCandidate(windows[i], static_cast<int>(i)));
    std::vector<AccessibilityWindowMatchWindow> matchWindows;
    for (const auto& w : system)
        matchWindows.push_back({w.id, w.frame, w.title});
    const auto matches = AccessibilityWindowMatchingPolicy::match(candidates, matchWindows);
    const auto it = matches.constFind(windowID);
    if (it == matches.cend() || *it < 0 || *it >= windows.size())
        return std::nullopt;
    return windows[*it];
}

std::optional<AccessibilityTabsService::ReadInputs>
AccessibilityTabsService::readInputs(const QList<AccessibilityTabScanTarget>& targets) const
{
    if (!m_deps.accessibility)
        return std::nullopt;
    const std::optional<quint64> answers = m_deps.accessibility->answerGeneration();
    if (!answers)
        return std::nullopt;
    ReadInputs inputs;
    inputs.answerGeneration = *answers;
    bool safari = false;
    for (const AccessibilityTabScanTarget& target : targets) {
        if (!target.iconContext)
            continue;
        safari = safari || target.iconContext->bundleIdentifier == QLatin1String(safariBundleIdentifier);
        if (!m_deps.iconService)
            continue;
        auto stamps = m_deps.iconService->inputStamps(*target.iconContext);
        if (!stamps)
            return std::nullopt;
        inputs.iconFiles.append(std::move(*stamps));
    }
    if (safari && m_deps.safariTabURLService) {
        const std::optional<quint64> addresses = m_deps.safariTabURLService->answerGeneration();
        if (!addresses)
            return std::nullopt;
        // Both only grow: their sum moves whenever either does.
        inputs.answerGeneration += *addresses;
    }
    return inputs;
}

QHash<qint32, AccessibilityTabsService::LifeSign> AccessibilityTabsService::signsOfLife(const QList<qint32>& pids) const
{
    QHash<qint32, LifeSign> signs;
    if (!m_deps.accessibility)
        return signs;
    auto& ax = *m_deps.accessibility;
    for (const qint32 pid : pids) {
        LifeSign sign;
        sign.running = pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
        sign.silences = ax.applicationSilences(pid);
        if (sign.running && sign.silences) {
            const Element app = ax.applicationElement(pid);
            (void)ax.setMessagingTimeout(app, messagingTimeout);
            const auto listed = ax.copyAttribute(app, platform::ax::kWindows);
            const auto elements = listed ? listed->toElements() : std::nullopt;
            // The window manager lists the windows itself, whatever the process does: the first
            // window's own tree is asked as well, which only the process answers.
            auto answer = listed;
            if (elements && !elements->isEmpty()) {
                (void)ax.setMessagingTimeout(elements->front(), messagingTimeout);
                answer = ax.copyAttribute(elements->front(), kChildren);
            }
            if (answer || answer.error() != platform::AccessibilityError::CannotComplete)
                sign.windows = elements ? elements->size() : -1;
            sign.silences = ax.applicationSilences(pid);
        }
        signs.insert(pid, sign);
    }
    return signs;
}

AccessibilityTabsSnapshot AccessibilityTabsService::snapshot(const QList<AccessibilityTabScanTarget>& targets,
                                                             const FullDiskAccessSnapshot& fullDiskAccessSnapshot) const
{
    AccessibilityTabsSnapshot result;
    auto& ax = *m_deps.accessibility;
    if (!ax.isProcessTrusted())
        return result;
    result.isAccessibilityTrusted = true;

    for (const auto& target : targets) {
        // A browser that does not answer is not read: what its calls gave up on is no tab closed.
        const auto unanswered = [&] {
            for (const auto& window : target.windows) {
                result.observedWindowIDs.remove(window.id);
                result.tabsByWindowID.remove(window.id);
                result.tablessWindowIDs.remove(window.id);
                result.treeFreeWindowIDs.remove(window.id);
                result.unansweredWindowIDs.insert(window.id);
            }
        };
        const std::optional<quint64> silencesBefore = ax.applicationSilences(target.ownerPID);
        if (!silencesBefore) {
            unanswered();
            continue;
        }
        // Checked again once its windows are read.
        const auto silenceCheck = qScopeGuard([&] {
            if (ax.applicationSilences(target.ownerPID) != silencesBefore)
                unanswered();
        });
        const Element app = ax.applicationElement(target.ownerPID);
        ax.setMessagingTimeout(app, messagingTimeout);
        const auto& context = target.iconContext;
        const bool isSafari = context && context->bundleIdentifier == QLatin1String(safariBundleIdentifier);

        QList<quint32> targetNumbers;
        for (const auto& window : target.windows)
            targetNumbers.append(window.id);

        // Safari's addresses by script, only when Automation of Safari is already allowed.
        QHash<SafariTabURLKey, QString> safariURLs;
        if (isSafari && m_deps.safariTabURLService && m_deps.permissions
            && m_deps.permissions->automationStatus(QLatin1String(safariBundleIdentifier)) == platform::PermissionStatus::Allowed)
            safariURLs = m_deps.safariTabURLService->urls(target.ownerPID, targetNumbers);

        // Accessibility windows, plus those on other Spaces the application does not list.
        QList<Element> windows = elementsAttribute(QStringLiteral("AXWindows"), app);
        QSet<quint32> listedNumbers;
        for (const Element& window : windows) {
            ax.setMessagingTimeout(window, messagingTimeout);
            if (const auto id = AccessibilityWindowIDResolver::id(ax, window))
                listedNumbers.insert(*id);
        }
        for (quint32 number : targetNumbers) {
            if (listedNumbers.contains(number))
                continue;
            if (const auto remote = ax.remoteWindowElement(target.ownerPID, number, remoteWindowBudget))
                windows.append(*remote);
        }

        // A process off the bus has no tree to walk: its session files (their folders, followed
        // for their writes) are what can tell of its tabs.
        if (ax.listsNoTree(target.ownerPID)) {
            for (const auto& window : target.windows)
                result.treeFreeWindowIDs.insert(window.id);
            if (m_deps.sessionTabs && context)
                (void)m_deps.sessionTabs->windows(target.ownerPID, context->bundleIdentifier);
        }

        std::vector<AccessibilityWindowMatchCandidate> candidates;
        QList<QString> accessibilityTitles;
        for (qsizetype i = 0; i < windows.size(); ++i) {
            ax.setMessagingTimeout(windows[i], messagingTimeout);
            candidates.push_back(matchCandidate(windows[i], static_cast<int>(i)));
            accessibilityTitles.append(candidates.back().title);
        }
        std::vector<AccessibilityWindowMatchWindow> matchWindows;
        for (const auto& window : target.windows)
            matchWindows.push_back({window.id, window.frame, window.title});
        const auto matches = AccessibilityWindowMatchingPolicy::match(candidates, matchWindows);
        // The browser's session files, read once per process and only when a tab needs them.
        std::optional<QList<BrowserSessionWindow>> sessionWindows;

        for (const auto& window : target.windows) {
            const auto matched = matches.constFind(window.id);
            if (matched == matches.cend() || *matched < 0 || *matched >= windows.size())
                continue;
            const Element& axWindow = windows[*matched];
            result.observedWindowIDs.insert(window.id);
            if (const auto children = m_deps.accessibility->copyAttribute(axWindow, kChildren)) {
                const auto elements = children->toElements();
                if (elements && elements->isEmpty())
                    result.childlessWindowIDs.insert(window.id);
            }

            const auto privacyIdentifier = window.bundleIdentifier ? window.bundleIdentifier
                                                                   : (context ? context->bundleIdentifier : std::nullopt);
            const bool isPrivate = GenericBrowserWindowPrivacyPolicy::isPrivate(
                privacyIdentifier, accessibilityTitles.value(*matched), target.detectsPrivateBrowsing);

            QList<GenericTabInfo> raw;
            QHash<int, Element> buttonsByIndex;
            QList<GenericTabPageJoin::Page> pages;
            // The strip is read before the pages: a tab opened or chosen in between leaves the
            // strip's selected tab beside the new tab's page. Such a read joins no page; the window
            // is read once more then, its tree settled by that time most often.
            bool selectionHeld = false;
            QSet<QString> ownPagesLoading; // tabs whose own page is still loading
            for (int read = 0; read < 2 && !selectionHeld; ++read) {
                ownPagesLoading.clear();
                raw.clear();
                buttonsByIndex.clear();
                pages.clear();
                if (const auto buttons = tabElements(axWindow, 1)) {
                    for (qsizetype i = 0; i < buttons->size(); ++i) {
                        const Element& button = (*buttons)[i];
                        const auto title = tabTitle(button);
                        if (!title)
                            continue;
                        GenericTabInfo tab;
                        tab.id = GenericTabInfo::makeID(target.ownerPID, window.id, static_cast<int>(i), *title);
                        tab.ownerPID = target.ownerPID;
                        tab.windowID = window.id;
                        tab.windowFrame = window.frame;
                        tab.index = static_cast<int>(i);
                        tab.title = *title;
                        tab.url = urlStringAttribute(kURL, button);
                        tab.isSelected = isSelected(button);
                        tab.element = ax.elementIdentity(button).value_or(QString());
                        buttonsByIndex.insert(tab.index, button);
                        raw.append(std::move(tab));
                    }
                }
                // A tab's own page names its address, a background tab's too; a selection left on
                // a tab whose page is hidden is let go.
                QList<bool> selected;
                QList<Element> rawButtons;
                for (const GenericTabInfo& tab : std::as_const(raw)) {
                    selected.append(tab.isSelected);
                    rawButtons.append(buttonsByIndex.value(tab.index));
                }
                keepShownSelection(selected, rawButtons);
                for (qsizetype i = 0; i < raw.size(); ++i) {
                    raw[i].isSelected = selected[i];
                    bool loading = false;
                    if (!raw[i].url)
                        raw[i].url = tabPageURL(rawButtons[i], raw[i].element, raw[i].title, raw[i].isSelected, &loading);
                    if (loading)
                        ownPagesLoading.insert(raw[i].id);
                }
                const bool selectedLacksURL = std::any_of(raw.cbegin(), raw.cend(), [](const GenericTabInfo& t) { return t.isSelected && !t.url; });
                if (selectedLacksURL || (context && raw.size() >= 2 && isSafari))
                    pages = webpages(axWindow);
                const auto selectedTab = std::find_if(raw.cbegin(), raw.cend(), [](const GenericTabInfo& t) { return t.isSelected; });
                selectionHeld = selectedTab == raw.cend() || pages.isEmpty() || isSelected(buttonsByIndex.value(selectedTab->index));
            }
            // No tab at all: the strip is hidden (a dialog), not emptied; the window keeps what it showed.
            if (raw.isEmpty()) {
                result.tablessWindowIDs.insert(window.id);
                continue;
            }
            const bool forIcons = raw.size() >= 2;
            const auto selectedWithoutURL = std::find_if(raw.cbegin(), raw.cend(), [](const GenericTabInfo& t) {
                return t.isSelected && !t.url;
            });
            QList<GenericTabHistoryRecord> records;
            for (const GenericTabPageJoin::Page& page : std::as_const(pages))
                records.append({page.title, page.url});
            // The selected tab's page is the one its window shows; another tab's the one page its
            // own name names, never one of a name two tabs share.
            const QHash<int, QString> joined = selectionHeld ? GenericTabPageJoin::addresses(raw, pages) : QHash<int, QString>{};
            const auto selectedURL = selectedWithoutURL != raw.cend() && joined.contains(selectedWithoutURL->index)
                                         ? std::optional<QString>(joined.value(selectedWithoutURL->index))
                                         : std::nullopt;
            const auto pageOf = [&](const GenericTabInfo& tab) -> std::optional<QString> {
                const auto found = joined.constFind(tab.index);
                return found != joined.cend() ? std::optional<QString>(*found) : std::nullopt;
            };
            // Tabs the tree leaves without an address take their session file's (never a private window's).
            QHash<int, BrowserSessionTab> stored;
            const bool lacksURL = std::any_of(raw.cbegin(), raw.cend(), [&](const GenericTabInfo& t) {
                return !t.url && !pageOf(t);
            });
            if (m_deps.sessionTabs && context && !isPrivate && lacksURL) {
                if (!sessionWindows)
                    sessionWindows = m_deps.sessionTabs->windows(target.ownerPID, context->bundleIdentifier);
                result.readSessionFiles = true;
                const auto selected = std::find_if(raw.cbegin(), raw.cend(), [](const GenericTabInfo& t) { return t.isSelected; });
                stored = BrowserSessionTabJoin::pair(raw, *sessionWindows,
                                                     selected == raw.cend() ? std::nullopt
                                                     : selected->url        ? selected->url
                                                                            : selectedURL);
            }

            const auto resolvedURL = [&](const GenericTabInfo& tab) -> std::optional<QString> {
                if (tab.url)
                    return tab.url;
                const auto scripted = safariURLs.constFind({window.id, tab.index});
                if (scripted != safariURLs.cend())
                    return *scripted;
                if (const auto page = pageOf(tab))
                    return page;
                const auto session = stored.constFind(tab.index);
                if (session != stored.cend() && !session->url.isEmpty())
                    return session->url;
                return std::nullopt;
            };

            QHash<QString, QByteArray> iconsByURL;
            QHash<QString, QByteArray> iconsByTitle;
            if (context && forIcons) {
                // A private window's pages are looked up in memory and the profiles only, never on the web.
                GenericTabIconContext windowContext = *context;
                windowContext.isPrivate = isPrivate;
                if (isSafari && m_deps.iconService) {
                    QStringList urls;
                    for (const auto& tab : raw) {
                        if (const auto url = resolvedURL(tab))
                            urls.append(*url);
                    }
                    iconsByURL = m_deps.iconService->iconDataByURL(urls, windowContext, false);
                }
                QStringList titles;
                for (const auto& tab : raw) {
                    if (!isSafari || !resolvedURL(tab))
                        titles.append(tab.title);
                }
                if (!titles.isEmpty()) {
                    if (isSafari || fullDiskAccessSnapshot.effectiveState == FullDiskAccessEffectiveState::effective) {
                        if (m_deps.iconService)
                            iconsByTitle = m_deps.iconService->iconDataByTitle(titles, windowContext, records, false);
                    } else if (context->fallbackIconData) {
                        for (const QString& title : titles)
                            iconsByTitle.insert(title, *context->fallbackIconData);
                    }
                }
            }

            // A tab whose joined page is still loading shows the loading mark.
            QSet<QString> loadingURLs;
            for (const GenericTabPageJoin::Page& page : std::as_const(pages))
                if (page.isLoading)
                    loadingURLs.insert(page.url);

            QList<GenericTabInfo> finalTabs;
            finalTabs.reserve(raw.size());
            for (auto tab : raw) {
                if (const auto page = pageOf(tab); (page && loadingURLs.contains(*page)) || ownPagesLoading.contains(tab.id))
                    result.loadingTabIDs.insert(tab.id);
                tab.url = resolvedURL(tab);
                std::optional<QByteArray> icon;
                if (tab.url) {
                    const auto byURL = iconsByURL.constFind(*tab.url);
                    if (byURL != iconsByURL.cend())
                        icon = *byURL;
                }
                if (!icon) {
                    const auto byTitle = iconsByTitle.constFind(tab.title);
                    if (byTitle != iconsByTitle.cend())
                        icon = *byTitle;
                }
                tab.iconData = icon;
                tab.iconIsFallback = context && context->fallbackIconData && icon && *icon == *context->fallbackIconData;
                tab.bundleIdentifier = context ? context->bundleIdentifier : std::nullopt;
                tab.isPrivate = isPrivate;
                finalTabs.append(std::move(tab));
            }

            // Elements the browser made anew keep the names of the tabs they stand for.
            m_names->carry(window.id, finalTabs);
            GenericWindowTabsInfo record;
            record.id = window.id;
            record.ownerPID = target.ownerPID;
            record.isPrivate = isPrivate;
            if (finalTabs.size() >= 2)
                record.tabs = std::move(finalTabs);
            else
                record.singleTab = finalTabs.front();
            result.tabsByWindowID.insert(window.id, std::move(record));
        }
    }
    return result;
}

} // namespace quaymark
