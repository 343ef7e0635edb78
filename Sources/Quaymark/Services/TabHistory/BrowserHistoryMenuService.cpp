#include "Services/TabHistory/BrowserHistoryMenuService.hpp"

#include "Foundation/Sleeper.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Accessibility/AccessibilityReads.hpp"
#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {
using platform::ax::kChildren;
using platform::ax::kEnabled;
using platform::ax::kIdentifier;
using platform::ax::kMain;
using platform::ax::kMenu;
using platform::ax::kMinimized;
using platform::ax::kPick;
using platform::ax::kPress;
using platform::ax::kRaise;
using platform::ax::kRole;
using platform::ax::kTitle;
using platform::ax::kWindows;

const QString kHistoryMenuBar = QStringLiteral("AXMenuBar");
const QString kHistoryMenuItemRole = QStringLiteral("AXMenuItem");
const QString kHistoryCmdChar = QStringLiteral("AXMenuItemCmdChar");
const QString kHistoryCmdModifiers = QStringLiteral("AXMenuItemCmdModifiers");
const QString kHistoryCmdVirtualKey = QStringLiteral("AXMenuItemCmdVirtualKey");
const QString kHistoryCmdGlyph = QStringLiteral("AXMenuItemCmdGlyph");
const QString kHistoryMarkChar = QStringLiteral("AXMenuItemMarkChar");
const QString kHistoryDiaBundleIdentifier = QStringLiteral("company.thebrowser.dia");
} // namespace

BrowserHistoryMenuService::BrowserHistoryMenuService(Dependencies dependencies, ProcessActivator activator)
    : processActivator(std::move(activator))
    , m_deps(std::move(dependencies))
{
    if (!m_deps.clock)
        m_deps.clock = &SystemClock::shared();
    if (!m_deps.sleeper)
        m_deps.sleeper = &ThreadSleeper::shared();
    if (!processActivator) {
        processActivator = [workspace = m_deps.workspace](qint32 pid) {
            if (workspace && workspace->application(pid))
                workspace->activate(pid, platform::ActivationOption::AllWindows);
        };
    }
}

// --- attribute reads: each sets the element's messaging time-out first ------------------------

std::optional<BrowserHistoryMenuService::Element> BrowserHistoryMenuService::elementAttribute(const QString& name,
                                                                                              const Element& element) const
{
    m_deps.accessibility->setMessagingTimeout(element, messagingTimeout);
    return AccessibilityReads::element(*m_deps.accessibility, element, name);
}

QList<BrowserHistoryMenuService::Element> BrowserHistoryMenuService::elementsAttribute(const QString& name,
                                                                                       const Element& element) const
{
    m_deps.accessibility->setMessagingTimeout(element, messagingTimeout);
    return AccessibilityReads::elements(*m_deps.accessibility, element, name).value_or(QList<Element>{});
}

std::optional<QString> BrowserHistoryMenuService::optionalStringAttribute(const QString& name, const Element& element) const
{
    m_deps.accessibility->setMessagingTimeout(element, messagingTimeout);
    return AccessibilityReads::string(*m_deps.accessibility, element, name);
}

std::optional<bool> BrowserHistoryMenuService::boolAttribute(const QString& name, const Element& element) const
{
    m_deps.accessibility->setMessagingTimeout(element, messagingTimeout);
    return AccessibilityReads::boolean(*m_deps.accessibility, element, name);
}

std::optional<int> BrowserHistoryMenuService::numberAttribute(const QString& name, const Element& element) const
{
    m_deps.accessibility->setMessagingTimeout(element, messagingTimeout);
    const auto value = AccessibilityReads::number(*m_deps.accessibility, element, name);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return int(*value);
}

BrowserHistoryMenuService::Element BrowserHistoryMenuService::applicationElement(qint32 pid) const
{
    const Element app = m_deps.accessibility->applicationElement(pid);
    m_deps.accessibility->setMessagingTimeout(app, messagingTimeout);
    return app;
}

QList<BrowserHistoryMenuService::Element> BrowserHistoryMenuService::menuItemElements(const Element& element) const
{
    const QList<Element> children = elementsAttribute(kChildren, element);
    QList<Element> items;
    for (const Element& child : children) {
        const auto role = optionalStringAttribute(kRole, child);
        if (role == kMenu)
            return elementsAttribute(kChildren, child);
        if (role == kHistoryMenuItemRole)
            items.append(child);
    }
    return items;
}

