#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Simulated/SimulatedDesktop.hpp"

#include <algorithm>

// How the simulated applications answer presses on their own elements and the key equivalents of
// their menu commands: outline rows select and fold, sidebars open, rows and windows appear.

namespace quaymark::platform {

namespace {

using quaymark::platform::ax::kRow;
using quaymark::platform::ax::kOutline;
using quaymark::platform::ax::kStaticText;
using quaymark::platform::ax::kSelected;
using quaymark::platform::ax::kDisclosing;

AccessibilityValue* attribute(SimulatedElement& element, const QString& name)
{
    for (auto& [key, value] : element.attributes) {
        if (key == name)
            return &value;
    }
    return nullptr;
}

bool hasAttribute(const SimulatedElement& element, const QString& name)
{
    return std::any_of(element.attributes.cbegin(), element.attributes.cend(),
                       [&](const auto& entry) { return entry.first == name; });
}

SimulatedElement* elementAt(QList<SimulatedElement>& elements, const QList<int>& path)
{
    QList<SimulatedElement>* level = &elements;
    SimulatedElement* found = nullptr;
    for (int index : path) {
        if (index < 0 || index >= level->size())
            return nullptr;
        found = &(*level)[index];
        level = &found->children;
    }
    return found;
}

// Depth-first in document order; the visitor answers true to stop. Answers whether it stopped.
template <typename Elements, typename Visitor>
bool visit(Elements& elements, QList<int>& path, const Visitor& visitor)
{
    for (int i = 0; i < elements.size(); ++i) {
        path.append(i);
        const bool stop = visitor(elements[i], path) || visit(elements[i].children, path, visitor);
        path.removeLast();
        if (stop)
            return true;
    }
    return false;
}

// Every row of the window that can be selected loses its selection.
void clearSelection(SimulatedWindow& window)
{
    QList<int> path;
    visit(window.elements, path, [](SimulatedElement& element, const QList<int>&) {
        if (element.role == kRow) {
            if (auto* selected = attribute(element, kSelected))
                *selected = false;
        }
        return false;
    });
}

bool modifiersMatch(const SimulatedMenuItem& item, quint64 flags)
{
    // The menu's modifier bits: 1 shift, 2 option, 4 control, 8 without command.
    const auto has = [flags](KeyModifier modifier) {
        const auto bit = static_cast<quint64>(modifier);
        return (flags & bit) == bit;
    };
    return has(KeyModifier::Command) == !(item.keyModifiers & 8) && has(KeyModifier::Shift) == bool(item.keyModifiers & 1)
        && has(KeyModifier::Option) == bool(item.keyModifiers & 2) && has(KeyModifier::Control) == bool(item.keyModifiers & 4);
}

const SimulatedMenuItem* keyEquivalentItem(const QList<SimulatedMenuItem>& items, const KeyEvent& event, QStringList& titles)
{
    for (const auto& item : items) {
        titles.append(item.title);
        if (item.items.isEmpty()) {
            if (item.isEnabled && item.virtualKey == int(event.virtualKey) && modifiersMatch(item, event.flags)
                && (item.pressEffect.kind != SimulatedPressEffect::Kind::None || !item.identifier.isEmpty()))
                return &item;
        } else if (const auto* found = keyEquivalentItem(item.items, event, titles)) {
            return found;
        }
        titles.removeLast();
    }
    return nullptr;
}

} // namespace

const SimulatedElement* SimulatedDesktop::elementWithIdentifier(qint32 pid, const QString& identifier) const
{
    const auto guard = lock();
    for (const auto* window : windowsOf(pid)) {
        const SimulatedElement* found = nullptr;
        QList<int> path;
        visit(window->elements, path, [&](const SimulatedElement& element, const QList<int>&) {
            if (element.identifier == identifier)
                found = &element;
            return found != nullptr;
        });
        if (found)
            return found;
    }
    return nullptr;
}

bool SimulatedDesktop::setElementHidden(qint32 pid, const QString& identifier, bool hidden)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    for (auto& window : m_state.windows) {
        QList<int> path;
        const bool found = window.ownerPid == pid
            && visit(window.elements, path, [&](SimulatedElement& element, const QList<int>&) {
                   if (element.identifier != identifier)
                       return false;
                   element.isHidden = hidden;
                   return true;
               });
        if (found)
            return true;
    }
    return false;
}

