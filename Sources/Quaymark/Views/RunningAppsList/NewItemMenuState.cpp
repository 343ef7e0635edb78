#include "Views/RunningAppsList/NewItemMenuState.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quaymark {

NewItemMenuState::NewItemMenuState(Scheduler& scheduler, ChoicesProvider choices, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_choices(std::move(choices))
{
}

void NewItemMenuState::setOpen(bool open)
{
    m_closeTask.cancel();
    if (open == m_open)
        return;
    if (!open)
        m_hoverCount = 0;
    m_open = open;
    Q_EMIT openChanged(open);
}

void NewItemMenuState::closeAfter(Duration delay)
{
    m_closeTask.cancel();
    m_closeTask = ScheduledTask(&m_scheduler, m_scheduler.after(std::max(delay, Duration::zero()), this, [this] { setOpen(false); }));
}

void NewItemMenuState::hoverChanged(bool entered)
{
    if (m_exclusionHover)
        m_exclusionHover(entered);
    // Saturates at both ends: never below 0, never past the largest count.
    if (entered)
        m_hoverCount = m_hoverCount == std::numeric_limits<int>::max() ? m_hoverCount : m_hoverCount + 1;
    else
        m_hoverCount = std::max(0, m_hoverCount - 1);
    if (m_hoverCount < 1)
        closeAfter(hoverCloseDelay);
    else
        m_closeTask.cancel();
}

void NewItemMenuState::openForSeveral(const QList<NewItemChoice>& choices)
{
    if (choices.size() < 2)
        return;
    m_closeTask.cancel();
    if (!m_open)
        setOpen(true);
}

void NewItemMenuState::buttonClicked()
{
    if (m_open) {
        setOpen(false);
        return;
    }
    const QList<NewItemChoice> choices = m_choices ? m_choices() : QList<NewItemChoice>();
    if (choices.size() == 1) {
        if (choices.first().action)
            choices.first().action();
        return;
    }
    openForSeveral(choices);
}

void NewItemMenuState::buttonHovered(bool entered)
{
    hoverChanged(entered);
    if (!entered || m_open)
        return;
    openForSeveral(m_choices ? m_choices() : QList<NewItemChoice>());
}

void NewItemMenuState::choiceClicked(const NewItemChoice& choice)
{
    setOpen(false);
    if (choice.action)
        choice.action();
}

} // namespace quaymark