std::optional<BrowserHistoryMenuShortcut> BrowserHistoryMenuService::shortcut(const Element& element) const
{
    const auto character = optionalStringAttribute(kHistoryCmdChar, element);
    const auto virtualKey = numberAttribute(kHistoryCmdVirtualKey, element);
    const auto glyph = numberAttribute(kHistoryCmdGlyph, element);
    if (!virtualKey && !glyph && (!character || character->isEmpty()))
        return std::nullopt;
    return BrowserHistoryMenuShortcut{character.value_or(QString()), numberAttribute(kHistoryCmdModifiers, element).value_or(0),
                                      virtualKey, glyph};
}

BrowserHistoryMenuNode BrowserHistoryMenuService::signatureNode(const Element& element, const QList<int>& path) const
{
    const auto shallow = [this](const Element& each, const QList<int>& at) {
        BrowserHistoryMenuNode node;
        node.title = optionalStringAttribute(kTitle, each).value_or(QString());
        node.isEnabled = boolAttribute(kEnabled, each).value_or(true);
        node.shortcut = shortcut(each);
        node.mark = optionalStringAttribute(kHistoryMarkChar, each);
        node.identifier = optionalStringAttribute(kIdentifier, each);
        node.path = at;
        return node;
    };
    BrowserHistoryMenuNode node = shallow(element, path);
    const QList<Element> items = menuItemElements(element);
    for (int i = 0; i < items.size(); ++i)
        node.children.append(shallow(items[i], QList<int>(path) << i));
    return node;
}

std::expected<BrowserHistoryMenuNode, BrowserHistoryMenuService::ReadLimitExceeded>
BrowserHistoryMenuService::snapshotNode(const Element& element, const QList<int>& path, int depth, int& itemCount) const
{
    ++itemCount;
    if (depth > maximumDepth || itemCount > maximumItemCount)
        return std::unexpected(ReadLimitExceeded{});
    BrowserHistoryMenuNode node;
    node.path = path;
    node.title = optionalStringAttribute(kTitle, element).value_or(QString());
    const std::optional<bool> enabled = boolAttribute(kEnabled, element);
    const QList<Element> items = menuItemElements(element);
    for (int i = 0; i < items.size(); ++i) {
        auto child = snapshotNode(items[i], QList<int>(path) << i, depth + 1, itemCount);
        if (!child)
            return std::unexpected(child.error());
        node.children.append(std::move(*child));
    }
    node.isSeparator = node.title.isEmpty() && enabled == false;
    node.isEnabled = enabled != false;
    node.shortcut = shortcut(element);
    node.mark = optionalStringAttribute(kHistoryMarkChar, element);
    node.identifier = optionalStringAttribute(kIdentifier, element);
    return node;
}

BrowserHistoryMenuLoadResult BrowserHistoryMenuService::load(qint32 pid) const
{
    if (!m_deps.accessibility->isProcessTrusted())
        return std::unexpected(BrowserHistoryMenuFailure::permissionRequired);
    if (!m_deps.workspace->application(pid))
        return std::unexpected(BrowserHistoryMenuFailure::appUnavailable);
    const Element app = applicationElement(pid);
    const auto menuBar = elementAttribute(kHistoryMenuBar, app);
    if (!menuBar)
        return std::unexpected(BrowserHistoryMenuFailure::menuUnavailable);
    const QList<Element> topLevel = elementsAttribute(kChildren, *menuBar);
    QList<BrowserHistoryMenuNode> signatures;
    for (int i = 0; i < topLevel.size(); ++i)
        signatures.append(signatureNode(topLevel[i], {i}));
    const auto history = BrowserHistoryMenuLocator::historyMenu(signatures);
    if (!history || history->path.isEmpty())
        return std::unexpected(BrowserHistoryMenuFailure::menuUnavailable);
    const int index = history->path.first();
    if (index < 0 || index >= topLevel.size())
        return std::unexpected(BrowserHistoryMenuFailure::menuUnavailable);
    int itemCount = 0;
    auto root = snapshotNode(topLevel[index], {index}, 0, itemCount);
    if (!root)
        return std::unexpected(BrowserHistoryMenuFailure::menuUnavailable);
    return BrowserHistoryMenuSnapshot{std::move(*root)};
}

// --- pressing ------------------------------------------------------------------------------------

