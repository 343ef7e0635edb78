#pragma once

#include <QWidget>

namespace quaymark {

// Takes a widget out of its view for good without deleting it on the spot: it may be under the
// pointer, in the middle of handling the event that led to its removal. It is hidden (the widget
// under the pointer hears of the change), loses its name (lookups by name find its successor) and
// is deleted once control is back in the event loop, or with its parent, should that go first.
// Null is ignored.
inline void retireWidget(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setObjectName(QString());
    widget->deleteLater();
}

} // namespace quaymark
