// The AT-SPI backend: actions, presses and tab selection.

#include "Freedesktop/Accessibility/AtspiAccessibilityDetail.hpp"

namespace quaymark::platform {

using namespace atspi_detail;

std::expected<QList<AtspiAction>, AccessibilityError> AtspiAccessibility::atspiActions(const Entry& entry) const
{
    const auto answer = call(entry.reference, kAtspiAction, QStringLiteral("GetActions"));
    if (!answer) {
        if (answer.error() == AccessibilityError::AttributeUnsupported)
            return QList<AtspiAction>{}; // no Action interface: nothing to do
        return std::unexpected(answer.error());
    }
    const auto actions = AtspiAnswers::actions(*answer);
    if (!actions)
        return std::unexpected(AccessibilityError::Failure);
    return *actions;
}

std::expected<void, AccessibilityError> AtspiAccessibility::selectInParent(const Entry& entry) const
{
    const auto parentAnswer = property(entry.reference, kAtspiAccessible, QStringLiteral("Parent"));
    if (!parentAnswer)
        return std::unexpected(parentAnswer.error());
    const auto parent = AtspiAnswers::reference(*parentAnswer);
    if (!parent || parent->path == kAtspiNullPath || parent->bus != entry.reference.bus)
        return std::unexpected(AccessibilityError::ActionUnsupported);
    const auto indexAnswer = call(entry.reference, kAtspiAccessible, QStringLiteral("GetIndexInParent"));
    if (!indexAnswer)
        return std::unexpected(indexAnswer.error());
    const auto index = AtspiAnswers::integer(*indexAnswer);
    if (!index || *index < 0 || *index > std::numeric_limits<qint32>::max())
        return std::unexpected(AccessibilityError::Failure);
    const auto selected = call(*parent, kAtspiSelection, QStringLiteral("SelectChild"), {qint32(*index)});
    if (!selected)
        return std::unexpected(selected.error() == AccessibilityError::AttributeUnsupported ? AccessibilityError::ActionUnsupported
                                                                                            : selected.error());
    if (!AtspiAnswers::boolean(*selected).value_or(false))
        return std::unexpected(AccessibilityError::Failure);
    return {};
}

QString AtspiAccessibility::axAction(const QString& atspiAction)
{
    const QString name = atspiAction.trimmed().toLower();
    static const QSet<QString> presses{QStringLiteral("click"), QStringLiteral("press"), QStringLiteral("activate"),
                                       QStringLiteral("jump"), QStringLiteral("switch"), QStringLiteral("toggle")};
    static const QSet<QString> menus{QStringLiteral("showmenu"), QStringLiteral("show menu"), QStringLiteral("menu"),
                                     QStringLiteral("popup")};
    if (presses.contains(name))
        return ax::kPress;
    if (menus.contains(name))
        return kAtspiShowMenu;
    return {};
}

std::expected<QStringList, AccessibilityError> AtspiAccessibility::actionNames(const AccessibilityElement& element) const
{
    if (!isOwn(element))
        return std::unexpected(AccessibilityError::InvalidElement);
    const auto found = entry(element);
    if (!found)
        return std::unexpected(AccessibilityError::InvalidElement);
    if (found->menuList)
        return QStringList{};
    const auto kind = role(element, *found);
    if (!kind)
        return std::unexpected(kind.error());
    const auto actions = atspiActions(*found);
    if (!actions)
        return std::unexpected(actions.error());
    QStringList names;
    for (const AtspiAction& action : *actions) {
        const QString name = axAction(action.name);
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    if (pressActionIndex(*actions) && !names.contains(ax::kPress))
        names.prepend(ax::kPress);
    if (*kind == RolePageTab && !names.contains(ax::kPress))
        names << ax::kPress; // through the tab list's selection
    return names;
}

std::expected<void, AccessibilityError> AtspiAccessibility::performAction(const AccessibilityElement& element, const QString& action)
{
    if (!isOwn(element))
        return std::unexpected(AccessibilityError::InvalidElement);
    const auto found = entry(element);
    if (!found)
        return std::unexpected(AccessibilityError::InvalidElement);
    if (found->menuList)
        return std::unexpected(AccessibilityError::ActionUnsupported);
    if (answersWithoutWaiting()) {
        // Refused from what is known; the press itself goes out from the worker.
        if (isUnresponsive(found->reference.bus))
            return std::unexpected(AccessibilityError::CannotComplete);
        const auto kind = role(element, *found);
        if (kind && !(action == ax::kPress && *kind == RolePageTab)) {
            if (const auto actions = atspiActions(*found); actions && !actionIndex(*actions, action))
                return std::unexpected(AccessibilityError::ActionUnsupported);
        }
        if (!sendCommand([this, element, action] { (void)performAction(element, action); }))
            return std::unexpected(AccessibilityError::CannotComplete);
        return {};
    }
    const auto kind = role(element, *found);
    if (!kind)
        return std::unexpected(kind.error());
    if (action == ax::kPress && *kind == RolePageTab)
        return selectTab(*found);
    return doAction(*found, action);
}

std::optional<qsizetype> AtspiAccessibility::actionIndex(const QList<AtspiAction>& actions, const QString& action)
{
    if (action == ax::kPress)
        return pressActionIndex(actions);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (axAction(actions[i].name) == action)
            return i;
    }
    return std::nullopt;
}

std::optional<qsizetype> AtspiAccessibility::pressActionIndex(const QList<AtspiAction>& actions)
{
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (axAction(actions[i].name) == ax::kPress)
            return i;
    }
    // Toolkits that leave their one action unnamed ("", ";;"): a press runs the first.
    if (!actions.isEmpty()
        && std::none_of(actions.front().name.cbegin(), actions.front().name.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
        return 0;
    return std::nullopt;
}

std::expected<void, AccessibilityError> AtspiAccessibility::doAction(const Entry& entry, const QString& action) const
{
    const auto actions = atspiActions(entry);
    if (!actions)
        return std::unexpected(actions.error());
    const std::optional<qsizetype> index = actionIndex(*actions, action);
    if (!index)
        return std::unexpected(AccessibilityError::ActionUnsupported);
    const auto done = call(entry.reference, kAtspiAction, QStringLiteral("DoAction"), {qint32(*index)});
    if (!done)
        return std::unexpected(done.error() == AccessibilityError::AttributeUnsupported ? AccessibilityError::ActionUnsupported
                                                                                        : done.error());
    return AtspiAnswers::boolean(*done).value_or(false) ? std::expected<void, AccessibilityError>()
                                                         : std::unexpected(AccessibilityError::CannotComplete);
}

std::expected<void, AccessibilityError> AtspiAccessibility::selectTab(const Entry& entry) const
{
    // The tab list's selection where it offers one, else the tab's own action.
    const auto selected = selectInParent(entry);
    if (selected || (selected.error() != AccessibilityError::ActionUnsupported && selected.error() != AccessibilityError::Failure))
        return selected;
    const auto pressed = doAction(entry, ax::kPress);
    if (!pressed && pressed.error() == AccessibilityError::ActionUnsupported)
        return selected;
    return pressed;
}

} // namespace quaymark::platform