void SimulatedDesktop::pressElement(quint32 windowNumber, const QList<int>& path)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto* window = mutableWindow(windowNumber);
    auto* element = window ? elementAt(window->elements, path) : nullptr;
    if (!element)
        return;
    const qint32 pid = window->ownerPid;
    const SimulatedPressEffect effect = element->pressEffect;
    if (element->role == kRow && attribute(*element, kSelected)) {
        clearSelection(*window);
        *attribute(*element, kSelected) = true;
        // Announced by the outline the row is in, else by the window.
        AccessibilityElement announcer = m_accessibility->windowElement(windowNumber);
        for (qsizetype length = path.size() - 1; length > 0; --length) {
            const auto* ancestor = elementAt(window->elements, path.mid(0, length));
            if (ancestor && ancestor->role == kOutline) {
                announcer = m_accessibility->customElementAt(windowNumber, path.mid(0, length));
                break;
            }
        }
        postAccessibility(announcer, QStringLiteral("AXSelectedRowsChanged"));
    }
    if (element->role == kRow) {
        if (auto* disclosing = attribute(*element, kDisclosing)) {
            const bool unfolds = !disclosing->toBool().value_or(false);
            *disclosing = unfolds;
            // The header's group: everything after the header shows while it is unfolded.
            auto* parent = path.size() > 1 ? elementAt(window->elements, path.mid(0, path.size() - 1)) : nullptr;
            QList<SimulatedElement>& siblings = parent ? parent->children : window->elements;
            for (qsizetype i = path.last() + 1; i < siblings.size(); ++i)
                siblings[i].isHidden = !unfolds;
            postAccessibility(m_accessibility->customElementAt(windowNumber, path),
                              unfolds ? QStringLiteral("AXRowExpanded") : QStringLiteral("AXRowCollapsed"));
        }
    }
    performPressEffect(pid, effect);
}

void SimulatedDesktop::performPressEffect(qint32 pid, const SimulatedPressEffect& effect)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    if (!runningApplication(pid))
        return;
    switch (effect.kind) {
    case SimulatedPressEffect::Kind::None:
        return;
    case SimulatedPressEffect::Kind::Reveal:
        setElementHidden(pid, effect.target, false);
        return;
    case SimulatedPressEffect::Kind::OpenWindow: {
        SimulatedWindow window;
        window.ownerPid = pid;
        window.title = effect.text;
        openWindow(std::move(window));
        return;
    }
    case SimulatedPressEffect::Kind::OpenTab: {
        // Into the front-most of the browser's windows, selected; a browser without one opens a window.
        SimulatedTab tab;
        tab.title = effect.text.isEmpty() ? effect.target : effect.text;
        tab.url = effect.target;
        for (const auto* window : windowsOf(pid)) {
            if (browserWindowFor(window->number)) {
                addTab(window->number, tab, -1, true);
                return;
            }
        }
        if (runningApplication(pid)->browserKind == SimulatedBrowserKind::None)
            return;
        SimulatedBrowserWindow browserWindow;
        tab.id = QStringLiteral("1");
        browserWindow.tabs = {tab};
        openBrowserWindow(pid, std::move(browserWindow), QRectF());
        return;
    }
    case SimulatedPressEffect::Kind::AddRow:
        break;
    }
    for (auto& each : m_state.windows) {
        if (each.ownerPid != pid)
            continue;
        SimulatedWindow* window = &each;
        SimulatedElement* container = nullptr;
        QList<int> containerPath;
        QList<int> path;
        visit(window->elements, path, [&](SimulatedElement& element, const QList<int>& at) {
            if (element.identifier != effect.target)
                return false;
            container = &element;
            containerPath = at;
            return true;
        });
        if (!container)
            continue;
        SimulatedElement text;
        text.role = kStaticText;
        text.value = AccessibilityValue(effect.text);
        SimulatedElement row;
        row.role = kRow;
        row.actions = {QStringLiteral("AXPress")};
        row.attributes = {{kSelected, true}};
        row.children = {text};
        clearSelection(*window);
        // Newest first: above the container's other rows (group headers aside), else last.
        qsizetype position = container->children.size();
        for (qsizetype i = 0; i < container->children.size(); ++i) {
            const auto& child = container->children[i];
            if (child.role == kRow && !hasAttribute(child, kDisclosing)) {
                position = i;
                break;
            }
        }
        container->children.insert(position, row);
        postAccessibility(m_accessibility->customElementAt(window->number, containerPath),
                          QStringLiteral("AXRowCountChanged"));
        return;
    }
}

bool SimulatedDesktop::pressKeyEquivalent(qint32 pid, const KeyEvent& event)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    const auto* app = runningApplication(pid);
    if (!event.isKeyDown || !app)
        return false;
    QStringList titles;
    const auto* item = keyEquivalentItem(app->menuBar, event, titles);
    if (!item)
        return false;
    const SimulatedPressEffect effect = item->pressEffect;
    const QString command = item->identifier; // the menu may change while its effect runs
    // Not announced as a menu press: that signal stands for presses through accessibility.
    performPressEffect(pid, effect);
    performMenuCommand(pid, command);
    return true;
}

} // namespace quaymark::platform
