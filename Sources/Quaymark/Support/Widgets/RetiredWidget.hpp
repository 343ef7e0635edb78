#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace quaymark {

// Takes a widget out of its view for good without deleting it on the spot: it may be under the
// pointer, in the middle of handling the event that led to its removal. It is hidden (the widget
// under the pointer hears of the change), loses its name (lookups by name find its successor) and
// is deleted once control is back in the event loop, or with its parent, should that go first.
// Before that, the widget and each widget inside it get `retiredWidgetEvent()`: one that holds
// shared state for its view (a selection) lets go of it then, not in its later destructor, when a
// successor may hold that state already. Null is ignored.
inline QEvent::Type retiredWidgetEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

inline constexpr const char* retiredWidgetProperty = "quaymarkRetired";

inline void retireWidget(QWidget* widget)
{
    if (!widget)
        return;
    widget->setProperty(retiredWidgetProperty, true);
    QList<QPointer<QWidget>> told{widget};
    for (QWidget* inside : widget->findChildren<QWidget*>())
        told.append(inside);
    for (const QPointer<QWidget>& each : told) {
        if (!each)
            continue;
        QEvent retired(retiredWidgetEvent());
        QCoreApplication::sendEvent(each, &retired);
    }
    widget->hide();
    widget->setObjectName(QString());
    widget->deleteLater();
}

// Whether the widget or one it lies in was retired and waits for its deletion.
inline bool isRetired(const QWidget* widget)
{
    for (const QWidget* each = widget; each; each = each->parentWidget())
        if (each->property(retiredWidgetProperty).toBool())
            return true;
    return false;
}

} // namespace quaymark
