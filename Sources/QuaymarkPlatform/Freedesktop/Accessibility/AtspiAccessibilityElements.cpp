// The AT-SPI backend: elements, their attributes, hit testing and window contents.

#include "Freedesktop/Accessibility/AtspiAccessibilityDetail.hpp"

namespace quaymark::platform {

using namespace atspi_detail;

AccessibilityElement AtspiAccessibility::element(const AtspiReference& reference, qint32 pid, bool menuList) const
{
    // A menu's item list is keyed apart from the menu (no object path has a '#').
    const AtspiReference key = menuList ? AtspiReference{reference.bus, reference.path + u'#'} : reference;
    QMutexLocker lock(&m_mutex);
    if (const auto it = m_tokens.constFind(key); it != m_tokens.cend())
        return {*it, pid};
    const quint64 token = kAtspiElementMark | (m_nextToken++ & (kAtspiElementMark - 1));
    Entry created{reference, pid, std::nullopt};
    created.menuList = menuList;
    m_entries.insert(token, created);
    m_tokens.insert(key, token);
    m_order.push_back(token);
    while (qsizetype(m_order.size()) > maximumElements) {
        const quint64 oldest = m_order.front();
        m_order.pop_front();
        if (const auto gone = m_entries.constFind(oldest); gone != m_entries.cend()) {
            m_tokens.remove(gone->menuList ? AtspiReference{gone->reference.bus, gone->reference.path + u'#'} : gone->reference);
            m_entries.erase(gone);
        }
    }
    return {token, pid};
}

std::optional<QString> AtspiAccessibility::elementIdentity(const AccessibilityElement& element) const
{
    if (!isOwn(element))
        return std::nullopt;
    const auto found = entry(element);
    if (!found || found->menuList || found->reference.isNull())
        return std::nullopt;
    // Bus names start with ':' or a letter and paths with '/': the two never run together.
    return found->reference.bus + found->reference.path;
}

std::optional<AtspiAccessibility::Entry> AtspiAccessibility::entry(const AccessibilityElement& element) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(element.token);
    if (it == m_entries.cend())
        return std::nullopt;
    return *it;
}

std::expected<quint32, AccessibilityError> AtspiAccessibility::role(const AccessibilityElement& element, const Entry& entry) const
{
    if (entry.role)
        return *entry.role;
    const auto answer = call(entry.reference, kAtspiAccessible, QStringLiteral("GetRole"));
    if (!answer)
        return std::unexpected(answer.error());
    const auto number = AtspiAnswers::integer(*answer);
    if (!number || *number < 0 || *number > 0xFFFF)
        return std::unexpected(AccessibilityError::Failure);
    QMutexLocker lock(&m_mutex);
    if (auto it = m_entries.find(element.token); it != m_entries.end())
        it->role = quint32(*number);
    return quint32(*number);
}

std::expected<quint64, AccessibilityError> AtspiAccessibility::states(const Entry& entry) const
{
    const auto answer = call(entry.reference, kAtspiAccessible, QStringLiteral("GetState"));
    if (!answer)
        return std::unexpected(answer.error());
    const auto mask = AtspiAnswers::states(*answer);
    if (!mask)
        return std::unexpected(AccessibilityError::Failure);
    return *mask;
}

std::expected<QList<AccessibilityElement>, AccessibilityError> AtspiAccessibility::children(const Entry& entry) const
{
    const auto answer = call(entry.reference, kAtspiAccessible, QStringLiteral("GetChildren"));
    if (!answer)
        return std::unexpected(answer.error());
    const auto references = AtspiAnswers::references(*answer);
    if (!references)
        return std::unexpected(AccessibilityError::Failure);
    QList<AccessibilityElement> result;
    for (const AtspiReference& reference : *references) {
        if (reference.path != kAtspiNullPath)
            result.append(element(reference, entry.pid));
    }
    return result;
}

