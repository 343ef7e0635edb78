#include "Services/Browsers/BrowserNativeCommandExecutor.hpp"

#include "Foundation/Deadline.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Workspace/Workspace.hpp"

namespace quaymark {

namespace browser_native_command_detail {

const QString kMenuBar = QStringLiteral("AXMenuBar");
const QString kMenuItem = QStringLiteral("AXMenuItem");
const QString kCmdChar = QStringLiteral("AXMenuItemCmdChar");
const QString kCmdVirtualKey = QStringLiteral("AXMenuItemCmdVirtualKey");
const QString kCmdGlyph = QStringLiteral("AXMenuItemCmdGlyph");
const QString kCmdModifiers = QStringLiteral("AXMenuItemCmdModifiers");

std::optional<int> integer(const std::optional<platform::AccessibilityValue>& value)
{
    if (!value || !value->isNumber())
        return std::nullopt;
    return int(*value->toNumber());
}

void flattenInto(const QList<BrowserNativeMenuItem>& items, QList<BrowserNativeMenuItem>& out)
{
    for (const auto& item : items) {
        out.append(item);
        flattenInto(item.children, out);
    }
}

} // namespace browser_native_command_detail

// --- locating -------------------------------------------------------------------------------------

QList<BrowserNativeMenuItem> BrowserNativeCommandLocator::flattened(const QList<BrowserNativeMenuItem>& items)
{
    QList<BrowserNativeMenuItem> out;
    browser_native_command_detail::flattenInto(items, out);
    return out;
}

BrowserNativeCommandResolution BrowserNativeCommandLocator::resolve(BrowserInteractionCommand command,
                                                                    const QList<BrowserNativeMenuItem>& trees)
{
    const BrowserNativeCommandShortcut expected = nativeShortcut(command);
    QList<BrowserNativeMenuItem> candidates;
    for (auto& item : flattened(trees)) {
        if (item.children.isEmpty() && item.shortcut && item.shortcut->matches(expected))
            candidates.append(std::move(item));
    }
    using Kind = BrowserNativeCommandResolution::Kind;
    if (candidates.isEmpty())
        return {Kind::unavailable, std::nullopt};
    if (candidates.size() > 1)
        return {Kind::ambiguous, std::nullopt};
    if (!candidates.first().isEnabled)
        return {Kind::disabled, std::nullopt};
    return {Kind::item, candidates.first()};
}

// --- cache ------------------------------------------------------------------------------------------

std::optional<QList<int>> BrowserNativeCommandPathCache::path(const BrowserNativeCommandCacheKey& key) const
{
    std::lock_guard guard(m_lock);
    const auto it = m_paths.constFind(key);
    if (it == m_paths.cend())
        return std::nullopt;
    return *it;
}

void BrowserNativeCommandPathCache::store(const BrowserNativeCommandCacheKey& key, QList<int> path)
{
    std::lock_guard guard(m_lock);
    m_paths.insert(key, std::move(path));
}

void BrowserNativeCommandPathCache::remove(const BrowserNativeCommandCacheKey& key)
{
    std::lock_guard guard(m_lock);
    m_paths.remove(key);
}

qsizetype BrowserNativeCommandPathCache::count() const
{
    std::lock_guard guard(m_lock);
    return m_paths.size();
}

QString toString(BrowserNativeCommandExecutionResult result)
{
    using R = BrowserNativeCommandExecutionResult;
    switch (result) {
    case R::itemPressed: return QStringLiteral("itemPressed");
    case R::itemNotFound: return QStringLiteral("itemNotFound");
    case R::itemDisabled: return QStringLiteral("itemDisabled");
    case R::itemAmbiguous: return QStringLiteral("itemAmbiguous");
    case R::pressFailed: return QStringLiteral("pressFailed");
    case R::notTrusted: return QStringLiteral("notTrusted");
    case R::processGone: return QStringLiteral("processGone");
    case R::deadlinePassed: return QStringLiteral("deadlinePassed");
    case R::pressTimedOut: return QStringLiteral("pressTimedOut");
    }
    return {};
}

// --- one call ---------------------------------------------------------------------------------------

// The reads of one perform call, each behind the call's deadline.
class BrowserNativeCommandExecutor::Walk {
public:
    Walk(const BrowserNativeCommandExecutor& executor, const Clock& clock)
        : m_executor(executor)
        , m_ax(*executor.m_deps.accessibility)
        , m_deadline(clock, executor.operationTimeout)
    {
    }

