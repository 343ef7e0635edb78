#include "Platform/Workspace/HotKeyRegistry.hpp"

namespace quaymark::platform {

bool HotKeyRegistry::setShortcut(const QString& name, std::optional<HotKeyShortcut> shortcut)
{
    NamedEntry& entry = m_named[name];
    if (entry.shortcut == shortcut)
        return false;
    entry.shortcut = shortcut;
    return true;
}

std::optional<HotKeyShortcut> HotKeyRegistry::shortcut(const QString& name) const
{
    const auto it = m_named.constFind(name);
    return it == m_named.cend() ? std::nullopt : it->shortcut;
}

void HotKeyRegistry::setKeyDownAction(const QString& name, QObject* context, std::function<void()> action)
{
    m_named[name].keyDown = Action{context, context != nullptr, std::move(action)};
}

std::optional<HotKeyShortcut> HotKeyRegistry::addHotKey(HotKeyID id, HotKeyShortcut shortcut, QObject* context,
                                                        HotKeyHandler handler)
{
    std::optional<HotKeyShortcut> previous = removeHotKey(id);
    m_hotKeys.insert(id, HotKeyEntry{shortcut, context, context != nullptr, std::move(handler)});
    return previous;
}

std::optional<HotKeyShortcut> HotKeyRegistry::removeHotKey(HotKeyID id)
{
    const auto it = m_hotKeys.find(id);
    if (it == m_hotKeys.end())
        return std::nullopt;
    const HotKeyShortcut shortcut = it->shortcut;
    m_hotKeys.erase(it);
    return shortcut;
}

bool HotKeyRegistry::containsHotKey(HotKeyID id) const
{
    const auto it = m_hotKeys.constFind(id);
    return it != m_hotKeys.cend() && it->isLive();
}

bool HotKeyRegistry::uses(const HotKeyShortcut& shortcut) const
{
    for (const NamedEntry& entry : m_named)
        if (entry.shortcut == shortcut)
            return true;
    for (const HotKeyEntry& entry : m_hotKeys)
        if (entry.shortcut == shortcut && entry.isLive())
            return true;
    return false;
}

QList<HotKeyShortcut> HotKeyRegistry::shortcutsInUse() const
{
    QList<HotKeyShortcut> shortcuts;
    const auto add = [&](const HotKeyShortcut& shortcut) {
        if (!shortcuts.contains(shortcut))
            shortcuts.append(shortcut);
    };
    for (const NamedEntry& entry : m_named)
        if (entry.shortcut)
            add(*entry.shortcut);
    for (const HotKeyEntry& entry : m_hotKeys)
        if (entry.isLive())
            add(entry.shortcut);
    return shortcuts;
}

bool HotKeyRegistry::dispatch(const HotKeyShortcut& shortcut, bool pressed)
{
    if (pressed) {
        QList<std::pair<HotKeyID, HotKeyHandler>> candidates;
        for (auto it = m_hotKeys.cbegin(); it != m_hotKeys.cend(); ++it)
            if (it->shortcut == shortcut && it->isLive())
                candidates.append({it.key(), it->handler});
        // A handler may unregister keys (its own too), so each runs from a copy.
        for (const auto& [id, handler] : candidates)
            if (handler(id) == HotKeyResult::handled)
                return true;
    }
    for (auto it = m_named.cbegin(); it != m_named.cend(); ++it) {
        if (it->shortcut != shortcut)
            continue;
        const Action action = it->keyDown;
        if (pressed && action.isLive())
            action.run();
        return true;
    }
    return false;
}

} // namespace quaymark::platform
