#pragma once

#include <QScrollArea>
#include <QWidget>

namespace quaymark {

// Puts `content` in `scroll` with nothing filled behind it, so the surface under the scroll area
// shows through. QScrollArea::setWidget turns the content's background filling on; on a
// translucent window that background comes out as an opaque or see-through block.
inline void setClearScrollContent(QScrollArea* scroll, QWidget* content)
{
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
}

} // namespace quaymark
