#include "Platform/InProcessHotKeys.hpp"

#include <QCoreApplication>
#include <QKeyEvent>

namespace quaymark::platform {

InProcessHotKeys::InProcessHotKeys(QObject* parent)
    : HotKeys(parent)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

void InProcessHotKeys::setShortcut(const QString& name, std::optional<HotKeyShortcut> shortcut)
{
    Entry& entry = m_entries[name];
    if (entry.shortcut == shortcut)
        return;
    entry.shortcut = shortcut;
    Q_EMIT shortcutChanged(name);
}

std::optional<HotKeyShortcut> InProcessHotKeys::shortcut(const QString& name) const
{
    const auto it = m_entries.constFind(name);
    return it == m_entries.cend() ? std::nullopt : it->shortcut;
}

void InProcessHotKeys::setKeyDownAction(const QString& name, QObject* context, std::function<void()> action)
{
    m_entries[name].keyDown = Action{context, context != nullptr, std::move(action)};
}

void InProcessHotKeys::setKeyUpAction(const QString& name, QObject* context, std::function<void()> action)
{
    m_entries[name].keyUp = Action{context, context != nullptr, std::move(action)};
}

bool InProcessHotKeys::deliver(QKeyCombination combination, bool pressed)
{
    const auto pressedShortcut = HotKeyShortcut::fromQt(combination);
    if (!pressedShortcut)
        return false;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it->shortcut != pressedShortcut)
            continue;
        const Action action = pressed ? it->keyDown : it->keyUp;
        if (action.isLive())
            action.run();
        return true;
    }
    return false;
}

bool InProcessHotKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat() && deliver(key->keyCombination(), event->type() == QEvent::KeyPress))
            return true;
    }
    return HotKeys::eventFilter(watched, event);
}

} // namespace quaymark::platform