    bool hasPassed() const { return m_deadline.hasPassed(); }

    std::optional<platform::AccessibilityValue> attribute(const QString& name, const Element& element) const
    {
        if (m_deadline.hasPassed())
            return std::nullopt;
        (void)m_ax.setMessagingTimeout(element, m_executor.messagingTimeout);
        auto value = m_ax.copyAttribute(element, name);
        if (!value)
            return std::nullopt;
        return *value;
    }

    QList<Element> children(const Element& element) const
    {
        const auto value = attribute(platform::ax::kChildren, element);
        return value ? value->toElements().value_or(QList<Element>()) : QList<Element>();
    }

    // The items one level below: a child menu's own children, else the child menu items.
    QList<Element> menuItems(const Element& element) const
    {
        QList<Element> kept;
        for (const auto& child : children(element)) {
            if (m_deadline.hasPassed())
                return kept;
            const auto role = attribute(platform::ax::kRole, child);
            const QString text = role ? role->toString().value_or(QString()) : QString();
            if (text == platform::ax::kMenu)
                return children(child);
            if (text == browser_native_command_detail::kMenuItem)
                kept.append(child);
        }
        return kept;
    }

    std::optional<Element> element(const QList<int>& path, const Element& menuBar) const
    {
        if (m_deadline.hasPassed() || path.isEmpty())
            return std::nullopt;
        const QList<Element> top = children(menuBar);
        if (path.first() < 0 || path.first() >= top.size())
            return std::nullopt;
        Element current = top[path.first()];
        for (qsizetype i = 1; i < path.size(); ++i) {
            if (m_deadline.hasPassed())
                return std::nullopt;
            const QList<Element> items = menuItems(current);
            if (path[i] < 0 || path[i] >= items.size())
                return std::nullopt;
            current = items[path[i]];
        }
        return current;
    }

    std::optional<BrowserNativeCommandShortcut> shortcut(const Element& element) const
    {
        using namespace browser_native_command_detail;
        if (m_deadline.hasPassed())
            return std::nullopt;
        const auto character = attribute(kCmdChar, element);
        BrowserNativeCommandShortcut result;
        result.character = character ? character->toString().value_or(QString()) : QString();
        result.virtualKey = integer(attribute(kCmdVirtualKey, element));
        result.glyph = integer(attribute(kCmdGlyph, element));
        if (result.character.isEmpty() && !result.virtualKey && !result.glyph)
            return std::nullopt;
        result.modifiers = integer(attribute(kCmdModifiers, element)).value_or(0);
        return result;
    }

    bool isEnabled(const Element& element) const
    {
        const auto value = attribute(platform::ax::kEnabled, element);
        if (!value || !value->isNumber())
            return true;
        return value->toBool().value_or(true);
    }

    bool validates(const Element& element, BrowserInteractionCommand command) const
    {
        if (m_deadline.hasPassed() || !isEnabled(element) || !menuItems(element).isEmpty())
            return false;
        const auto own = shortcut(element);
        return own && own->matches(nativeShortcut(command));
    }

    BrowserNativeCommandExecutionResult press(const Element& element) const
    {
        using R = BrowserNativeCommandExecutionResult;
        if (m_deadline.hasPassed())
            return R::deadlinePassed;
        const QStringList actions = m_ax.actionNames(element).value_or(QStringList());
        QString action;
        if (actions.isEmpty() || actions.contains(platform::ax::kPress))
            action = platform::ax::kPress;
        else if (actions.contains(platform::ax::kPick))
            action = platform::ax::kPick;
        else
            return R::pressFailed;
        if (m_ax.performAction(element, action))
            return R::itemPressed;
        return m_deadline.hasPassed() ? R::pressTimedOut : R::pressFailed;
    }

