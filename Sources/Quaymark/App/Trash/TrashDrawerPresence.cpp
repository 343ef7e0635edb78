#include "App/Trash/TrashDrawerPresence.hpp"

#include "Services/Trash/TrashDrawerController.hpp"

namespace quaymark {

TrashDrawerPresence::TrashDrawerPresence(TrashDrawerController& drawer) : m_drawer(&drawer) {}

bool TrashDrawerPresence::isVisible() const
{
    return m_drawer && m_drawer->isVisible();
}

void TrashDrawerPresence::show()
{
    if (m_drawer)
        m_drawer->show();
}

void TrashDrawerPresence::pauseAndHide()
{
    if (m_drawer)
        m_drawer->pauseAndHide();
}

void TrashDrawerPresence::refreshContent()
{
    if (m_drawer && m_drawer->content())
        m_drawer->content()->refresh();
}

} // namespace quaymark
