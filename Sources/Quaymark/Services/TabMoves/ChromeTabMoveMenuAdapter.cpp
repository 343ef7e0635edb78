#include "Services/TabMoves/ChromeTabMoveMenuAdapter.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Workspace/KeyEvents.hpp"
#include "Services/TabMoves/ChromeTabMoveScriptAdapter.hpp"
#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"

#include <QSet>

#include <vector>

namespace quaymark {

namespace chrome_tab_move_menu_detail {

// Spaces and tabs only; line breaks stay.
QString trimmedSpaces(const QString& value)
{
    qsizetype begin = 0;
    qsizetype end = value.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(value[begin]))
        ++begin;
    while (end > begin && blank(value[end - 1]))
        --end;
    return value.mid(begin, end - begin);
}

} // namespace chrome_tab_move_menu_detail

ChromeTabMoveMenuAdapter::ChromeTabMoveMenuAdapter(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

const QStringList& ChromeTabMoveMenuAdapter::moveToWindowMenuTitles()
{
    static const QStringList titles{
        QStringLiteral("将标签页移至另一个窗口"), QStringLiteral("将标签页移动到另一个窗口"),
        QStringLiteral("将标签页移到"),           QStringLiteral("將分頁移至另一個視窗"),
        QStringLiteral("將分頁移到其他視窗"),     QStringLiteral("Move tab to another window"),
        QStringLiteral("Move Tab to Another Window"), QStringLiteral("Move tab to")};
    return titles;
}

bool ChromeTabMoveMenuAdapter::menuTitle(const QString& itemTitle, const QString& destinationTitle)
{
    using chrome_tab_move_menu_detail::trimmedSpaces;
    const QString item = trimmedSpaces(GenericTabDisplayTitle::cleaned(itemTitle));
    const QString destination = trimmedSpaces(GenericTabDisplayTitle::cleaned(destinationTitle));
    if (item.isEmpty() || destination.isEmpty())
        return false;
    if (item == destination || item.startsWith(destination + QLatin1Char(' ')))
        return true;
    const QChar ellipsis(0x2026);
    QString unified = item;
    unified.replace(QStringLiteral("..."), QString(ellipsis));
    const QStringList pieces = unified.split(ellipsis, Qt::SkipEmptyParts);
    const QString head = pieces.isEmpty() ? item : pieces.front();
    return head.size() >= 8 && destination.startsWith(head);
}

QList<ChromeTabMoveMenuAdapter::Element> ChromeTabMoveMenuAdapter::elements(const QString& attribute,
                                                                            const Element& element) const
{
    const auto value = m_deps.accessibility->copyAttribute(element, attribute);
    if (!value)
        return {};
    return value->toElements().value_or(QList<Element>());
}

std::optional<QString> ChromeTabMoveMenuAdapter::text(const QString& attribute, const Element& element) const
{
    const auto value = m_deps.accessibility->copyAttribute(element, attribute);
    if (!value || !std::holds_alternative<QString>(value->storage()))
        return std::nullopt;
    return std::get<QString>(value->storage());
}

QList<ChromeTabMoveMenuAdapter::Element> ChromeTabMoveMenuAdapter::descendants(const Element& root, int limit, int depthLimit,
                                                                               Duration deadline) const
{
    QList<Element> results;
    QSet<Element> visited;
    std::vector<std::pair<Element, int>> stack{{root, 0}};
    while (!stack.empty()) {
        const auto [element, depth] = stack.back();
        stack.pop_back();
        if (visited.size() >= limit || m_deps.clock->monotonic() >= deadline)
            break;
        if (depth > depthLimit || visited.contains(element))
            continue;
        visited.insert(element);
        m_deps.accessibility->setMessagingTimeout(element, messagingTimeout);
        results.append(element);
        if (text(platform::ax::kRole, element) == QLatin1String("AXWebArea"))
            continue; // page content is never walked
        const auto children = elements(platform::ax::kChildren, element);
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            stack.emplace_back(*it, depth + 1);
    }
    return results;
}

QList<ChromeTabMoveMenuAdapter::Element> ChromeTabMoveMenuAdapter::tabElements(const Element& window, Duration deadline) const
{
    QList<Element> tabs;
    for (const auto& element : descendants(window, 600, 16, deadline)) {
        if (text(platform::ax::kRole, element) == QLatin1String("AXRadioButton")
            && text(platform::ax::kSubrole, element) == QLatin1String("AXTabButton"))
            tabs.append(element);
    }
    return tabs;
}

std::optional<ChromeTabMoveMenuAdapter::Element> ChromeTabMoveMenuAdapter::selectedTab(const Element& window,
                                                                                       Duration deadline) const
{
    const auto truth = [&](const QString& attribute, const Element& element) -> std::optional<bool> {
        const auto value = m_deps.accessibility->copyAttribute(element, attribute);
        if (!value || !value->isNumber())
            return std::nullopt;
        return value->toBool();
    };
    std::optional<Element> selected;
    for (const auto& tab : tabElements(window, deadline)) {
        const bool isSelected = truth(platform::ax::kSelected, tab).value_or(false) || truth(platform::ax::kValue, tab).value_or(false);
        if (!isSelected)
            continue;
        if (selected)
            return std::nullopt;
        selected = tab;
    }
    return selected;
}

QList<std::pair<QString, ChromeTabMoveMenuAdapter::Element>>
ChromeTabMoveMenuAdapter::titledMenuItems(const Element& root, int limit, int depthLimit, Duration deadline) const
{
    QList<std::pair<QString, Element>> items;
    for (const auto& element : descendants(root, limit, depthLimit, deadline)) {
        if (text(platform::ax::kRole, element) != QLatin1String("AXMenuItem"))
            continue;
        if (const auto title = text(platform::ax::kTitle, element))
            items.append({*title, element});
    }
    return items;
}

std::optional<ChromeTabMoveMenuAdapter::Element>
ChromeTabMoveMenuAdapter::uniqueDestinationMenuItem(const Element& application, const QString& destinationTitle,
                                                    Duration deadline) const
{
    auto candidates = titledMenuItems(application, 450, 12, deadline);
    QList<Element> submenus;
    for (const auto& [title, element] : candidates)
        if (moveToWindowMenuTitles().contains(title))
            submenus.append(element);
    if (submenus.size() == 1) {
        // The submenu item itself is the walk's root: only what it holds can name a window.
        candidates = titledMenuItems(submenus.front(), 120, 6, deadline);
        candidates.removeIf([&](const std::pair<QString, Element>& item) { return item.second == submenus.front(); });
    }
    std::optional<Element> found;
    for (const auto& [title, element] : candidates) {
        if (!menuTitle(title, destinationTitle))
            continue;
        if (found)
            return std::nullopt;
        found = element;
    }
    return found;
}

std::optional<int> ChromeTabMoveMenuAdapter::steps(const ChromeResolvedTabMove& move, const ChromeTabMoveScriptAdapter& script) const
{
    auto& ax = *m_deps.accessibility;
    const Element application = ax.applicationElement(move.ownerPID);
    const Duration menuDeadline = std::min(m_deps.clock->monotonic() + menuBudget, move.deadline);
    ax.setMessagingTimeout(application, messagingTimeout);
    const auto focused = ax.copyAttribute(application, platform::ax::kFocusedWindow);
    const auto window = focused ? focused->toElement() : std::nullopt;
    if (!window)
        return std::nullopt;
    const auto tab = selectedTab(*window, menuDeadline);
    if (!tab || !ax.performAction(*tab, QStringLiteral("AXShowMenu")))
        return std::nullopt;
    const auto item = uniqueDestinationMenuItem(application, move.destinationTitle, menuDeadline);
    if (!item || !ax.performAction(*item, platform::ax::kPress))
        return std::nullopt;
    return script.waitForDestinationIndex(move);
}

ChromeCrossWindowMoveResult ChromeTabMoveMenuAdapter::move(const ChromeResolvedTabMove& move,
                                                           const ChromeTabMoveScriptAdapter& script) const
{
    if (!m_deps.accessibility || !m_deps.accessibility->isProcessTrusted() || move.destinationTitle.isEmpty())
        return ChromeCrossWindowMoveResult::failed();
    if (const auto index = steps(move, script))
        return ChromeCrossWindowMoveResult::moved(*index);
    // A context menu left open would swallow the user's next click.
    if (m_deps.keyEvents)
        m_deps.keyEvents->postKeyStroke(platform::VirtualKey::Escape, 0, move.ownerPID);
    return ChromeCrossWindowMoveResult::failed();
}

} // namespace quaymark