    std::optional<BrowserNativeMenuItem> snapshot(const Element& element, const QList<int>& path, int depth,
                                                  int& itemCount) const
    {
        ++itemCount;
        if (m_deadline.hasPassed() || depth > m_executor.maximumDepth || itemCount > m_executor.maximumItemCount)
            return std::nullopt;
        BrowserNativeMenuItem item;
        const QList<Element> items = menuItems(element);
        for (qsizetype j = 0; j < items.size(); ++j) {
            if (auto child = snapshot(items[j], QList<int>(path) << int(j), depth + 1, itemCount))
                item.children.append(std::move(*child));
        }
        if (m_deadline.hasPassed())
            return std::nullopt;
        item.isEnabled = isEnabled(element);
        item.shortcut = shortcut(element);
        item.path = path;
        return item;
    }

private:
    const BrowserNativeCommandExecutor& m_executor;
    platform::Accessibility& m_ax;
    Deadline m_deadline;
};

BrowserNativeCommandExecutor::BrowserNativeCommandExecutor(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{
}

BrowserNativeCommandExecutionResult BrowserNativeCommandExecutor::perform(BrowserInteractionCommand command,
                                                                          qint32 ownerPID) const
{
    using R = BrowserNativeCommandExecutionResult;
    if (!m_deps.accessibility || !m_deps.accessibility->isProcessTrusted())
        return R::notTrusted;
    const auto app = m_deps.workspace ? m_deps.workspace->application(ownerPID) : std::nullopt;
    if (!app || !app->launchDate)
        return R::processGone;
    const Clock& clock = m_deps.clock ? *m_deps.clock : SystemClock::shared();
    const Walk walk(*this, clock);

    const Element appElement = m_deps.accessibility->applicationElement(ownerPID);
    (void)m_deps.accessibility->setMessagingTimeout(appElement, messagingTimeout);
    const auto menuBarValue = walk.attribute(browser_native_command_detail::kMenuBar, appElement);
    const auto menuBar = menuBarValue ? menuBarValue->toElement() : std::nullopt;
    if (!menuBar)
        return R::itemNotFound;

    const BrowserNativeCommandCacheKey key{ownerPID, *app->launchDate, command};
    if (const auto cached = m_cache->path(key)) {
        const auto item = walk.element(*cached, *menuBar);
        if (item && walk.validates(*item, command))
            return walk.press(*item);
    }
    if (walk.hasPassed())
        return R::deadlinePassed;
    m_cache->remove(key);

    QList<BrowserNativeMenuItem> trees;
    int itemCount = 0;
    const QList<Element> top = walk.children(*menuBar);
    for (qsizetype i = 0; i < top.size(); ++i) {
        if (auto tree = walk.snapshot(top[i], {int(i)}, 0, itemCount))
            trees.append(std::move(*tree));
    }
    if (walk.hasPassed())
        return R::deadlinePassed;

    using Kind = BrowserNativeCommandResolution::Kind;
    for (const auto each : allBrowserInteractionCommands) {
        const auto found = BrowserNativeCommandLocator::resolve(each, trees);
        if (found.kind == Kind::item)
            m_cache->store({ownerPID, *app->launchDate, each}, found.item->path);
    }
    const auto resolution = BrowserNativeCommandLocator::resolve(command, trees);
    switch (resolution.kind) {
    case Kind::unavailable:
        return R::itemNotFound;
    case Kind::disabled:
        return R::itemDisabled;
    case Kind::ambiguous:
        return R::itemAmbiguous;
    case Kind::item:
        break;
    }
    const auto item = walk.element(resolution.item->path, *menuBar);
    if (item && walk.validates(*item, command)) {
        m_cache->store(key, resolution.item->path);
        return walk.press(*item);
    }
    return walk.hasPassed() ? R::deadlinePassed : R::itemNotFound;
}

} // namespace quaymark
