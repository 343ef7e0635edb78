#include "Platform/Workspace/InProcessHotKeys.hpp"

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
    if (m_registry.setShortcut(name, shortcut))
        Q_EMIT shortcutChanged(name);
}

std::optional<HotKeyShortcut> InProcessHotKeys::shortcut(const QString& name) const
{
    return m_registry.shortcut(name);
}

void InProcessHotKeys::setKeyDownAction(const QString& name, QObject* context, std::function<void()> action)
{
    m_registry.setKeyDownAction(name, context, std::move(action));
}

bool InProcessHotKeys::registerHotKey(HotKeyID id, HotKeyShortcut shortcut, QObject* context, HotKeyHandler handler)
{
    if (!shortcut.toQt() || !handler)
        return false;
    m_registry.addHotKey(id, shortcut, context, std::move(handler));
    return true;
}

void InProcessHotKeys::unregisterHotKey(HotKeyID id)
{
    m_registry.removeHotKey(id);
}

bool InProcessHotKeys::isHotKeyRegistered(HotKeyID id) const
{
    return m_registry.containsHotKey(id);
}

bool InProcessHotKeys::deliver(QKeyCombination combination, bool pressed)
{
    const auto pressedShortcut = HotKeyShortcut::fromQt(combination);
    return pressedShortcut && m_registry.dispatch(*pressedShortcut, pressed);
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