std::expected<QRect, AccessibilityError> AtspiAccessibility::extents(const Entry& entry) const
{
    const auto answer = call(entry.reference, kAtspiComponent, QStringLiteral("GetExtents"), {QVariant::fromValue(quint32(0))});
    if (!answer)
        return std::unexpected(answer.error());
    const auto rect = AtspiAnswers::extents(*answer);
    if (!rect)
        return std::unexpected(AccessibilityError::Failure);
    return *rect;
}

std::expected<QList<AccessibilityElement>, AccessibilityError> AtspiAccessibility::findBelow(const QList<AccessibilityElement>& starts,
                                                                                        quint32 wanted, int maximumDepth,
                                                                                        int maximumNodes, qsizetype maximumFound) const
{
    QList<AccessibilityElement> result;
    std::deque<std::pair<AccessibilityElement, int>> queue;
    for (const AccessibilityElement& start : starts)
        queue.emplace_back(start, 0);
    QSet<quint64> seen;
    while (!queue.empty() && seen.size() < maximumNodes && result.size() < maximumFound) {
        const auto [current, depth] = queue.front();
        queue.pop_front();
        if (seen.contains(current.token))
            continue;
        seen.insert(current.token);
        const auto found = entry(current);
        if (!found)
            continue;
        const auto kind = role(current, *found);
        if (!kind) {
            if (kind.error() == AccessibilityError::CannotComplete)
                return std::unexpected(kind.error());
            continue;
        }
        if (*kind == wanted) {
            result.append(current);
            continue;
        }
        if (depth >= maximumDepth)
            continue;
        const auto below = children(*found);
        if (!below)
            continue;
        for (const AccessibilityElement& child : *below)
            queue.emplace_back(child, depth + 1);
    }
    return result;
}

std::optional<AccessibilityElement> AtspiAccessibility::findMenuBar(const AccessibilityElement& start) const
{
    const auto found = findBelow({start}, RoleMenuBar, menuBarSearchDepth, menuBarSearchNodes, 1);
    if (!found || found->isEmpty())
        return std::nullopt;
    return found->front();
}

std::expected<bool, AccessibilityError> AtspiAccessibility::isUnderMenuBar(const AccessibilityElement& menu, const Entry& entry) const
{
    if (entry.underMenuBar)
        return *entry.underMenuBar;
    const auto answer = property(entry.reference, kAtspiAccessible, QStringLiteral("Parent"));
    if (!answer)
        return std::unexpected(answer.error());
    const auto parent = AtspiAnswers::reference(*answer);
    bool under = false;
    if (parent && parent->bus == entry.reference.bus && parent->path != kAtspiNullPath) {
        const AccessibilityElement parentElement = element(*parent, entry.pid);
        const auto parentEntry = this->entry(parentElement);
        const auto parentRole = parentEntry ? role(parentElement, *parentEntry) : std::expected<quint32, AccessibilityError>(0u);
        if (!parentRole)
            return std::unexpected(parentRole.error());
        under = *parentRole == RoleMenuBar;
    }
    QMutexLocker lock(&m_mutex);
    if (auto it = m_entries.find(menu.token); it != m_entries.end())
        it->underMenuBar = under;
    return under;
}

std::expected<AccessibilityValue, AccessibilityError> AtspiAccessibility::menuListAttribute(const Entry& entry, const QString& attribute) const
{
    if (attribute == ax::kRole)
        return AccessibilityValue(ax::kMenu);
    if (attribute == ax::kEnabled)
        return AccessibilityValue(true);
    if (attribute == ax::kParent)
        return AccessibilityValue(element(entry.reference, entry.pid));
    if (attribute == ax::kChildren) {
        const auto items = children(entry);
        if (!items)
            return std::unexpected(items.error());
        return AccessibilityValue(*items);
    }
    return std::unexpected(AccessibilityError::AttributeUnsupported);
}

