#pragma once

#include "Foundation/Scheduler.hpp"
#include "Views/RunningAppsList/NewItemChoice.hpp"

#include <QObject>

#include <functional>

namespace quaymark {

// The open state of the new-item button's fan and what opens and closes it: a click on the button
// or a choice, the pointer entering the button, and the hover counter over the button, the fan's
// items and the circle around them, which closes the fan 0.3 s after the pointer left all of them.
// Main thread; at most one delayed close is pending.
class NewItemMenuState final : public QObject {
    Q_OBJECT
public:
    using ChoicesProvider = std::function<QList<NewItemChoice>()>;

    static constexpr Duration hoverCloseDelay = Duration(300);

    NewItemMenuState(Scheduler& scheduler, ChoicesProvider choices, QObject* parent = nullptr);

    bool isOpen() const { return m_open; }
    int hoverCount() const { return m_hoverCount; }
    bool hasPendingClose() const { return m_closeTask.isPending(); }
    // Told of every enter and leave the counter sees (the tab-preview drawer keeps away).
    void setExclusionHover(std::function<void(bool)> report) { m_exclusionHover = std::move(report); }

    // Cancels a pending close; opening resets nothing, closing resets the hover count.
    void setOpen(bool open);
    // Cancels a pending close and closes after `delay` unless something cancels it first. A
    // negative delay closes on the next turn of the scheduler.
    void closeAfter(Duration delay);

    // The pointer entered (true) or left one part of the button: the button, an item or the circle.
    void hoverChanged(bool entered);
    // The main button: closes an open fan; otherwise runs a single choice at once or opens the fan
    // for several.
    void buttonClicked();
    // The pointer entered or left the main button: counted, and entering opens the fan when there
    // is more than one choice.
    void buttonHovered(bool entered);
    // A fan item: the fan closes, then the choice runs.
    void choiceClicked(const NewItemChoice& choice);

Q_SIGNALS:
    void openChanged(bool open);

private:
    void openForSeveral(const QList<NewItemChoice>& choices);

    Scheduler& m_scheduler;
    ChoicesProvider m_choices;
    std::function<void(bool)> m_exclusionHover;
    ScheduledTask m_closeTask;
    bool m_open = false;
    int m_hoverCount = 0;
};

} // namespace quaymark
