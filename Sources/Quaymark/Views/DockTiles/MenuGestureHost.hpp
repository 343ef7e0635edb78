#pragma once

#include <QContextMenuEvent>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace quaymark {

// What the dock tiles' hit areas share: one per widget, found again by its name, seeing the
// widget's events before the widget does. A right press that opened a menu swallows the
// context-menu event the window system sends after that press, so one gesture opens one menu.
class MenuGestureHost : public QObject {
protected:
    MenuGestureHost(QWidget& target, const char* name)
        : QObject(&target)
        , m_target(&target)
    {
        setObjectName(QString::fromLatin1(name));
        target.installEventFilter(this);
    }

    template <typename Host>
    static Host* find(const QWidget& target, const char* name)
    {
        return target.findChild<Host*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    }
    // The widget's host of that type, made on the first call (the host befriends this class).
    template <typename Host, typename Target>
    static Host* findOrMake(Target& target, const char* name)
    {
        Host* host = find<Host>(target, name);
        return host ? host : new Host(target);
    }

    // Every press: whether it was a right press that opened a menu.
    void notePress(bool openedMenuWithRightButton) { m_swallowsContextMenu = openedMenuWithRightButton; }
    // The context-menu event after such a press, which is taken without a second menu.
    bool isContextMenuAfterPress(QEvent* event)
    {
        return event->type() == QEvent::ContextMenu
            && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse
            && std::exchange(m_swallowsContextMenu, false);
    }

    QPointer<QWidget> m_target;

private:
    bool m_swallowsContextMenu = false;
};

} // namespace quaymark