std::expected<AccessibilityValue, AccessibilityError> AtspiAccessibility::textValue(const Entry& entry) const
{
    // The size first, so a huge text is never asked for whole.
    const auto countAnswer = property(entry.reference, kAtspiText, QStringLiteral("CharacterCount"));
    if (!countAnswer)
        return std::unexpected(countAnswer.error() == AccessibilityError::AttributeUnsupported ? AccessibilityError::NoValue
                                                                                               : countAnswer.error());
    const auto count = AtspiAnswers::integer(*countAnswer);
    if (!count || *count < 0 || *count > std::numeric_limits<qint32>::max())
        return std::unexpected(AccessibilityError::Failure);
    if (*count == 0)
        return AccessibilityValue(QString());
    const qint64 end = std::min(*count, maximumTextValueLength);
    const auto answer = call(entry.reference, kAtspiText, QStringLiteral("GetText"), {qint32(0), qint32(end)});
    if (!answer)
        return std::unexpected(answer.error());
    const auto text = AtspiAnswers::boundedText(*answer, *count, qsizetype(maximumTextValueLength));
    if (!text)
        return std::unexpected(AccessibilityError::Failure);
    return AccessibilityValue(*text);
}

std::expected<QList<AccessibilityElement>, AccessibilityError> AtspiAccessibility::tabPages(const AccessibilityElement& tab,
                                                                                        const Entry& entry) const
{
    QList<AtspiReference> controlled;
    const quint64 events = m_eventsHeard.load();
    const bool kept = entry.controlled
                      && (!entry.controlled->isEmpty() || entry.controlledAtEvents == events
                          || entry.emptyControlledAnswers >= emptyControlledAnswersKept);
    if (kept) {
        controlled = *entry.controlled;
    } else {
        const auto answer = call(entry.reference, kAtspiAccessible, QStringLiteral("GetRelationSet"));
        if (!answer)
            return std::unexpected(answer.error());
        const auto targets = AtspiAnswers::relationTargets(*answer, RelationControllerFor);
        if (!targets)
            return std::unexpected(AccessibilityError::Failure);
        for (const AtspiReference& target : *targets)
            if (target.bus == entry.reference.bus && target.path != kAtspiNullPath && target != entry.reference)
                controlled.append(target);
        QMutexLocker lock(&m_mutex);
        if (auto it = m_entries.find(tab.token); it != m_entries.end()) {
            it->controlled = controlled;
            it->controlledAtEvents = events;
            it->emptyControlledAnswers = controlled.isEmpty() ? it->emptyControlledAnswers + 1 : 0;
        }
    }
    QList<AccessibilityElement> panels;
    for (const AtspiReference& target : std::as_const(controlled))
        panels.append(element(target, entry.pid));
    return findBelow(panels, RoleDocumentWeb, tabPageSearchDepth, tabPageSearchNodes, tabPageSearchNodes);
}

std::expected<AccessibilityValue, AccessibilityError> AtspiAccessibility::rangeValue(const Entry& entry, const QString& name) const
{
    const auto answer = property(entry.reference, kAtspiValue, name);
    if (!answer)
        return std::unexpected(answer.error() == AccessibilityError::AttributeUnsupported ? AccessibilityError::NoValue
                                                                                          : answer.error());
    const auto number = AtspiAnswers::number(*answer);
    if (!number)
        return std::unexpected(AccessibilityError::Failure);
    return AccessibilityValue(*number);
}

std::optional<AccessibilityElement> AtspiAccessibility::showingChildAt(const Entry& entry, QPoint pixel) const
{
    const auto all = children(entry);
    if (!all)
        return std::nullopt;
    for (qsizetype i = 0; i < std::min(all->size(), hitTestChildren); ++i) {
        const auto childEntry = this->entry((*all)[i]);
        if (!childEntry)
            continue;
        const auto mask = states(*childEntry);
        if (!mask || !atspiHasState(*mask, StateShowing))
            continue;
        const auto rect = extents(*childEntry);
        if (rect && rect->contains(pixel))
            return (*all)[i];
    }
    return std::nullopt;
}