std::optional<QList<BrowserHistoryMenuService::Element>> BrowserHistoryMenuService::itemElementLineage(const Element& menuBar,
                                                                                                      const QList<int>& path) const
{
    if (path.isEmpty())
        return std::nullopt;
    const QList<Element> topLevel = elementsAttribute(kChildren, menuBar);
    if (path.first() < 0 || path.first() >= topLevel.size())
        return std::nullopt;
    QList<Element> lineage{topLevel[path.first()]};
    for (qsizetype i = 1; i < path.size(); ++i) {
        const QList<Element> items = menuItemElements(lineage.last());
        if (path[i] < 0 || path[i] >= items.size())
            return std::nullopt;
        lineage.append(items[path[i]]);
    }
    return lineage;
}

std::optional<QList<BrowserHistoryMenuService::Element>>
BrowserHistoryMenuService::validatedItemLineage(const BrowserHistoryMenuNode& node, const BrowserHistoryMenuSnapshot& snapshot,
                                                const Element& menuBar) const
{
    const auto lineage = itemElementLineage(menuBar, node.path);
    if (!lineage || lineage->isEmpty())
        return std::nullopt;
    QList<BrowserHistoryMenuIdentity> identities;
    std::optional<bool> targetEnabled;
    for (const Element& element : *lineage) {
        BrowserHistoryMenuIdentity identity;
        identity.title = optionalStringAttribute(kTitle, element).value_or(QString());
        targetEnabled = boolAttribute(kEnabled, element);
        identity.isSeparator = identity.title.isEmpty() && targetEnabled == false;
        identity.shortcut = shortcut(element);
        identity.identifier = optionalStringAttribute(kIdentifier, element);
        identities.append(identity);
    }
    if (!BrowserHistoryMenuActionValidator::matches(node, snapshot, identities))
        return std::nullopt;
    const BrowserHistoryMenuIdentity& target = identities.last();
    if (target.title != node.title || targetEnabled == false || !menuItemElements(lineage->last()).isEmpty()
        || target.shortcut != node.shortcut || target.identifier != node.identifier)
        return std::nullopt;
    return lineage;
}

std::optional<QList<BrowserHistoryMenuService::Element>>
BrowserHistoryMenuService::pollValidatedLineage(const BrowserHistoryMenuNode& node, const BrowserHistoryMenuSnapshot& snapshot,
                                                const Element& appElement, Duration budget) const
{
    const Duration deadline = m_deps.clock->monotonic() + budget;
    for (;;) {
        if (const auto menuBar = elementAttribute(kHistoryMenuBar, appElement)) {
            if (auto lineage = validatedItemLineage(node, snapshot, *menuBar))
                return lineage;
        }
        if (m_deps.clock->monotonic() >= deadline)
            return std::nullopt;
        m_deps.sleeper->sleep(kPollInterval);
    }
}

std::optional<QList<BrowserHistoryMenuService::Element>>
BrowserHistoryMenuService::lineageAfterRaisingOtherWindow(const BrowserHistoryMenuNode& node,
                                                          const BrowserHistoryMenuSnapshot& snapshot,
                                                          const Element& appElement, const Element& menuBar) const
{
    if (node.path.isEmpty())
        return std::nullopt;
    const auto menuBarItem = itemElementLineage(menuBar, {node.path.first()});
    if (!menuBarItem)
        return std::nullopt;
    // A menu with separators is complete: raising other windows would not bring the item back.
    for (const Element& item : menuItemElements(menuBarItem->last())) {
        const bool untitled = optionalStringAttribute(kTitle, item).value_or(QString()).isEmpty();
        if (untitled && boolAttribute(kEnabled, item) == false)
            return std::nullopt;
    }
    const QList<Element> windows = elementsAttribute(kWindows, appElement);
    for (qsizetype i = 1; i < windows.size(); ++i) {
        const Element& window = windows[i];
        if (boolAttribute(kMinimized, window) == true)
            continue;
        m_deps.accessibility->setMessagingTimeout(window, messagingTimeout);
        (void)m_deps.accessibility->performAction(window, kRaise);
        (void)m_deps.accessibility->setAttribute(window, kMain, true);
        if (auto lineage = pollValidatedLineage(node, snapshot, appElement, kRaisedWindowWait))
            return lineage;
    }
    return std::nullopt;
}