std::expected<AccessibilityElement, AccessibilityError> AtspiAccessibility::elementAtPosition(const AccessibilityElement& application,
                                                                                             QPointF point) const
{
    if (!isOwn(application))
        return std::unexpected(AccessibilityError::InvalidElement);
    const auto applicationEntry = entry(application);
    if (!applicationEntry)
        return std::unexpected(AccessibilityError::InvalidElement);
    const double scale = m_options.pixelsPerPoint > 0 ? m_options.pixelsPerPoint : 1.0;
    const QPointF scaled = point * scale;
    if (!std::isfinite(scaled.x()) || !std::isfinite(scaled.y()) || std::abs(scaled.x()) > 1e9 || std::abs(scaled.y()) > 1e9)
        return std::unexpected(AccessibilityError::IllegalArgument);
    const QPoint pixel = scaled.toPoint();
    // The application's showing window under the point; its children are asked from there.
    const auto window = showingChildAt(*applicationEntry, pixel);
    if (!window)
        return std::unexpected(AccessibilityError::NoValue);
    AccessibilityElement current = *window;
    for (int step = 0; step < hitTestSteps; ++step) {
        const auto currentEntry = entry(current);
        if (!currentEntry)
            return std::unexpected(AccessibilityError::InvalidElement);
        std::optional<AccessibilityElement> next;
        const auto answer = call(currentEntry->reference, kAtspiComponent, QStringLiteral("GetAccessibleAtPoint"),
                                 {qint32(pixel.x()), qint32(pixel.y()), quint32(0)});
        if (!answer && answer.error() == AccessibilityError::CannotComplete)
            return std::unexpected(answer.error());
        const auto reference = answer ? AtspiAnswers::reference(*answer) : std::nullopt;
        if (reference && reference->path != kAtspiNullPath && reference->bus == currentEntry->reference.bus
            && *reference != currentEntry->reference) {
            const AccessibilityElement candidate = element(*reference, currentEntry->pid);
            const auto candidateEntry = entry(candidate);
            const auto mask = candidateEntry ? states(*candidateEntry) : std::expected<quint64, AccessibilityError>(0);
            if (mask && atspiHasState(*mask, StateShowing))
                next = candidate;
        }
        // A hidden answer, or none: the showing children are looked at here.
        if (!next)
            next = showingChildAt(*currentEntry, pixel);
        if (!next || *next == current)
            break;
        current = *next;
    }
    return current;
}

std::pair<QString, QString> AtspiAccessibility::axRole(quint32 role)
{
    switch (role) {
    case RoleApplication: return {QStringLiteral("AXApplication"), {}};
    case RoleFrame:
    case RoleWindow: return {QStringLiteral("AXWindow"), QStringLiteral("AXStandardWindow")};
    case RoleDialog:
    case RoleAlert: return {QStringLiteral("AXWindow"), QStringLiteral("AXDialog")};
    case RolePageTabList: return {QStringLiteral("AXTabGroup"), {}};
    case RolePageTab: return {QStringLiteral("AXRadioButton"), QStringLiteral("AXTabButton")};
    case RolePushButton: return {ax::kButton, {}};
    case RoleToggleButton:
    case RoleCheckBox: return {QStringLiteral("AXCheckBox"), {}};
    case RoleRadioButton: return {QStringLiteral("AXRadioButton"), {}};
    case RoleMenuBar: return {QStringLiteral("AXMenuBar"), {}};
    case RoleMenu: return {QStringLiteral("AXMenuBarItem"), {}};
    case RolePopupMenu: return {ax::kMenu, {}};
    case RoleMenuItem:
    case RoleCheckMenuItem:
    case RoleRadioMenuItem: return {QStringLiteral("AXMenuItem"), {}};
    case RoleLabel:
    case RoleStatic:
    case RoleHeading: return {ax::kStaticText, {}};
    case RoleText:
    case RoleEntry:
    case RolePasswordText: return {QStringLiteral("AXTextField"), {}};
    case RoleComboBox: return {QStringLiteral("AXComboBox"), {}};
    case RoleList:
    case RoleListBox: return {QStringLiteral("AXList"), {}};
    case RoleListItem: return {QStringLiteral("AXCell"), {}};
    case RoleTable: return {QStringLiteral("AXTable"), {}};
    case RoleTableRow: return {ax::kRow, {}};
    case RoleTableCell: return {QStringLiteral("AXCell"), {}};
    case RoleTree:
    case RoleTreeTable: return {ax::kOutline, {}};
    case RoleTreeItem: return {ax::kRow, {}};
    case RoleScrollPane: return {QStringLiteral("AXScrollArea"), {}};
    case RoleScrollBar: return {QStringLiteral("AXScrollBar"), {}};
    case RoleSlider: return {QStringLiteral("AXSlider"), {}};
    case RoleSpinButton: return {QStringLiteral("AXIncrementor"), {}};
    case RoleProgressBar: return {QStringLiteral("AXProgressIndicator"), {}};
    case RoleToolBar: return {QStringLiteral("AXToolbar"), {}};
    case RoleSplitPane: return {QStringLiteral("AXSplitGroup"), {}};
    case RoleSeparator: return {QStringLiteral("AXSplitter"), {}};
    case RoleImage:
    case RoleIcon: return {QStringLiteral("AXImage"), {}};
    case RoleLink: return {QStringLiteral("AXLink"), {}};
    case RoleDocumentWeb: return {ax::kWebArea, {}};
    case RoleToolTip: return {QStringLiteral("AXHelpTag"), {}};
    case RoleFiller:
    case RolePanel:
    case RoleGrouping:
    case RoleStatusBar:
    case RoleDocumentFrame: return {ax::kGroup, {}};
    default: return {QStringLiteral("AXUnknown"), {}};
    }
}

AccessibilityElement AtspiAccessibility::applicationElement(qint32 pid) const
{
    if (const auto bus = busOf(pid))
        return element({*bus, kAtspiRootPath}, pid);
    if (isConnected())
        scheduleApplicationRefresh();
    return AccessibilityElement{};
}