BrowserHistoryMenuActionResult BrowserHistoryMenuService::perform(const BrowserHistoryMenuNode& node,
                                                                  const BrowserHistoryMenuSnapshot& snapshot, qint32 pid) const
{
    if (!m_deps.accessibility->isProcessTrusted())
        return std::unexpected(BrowserHistoryMenuFailure::permissionRequired);
    if (!node.isEnabled || node.isSeparator || !node.children.isEmpty())
        return std::unexpected(BrowserHistoryMenuFailure::appUnavailable);
    const auto application = m_deps.workspace->application(pid);
    if (!application)
        return std::unexpected(BrowserHistoryMenuFailure::appUnavailable);
    processActivator(pid);
    const Element app = applicationElement(pid);
    const auto menuBar = elementAttribute(kHistoryMenuBar, app);
    if (!menuBar)
        return std::unexpected(BrowserHistoryMenuFailure::menuUnavailable);

    std::optional<QList<Element>> lineage;
    if (application->bundleIdentifier.compare(kHistoryDiaBundleIdentifier, Qt::CaseInsensitive) == 0) {
        // Dia fills its History menu only while the menu is open.
        const auto menuBarItem = itemElementLineage(*menuBar, {node.path.isEmpty() ? -1 : node.path.first()});
        if (!menuBarItem || menuBarItem->isEmpty())
            return std::unexpected(BrowserHistoryMenuFailure::actionFailed);
        m_deps.accessibility->setMessagingTimeout(menuBarItem->last(), messagingTimeout);
        if (!m_deps.accessibility->performAction(menuBarItem->last(), kPress))
            return std::unexpected(BrowserHistoryMenuFailure::actionFailed);
        lineage = pollValidatedLineage(node, snapshot, app, kDiaMenuWait);
    } else {
        lineage = validatedItemLineage(node, snapshot, *menuBar);
        if (!lineage)
            lineage = lineageAfterRaisingOtherWindow(node, snapshot, app, *menuBar);
    }
    if (!lineage || lineage->isEmpty())
        return std::unexpected(BrowserHistoryMenuFailure::menuChanged);
    const Element target = lineage->last();
    m_deps.accessibility->setMessagingTimeout(target, messagingTimeout);
    if (m_deps.accessibility->performAction(target, kPress))
        return {};
    if (m_deps.accessibility->performAction(target, kPick))
        return {};
    return std::unexpected(BrowserHistoryMenuFailure::actionFailed);
}

// --- locator, validator, policy ------------------------------------------------------------------

namespace BrowserHistoryMenuLocator {

std::optional<BrowserHistoryMenuNode> historyMenu(const QList<BrowserHistoryMenuNode>& topLevelNodes)
{
    std::optional<BrowserHistoryMenuNode> found;
    for (const auto& node : topLevelNodes) {
        if (!node.containsHistorySignature())
            continue;
        if (found)
            return std::nullopt; // never chooses between two candidates
        found = node;
    }
    return found;
}

} // namespace BrowserHistoryMenuLocator

namespace BrowserHistoryMenuActionValidator {

std::optional<QList<BrowserHistoryMenuNode>> lineage(const QList<int>& path, const BrowserHistoryMenuSnapshot& snapshot)
{
    const QList<int>& rootPath = snapshot.root.path;
    if (path.size() < rootPath.size() || path.mid(0, rootPath.size()) != rootPath)
        return std::nullopt;
    QList<BrowserHistoryMenuNode> nodes{snapshot.root};
    for (qsizetype i = rootPath.size(); i < path.size(); ++i) {
        const auto& children = nodes.last().children;
        if (path[i] < 0 || path[i] >= children.size())
            return std::nullopt;
        nodes.append(children[path[i]]);
    }
    if (nodes.last().path != path)
        return std::nullopt;
    return nodes;
}

bool matches(const BrowserHistoryMenuNode& item, const BrowserHistoryMenuSnapshot& snapshot,
             const QList<BrowserHistoryMenuIdentity>& currentLineage)
{
    const auto nodes = lineage(item.path, snapshot);
    if (!nodes)
        return false;
    QList<BrowserHistoryMenuIdentity> expected;
    for (const auto& node : *nodes)
        expected.append(BrowserHistoryMenuIdentity::of(node));
    return expected == currentLineage;
}

} // namespace BrowserHistoryMenuActionValidator

namespace BrowserHistoryMenuPolicy {

bool supports(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL)
{
    static const QStringList assistants{QStringLiteral("com.openai.dived"), QStringLiteral("com.anthropic.claudefordesktop"),
                                        QStringLiteral("com.tencent.workbuddy.mac"), QStringLiteral("com.deepseek.dsh")};
    if (bundleIdentifier && assistants.contains(bundleIdentifier->toLower()))
        return false;
    return VerticalRunningAppPolicy::allows(bundleIdentifier, bundleURL);
}

} // namespace BrowserHistoryMenuPolicy

} // namespace quaymark