std::expected<AccessibilityValue, AccessibilityError> AtspiAccessibility::copyAttribute(const AccessibilityElement& element,
                                                                                       const QString& attribute) const
{
    if (!isOwn(element))
        return std::unexpected(AccessibilityError::InvalidElement);
    const auto found = entry(element);
    if (!found)
        return std::unexpected(AccessibilityError::InvalidElement);
    if (found->menuList)
        return menuListAttribute(*found, attribute);
    const auto kind = role(element, *found);
    if (!kind)
        return std::unexpected(kind.error());
    auto [axRoleName, axSubrole] = axRole(*kind);
    if (*kind == RoleMenu && (attribute == ax::kRole || attribute == ax::kChildren)) {
        // A menu is a menu bar's title or a submenu's item; its items hang below an AXMenu.
        const auto under = isUnderMenuBar(element, *found);
        if (!under)
            return std::unexpected(under.error());
        if (attribute == ax::kChildren)
            return AccessibilityValue(QList<AccessibilityElement>{this->element(found->reference, found->pid, true)});
        axRoleName = *under ? QStringLiteral("AXMenuBarItem") : QStringLiteral("AXMenuItem");
    }
    const auto textProperty = [&](const QString& name) -> std::expected<AccessibilityValue, AccessibilityError> {
        const auto answer = property(found->reference, kAtspiAccessible, name);
        if (!answer)
            return std::unexpected(answer.error());
        const auto text = AtspiAnswers::text(*answer);
        if (!text)
            return std::unexpected(AccessibilityError::Failure);
        return AccessibilityValue(*text);
    };
    const auto state = [&](quint32 which) -> std::expected<AccessibilityValue, AccessibilityError> {
        const auto mask = states(*found);
        if (!mask)
            return std::unexpected(mask.error());
        return AccessibilityValue(atspiHasState(*mask, which));
    };
    const auto filteredChildren = [&](const auto& keep) -> std::expected<AccessibilityValue, AccessibilityError> {
        const auto all = children(*found);
        if (!all)
            return std::unexpected(all.error());
        // A tab strip is read whole: its tabs' roles, names and states asked together.
        if (attribute == kAtspiTabs)
            prefetchTabs(*all);
        QList<AccessibilityElement> kept;
        for (const AccessibilityElement& child : *all) {
            const auto childEntry = entry(child);
            if (!childEntry)
                continue;
            const auto childRole = role(child, *childEntry);
            if (!childRole) {
                if (childRole.error() == AccessibilityError::CannotComplete)
                    return std::unexpected(childRole.error());
                continue;
            }
            if (keep(*childRole))
                kept.append(child);
        }
        return AccessibilityValue(kept);
    };
    if (attribute == ax::kRole)
        return AccessibilityValue(axRoleName);
    if (attribute == ax::kSubrole) {
        if (axSubrole.isEmpty())
            return std::unexpected(AccessibilityError::NoValue);
        return AccessibilityValue(axSubrole);
    }
    if (attribute == kAtspiRoleDescription) {
        const auto answer = call(found->reference, kAtspiAccessible, QStringLiteral("GetRoleName"));
        if (!answer)
            return std::unexpected(answer.error());
        const auto text = AtspiAnswers::text(*answer);
        return text ? std::expected<AccessibilityValue, AccessibilityError>(AccessibilityValue(*text))
                    : std::unexpected(AccessibilityError::Failure);
    }
    if (attribute == ax::kTitle)
        return textProperty(QStringLiteral("Name"));
    if (attribute == ax::kDescription)
        return textProperty(QStringLiteral("Description"));
    if (attribute == ax::kIdentifier)
        return textProperty(QStringLiteral("AccessibleId"));
    if (attribute == ax::kChildren) {
        const auto all = children(*found);
        if (!all)
            return std::unexpected(all.error());
        return AccessibilityValue(*all);
    }
    if (attribute == ax::kParent) {
        const auto answer = property(found->reference, kAtspiAccessible, QStringLiteral("Parent"));
        if (!answer)
            return std::unexpected(answer.error());
        const auto parent = AtspiAnswers::reference(*answer);
        if (!parent || parent->path == kAtspiNullPath || parent->bus != found->reference.bus)
            return std::unexpected(AccessibilityError::NoValue);
        return AccessibilityValue(this->element(*parent, found->pid));
    }
    if (attribute == ax::kPosition || attribute == ax::kSize) {
        const auto rect = extents(*found);
        if (!rect)
            return std::unexpected(rect.error());
        const double scale = m_options.pixelsPerPoint > 0 ? m_options.pixelsPerPoint : 1.0;
        const QRectF points(QPointF(rect->topLeft()) / scale, QSizeF(rect->size()) / scale);
        return attribute == ax::kPosition ? AccessibilityValue(points.topLeft()) : AccessibilityValue(points.size());
    }
    if (attribute == ax::kEnabled) {
        const auto mask = states(*found);
        if (!mask)
            return std::unexpected(mask.error());
        return AccessibilityValue(atspiHasState(*mask, StateEnabled) || atspiHasState(*mask, StateSensitive));
    }
    if (attribute == ax::kFocused)
        return state(StateFocused);
    if (attribute == ax::kHidden) {
        const auto mask = states(*found);
        if (!mask)
            return std::unexpected(mask.error());
        return AccessibilityValue(!atspiHasState(*mask, StateShowing));
    }
    if (attribute == ax::kSelected)
        return state(StateSelected);
    if (attribute == ax::kElementBusy)
        return state(StateBusy);
    if (attribute == ax::kValue) {
        if (*kind == RolePasswordText)
            return std::unexpected(AccessibilityError::NoValue); // never read
        if (atspiIsTextField(*kind))
            return textValue(*found);
        if (atspiIsRange(*kind))
            return rangeValue(*found, QStringLiteral("CurrentValue"));
        if (*kind == RolePageTab)
            return state(StateSelected);
        if (atspiIsCheckable(*kind))
            return state(StateChecked);
        if (axRoleName == ax::kStaticText)
            return textProperty(QStringLiteral("Name"));
        return std::unexpected(AccessibilityError::AttributeUnsupported);
    }
    if ((attribute == kAtspiMinValue || attribute == kAtspiMaxValue) && atspiIsRange(*kind))
        return rangeValue(*found, attribute == kAtspiMinValue ? QStringLiteral("MinimumValue") : QStringLiteral("MaximumValue"));
    if (attribute == ax::kMinimized && atspiIsWindowRole(*kind))
        return state(StateIconified);
    if (attribute == ax::kURL && *kind == RoleDocumentWeb) {
        // A page's address: Firefox names it DocURL, Chromium URI.
        for (const QString& name : {QStringLiteral("DocURL"), QStringLiteral("URI")}) {
            const auto answer = call(found->reference, kAtspiDocument, QStringLiteral("GetAttributeValue"), {name});
            if (!answer) {
                if (answer.error() == AccessibilityError::AttributeUnsupported)
                    continue;
                return std::unexpected(answer.error());
            }
            const auto text = AtspiAnswers::text(*answer);
            if (!text || text->isEmpty() || text->size() > maximumAddressLength)
                continue;
            const QUrl address(*text, QUrl::StrictMode);
            if (address.isValid() && !address.scheme().isEmpty())
                return AccessibilityValue(address);
        }
        return std::unexpected(AccessibilityError::NoValue);
    }
    if (attribute == ax::kLinkedUIElements && *kind == RolePageTab) {
        const auto pages = tabPages(element, *found);
        if (!pages)
            return std::unexpected(pages.error());
        return AccessibilityValue(*pages);
    }
    if (attribute == kAtspiTabs && *kind == RolePageTabList)
        return filteredChildren([](quint32 childRole) { return childRole == RolePageTab; });
    if (attribute == ax::kWindows && *kind == RoleApplication)
        return filteredChildren(atspiIsWindowRole);
    if (attribute == kAtspiMenuBar && (*kind == RoleApplication || atspiIsWindowRole(*kind))) {
        if (const auto bar = findMenuBar(element))
            return AccessibilityValue(*bar);
        return std::unexpected(AccessibilityError::NoValue);
    }
    return std::unexpected(AccessibilityError::AttributeUnsupported);
}

std::expected<void, AccessibilityError> AtspiAccessibility::setAttribute(const AccessibilityElement& element, const QString& attribute,
                                                                        const AccessibilityValue& value)
{
    if (!isOwn(element))
        return std::unexpected(AccessibilityError::InvalidElement);
    const auto found = entry(element);
    if (!found)
        return std::unexpected(AccessibilityError::InvalidElement);
    if (found->menuList)
        return std::unexpected(AccessibilityError::AttributeUnsupported);
    if (answersWithoutWaiting()) {
        // Refused from what is known; the selection or the focus goes out from the worker.
        if (attribute != ax::kSelected && attribute != ax::kValue && attribute != ax::kFocused)
            return std::unexpected(AccessibilityError::AttributeUnsupported);
        const auto flag = value.toBool();
        if (!flag)
            return std::unexpected(AccessibilityError::IllegalArgument);
        if (isUnresponsive(found->reference.bus))
            return std::unexpected(AccessibilityError::CannotComplete);
        const auto kind = role(element, *found);
        if (kind && attribute != ax::kFocused && *kind != RolePageTab)
            return std::unexpected(AccessibilityError::AttributeUnsupported);
        if (!*flag)
            return {};
        if (!sendCommand([this, element, attribute, value] { (void)setAttribute(element, attribute, value); }))
            return std::unexpected(AccessibilityError::CannotComplete);
        return {};
    }
    const auto kind = role(element, *found);
    if (!kind)
        return std::unexpected(kind.error());
    const auto flag = value.toBool();
    if ((attribute == ax::kSelected || attribute == ax::kValue) && *kind == RolePageTab) {
        if (!flag)
            return std::unexpected(AccessibilityError::IllegalArgument);
        if (!*flag)
            return {}; // a tab is unselected by selecting another
        return selectTab(*found);
    }
    if (attribute == ax::kFocused) {
        if (!flag)
            return std::unexpected(AccessibilityError::IllegalArgument);
        if (!*flag)
            return {};
        const auto answer = call(found->reference, kAtspiComponent, QStringLiteral("GrabFocus"));
        if (!answer)
            return std::unexpected(answer.error());
        return AtspiAnswers::boolean(*answer).value_or(false) ? std::expected<void, AccessibilityError>()
                                                               : std::unexpected(AccessibilityError::CannotComplete);
    }
    return std::unexpected(AccessibilityError::AttributeUnsupported);
}

std::optional<std::expected<quint32, AccessibilityError>> AtspiAccessibility::windowNumber(const AccessibilityElement& window) const
{
    if (!isOwn(window))
        return std::nullopt;
    // The window manager's element of the window has the number.
    return std::expected<quint32, AccessibilityError>(std::unexpected(AccessibilityError::AttributeUnsupported));
}

std::optional<AccessibilityElement> AtspiAccessibility::remoteWindowElement(qint32, quint32, Duration) const
{
    // Windows on other virtual desktops are the window manager's.
    return std::nullopt;
}

std::optional<AccessibilityElement> AtspiAccessibility::windowContent(qint32 pid, quint32 windowNumber, const QString& title,
                                                                      const QRect& frame) const
{
    Q_UNUSED(windowNumber);
    const auto bus = busOf(pid);
    if (!bus)
        return std::nullopt;
    const AccessibilityElement application = element({*bus, kAtspiRootPath}, pid);
    const auto applicationEntry = entry(application);
    if (!applicationEntry)
        return std::nullopt;
    const auto all = children(*applicationEntry);
    if (!all)
        return std::nullopt;
    struct Candidate {
        AccessibilityElement element;
        Entry entry;
        QString name;
    };
    QList<Candidate> candidates;
    for (const AccessibilityElement& child : *all) {
        const auto childEntry = entry(child);
        if (!childEntry)
            continue;
        const auto childRole = role(child, *childEntry);
        if (!childRole)
            return std::nullopt; // a silent application shows nothing, at once
        if (!atspiIsWindowRole(*childRole))
            continue;
        const auto name = property(childEntry->reference, kAtspiAccessible, QStringLiteral("Name"));
        if (!name)
            return std::nullopt;
        candidates.append({child, *childEntry, AtspiAnswers::text(*name).value_or(QString())});
    }
    QList<const Candidate*> named;
    for (const Candidate& candidate : std::as_const(candidates)) {
        if (!title.isEmpty() && candidate.name == title)
            named.append(&candidate);
    }
    if (named.size() == 1)
        return named.front()->element;
    if (candidates.size() == 1)
        return candidates.front().element;
    // Same titles, or none: the window whose content lies inside the frame.
    for (const Candidate* candidate : named.isEmpty() ? QList<const Candidate*>() : named) {
        const auto rect = extents(candidate->entry);
        if (rect && frame.contains(rect->center()))
            return candidate->element;
    }
    if (named.isEmpty()) {
        for (const Candidate& candidate : std::as_const(candidates)) {
            const auto rect = extents(candidate.entry);
            if (rect && frame.contains(rect->center()))
                return candidate.element;
        }
    }
    return std::nullopt;
}

void AtspiAccessibility::setWindowElementResolver(WindowElementResolver resolver)
{
    QMutexLocker lock(&m_mutex);
    m_resolver = std::move(resolver);
}

} // namespace quaymark::platform
